// Costs of the per-call store work: the number conversion of an outgoing
// call and the put/take of a pending part on a full store.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "parse/call_record.h"
#include "parse/number_conversion.h"
#include "platform/platform.h"
#include "store/conversion_table.h"
#include "store/pending_store.h"
#include "testing/fake_platform.h"
#include "testing/table_scan.h"
#include "util/coding.h"
#include "util/field_text.h"

namespace vorize {
namespace {

// A table of `n` blank-padded prefixes "9000".."9000+n-1", none of which a
// party "0123456789012345678" starts with: every lookup of the loop runs.
void WriteTable(const std::string& path, int n) {
  std::vector<uint8_t> image(static_cast<size_t>(n + 1) * table_record::kSize,
                             0);
  EncodeFixed16(image.data(), static_cast<uint16_t>(n));
  for (int i = 1; i <= n; ++i) {
    std::string key = std::to_string(9000 + i);
    key.resize(16, ' ');
    uint8_t* rec = image.data() + static_cast<size_t>(i) * table_record::kSize;
    SetText(rec + table_record::kKey, table_record::kKeyCap, key);
    SetText(rec + table_record::kValue, table_record::kValueCap, "200");
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(AsChars(image.data()), static_cast<std::streamsize>(image.size()));
}

void BM_ConvertNumber(benchmark::State& state) {
  testing::TempDir dir;
  std::string path = dir.File("TRUVCNVT.INT");
  WriteTable(path, static_cast<int>(state.range(0)));
  ConversionTable table;
  table.Load(platform::Current(), path);
  std::vector<uint8_t> rec(record::kSize, 0);
  SetText(rec.data() + record::kExtension, record::kExtensionCap, "101");
  for (auto _ : state) {
    ConvertNumber(table, rec.data(), "0123456789012345678");
    benchmark::DoNotOptimize(rec.data());
  }
}
BENCHMARK(BM_ConvertNumber)->Arg(10)->Arg(500);

void BM_ConvertNumberByScan(benchmark::State& state) {
  testing::TempDir dir;
  std::string path = dir.File("TRUVCNVT.INT");
  WriteTable(path, static_cast<int>(state.range(0)));
  ConversionTable table;
  table.Load(platform::Current(), path);
  std::string probe = "0123456789012345";
  for (auto _ : state) {
    // The sixteen padded probes of ConvertNumber, answered by the scan.
    for (size_t len = 16; len > 0; --len) {
      std::string p = probe.substr(0, len);
      p.resize(16, ' ');
      benchmark::DoNotOptimize(testing::FindByScan(table, p));
    }
  }
}
BENCHMARK(BM_ConvertNumberByScan)->Arg(10)->Arg(500);

// Put of a new key into a full store (drops the oldest) and Take of a key
// that sits in the middle of it.
void BM_PutTakeFullStore(benchmark::State& state) {
  testing::TempDir dir;
  PendingStore store(PendingStore::Kind::kIncomingStages,
                     record::kStoreKeyLayout);
  store.Load(platform::Current(), dir.path());
  std::vector<uint8_t> entry(sv_entry::kSize, 0);
  uint8_t* rec = entry.data() + sv_entry::kRecord;
  SetText(rec + record::kTrunkGroup, record::kTrunkGroupCap, "1");
  int next = 0;
  auto put = [&] {
    SetText(rec + record::kTrunk, record::kTrunkCap,
            std::to_string(next++ % 1000));
    store.Put(entry.data());
  };
  for (int i = 0; i < 100; ++i) put();
  for (auto _ : state) {
    put();
    std::vector<uint8_t> probe = entry;
    SetText(probe.data() + sv_entry::kRecord + record::kTrunk,
            record::kTrunkCap, std::to_string((next - 50) % 1000));
    benchmark::DoNotOptimize(store.Take(probe.data()));
    put();
  }
}
BENCHMARK(BM_PutTakeFullStore);

}  // namespace
}  // namespace vorize
