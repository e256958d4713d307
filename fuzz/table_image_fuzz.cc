// The conversion table as Load reads a file whose bytes the fuzzer
// chooses, taken whole (damaged counts and length bytes included).
//
// Checked: TableImageDamage gives 0 or a reason a table file can have, and
// Load reports exactly that damage; the count is 0..500; every key of the
// table, and texts cut from the input, are found by the index exactly where a
// linear scan finds them; a number conversion leaves an extension of at most 8
// characters.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "parse/call_record.h"
#include "parse/number_conversion.h"
#include "store/conversion_table.h"
#include "store/store_events.h"
#include "store/store_image.h"
#include "testing/fake_platform.h"
#include "testing/table_scan.h"

namespace {

std::string g_file;

void VZ_CALL OnEvent(void* context, const VzEvent* event) {
  FUZZ_CHECK(event->kind == VZ_EVENT_DAMAGED);
  FUZZ_CHECK(event->store == VZ_STORE_TABLE && event->kept_as[0] == 0);
  static_cast<std::vector<int32_t>*>(context)->push_back(event->reason);
}

void CheckFind(const vorize::ConversionTable& table, std::string_view probe) {
  FUZZ_CHECK(table.Find(probe) == vorize::testing::FindByScan(table, probe));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_file = vorize::fuzz::ScratchDir("table_image_fuzz") +
           vorize::kConversionTableFile;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorize::testing::FakePlatform os;
  const std::string_view bytes(
      static_cast<const char*>(static_cast<const void*>(data)), size);
  vorize::testing::WriteFileBytes(g_file, std::string(bytes));

  const int32_t damage = vorize::TableImageDamage(data, size);
  FUZZ_CHECK(damage == 0 || damage == VZ_DAMAGE_COUNT ||
             damage == VZ_DAMAGE_SIZE || damage == VZ_DAMAGE_LENGTH);
  std::vector<int32_t> reported;
  vorize::EventChannel events;
  events.Set(&OnEvent, &reported);
  vorize::ConversionTable table;
  table.set_events(&events);
  table.Load(os, g_file);
  FUZZ_CHECK(table.loaded());
  FUZZ_CHECK(damage == 0 ? reported.empty()
                         : reported == std::vector<int32_t>{damage});
  FUZZ_CHECK(table.count() >= 0 && table.count() <= 500);

  for (int32_t i = 1; i <= table.count(); ++i) {
    const uint8_t* rec = table.record(i);
    FUZZ_CHECK(rec != nullptr);
    const size_t n = std::min<size_t>(rec[0], 25);
    CheckFind(table,
              std::string_view(reinterpret_cast<const char*>(rec + 1), n));
  }
  // Texts cut from the input at a few places and lengths.
  for (size_t at = 0; at + 1 < size && at < 2048; at += 97) {
    for (size_t len : {1, 8, 16, 17, 90}) {
      std::string_view probe = bytes.substr(at, len);
      CheckFind(table, probe);
      uint8_t record[vorize::record::kSize] = {};
      vorize::ConvertNumber(table, record, probe);
      FUZZ_CHECK(record[vorize::record::kExtension] <=
                 vorize::record::kExtensionCap);
    }
  }
  table.Release();
  return 0;
}
