// The cost of one raw record through the parser: a two-line printout in time
// mode 1, an outgoing call delivered into the host's array, stores open and
// empty, no conversion table.
//
// Instructions per raw record, counted by callgrind (x86-64, GCC 12, Release;
// the count divided by the iterations):
//                                     with year   without year
//   ParseFields (cutting the fields)      1,515          2,050
//   ProcessRawRecord (the whole call)     2,129          2,664
// Without a year every record asks for today's date: about 340 of the
// difference is getenv("VORIZE_TODAY"), asked afresh on every call; the
// POSIX clock redoes its calendar conversion only when the second changes.
//
// To reproduce, with a fixed number of iterations (VORIZE_BENCH_ITERATIONS,
// below) and the count limited to the function of interest:
//   cmake -S . -B build -G Ninja -DVORIZE_BUILD_BENCH=ON
//         -DCMAKE_BUILD_TYPE=Release
//   cmake --build build --target parse_bench
//   VORIZE_BENCH_ITERATIONS=10000 valgrind --tool=callgrind
//         --toggle-collect='vorize::parse_internal::ParseFields*'
//         build/bench/parse_bench --benchmark_filter='^BM_ProcessRawRecord/'
// (each command on one line) and divide the "Collected" figure by 10000.
// Collect 'vorize::ProcessRawRecord*' for the whole call, and filter
// '^BM_ProcessRawRecordNoYear/' for the printout without a year.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/driver_config.h"
#include "parse/call_record.h"
#include "parse/line_parser.h"
#include "parse/raw_record.h"
#include "platform/platform.h"
#include "store/run_state.h"

namespace vorize {
namespace {

FieldPos Pos(uint8_t column, uint8_t line, uint8_t length = 0) {
  FieldPos p;
  p.column = column;
  p.line = line;
  p.length = length;
  return p;
}

// Line 1: ORG, TER, date DD.MM.YY, start, duration; line 2: trunk group,
// trunk, pulses, cost, account.
DriverConfig TwoLineLayout(bool year_printed) {
  DriverConfig c;
  c.org = Pos(1, 1, 8);
  c.ter = Pos(10, 1, 20);
  c.date_line = 1;
  c.day_column = 31;
  c.month_column = 34;
  c.year_column = year_printed ? 37 : 0;
  c.start_line = 1;
  c.timehh_column = 40;
  c.timemm_column = 43;
  c.timess_column = 46;
  c.duration_line = 1;
  c.lenhh_column = 49;
  c.lenmm_column = 52;
  c.lenmm_length = 2;
  c.lenss_column = 55;
  c.lenss_length = 2;
  c.tg = Pos(1, 2, 3);
  c.trunk = Pos(5, 2, 4);
  c.pulses = Pos(10, 2, 5);
  c.cost = Pos(16, 2, 8);
  c.cost_div = 100;
  c.account = Pos(25, 2, 8);
  c.status = Pos(60, 1);
  c.out_status = Pos(61, 1);
  c.time_mode = kTimeModeStart;
  return c;
}

const char kLine1[] =
    "201      0301234567           14.03.26 10:15:07 00:03:21  0 ";
const char kLine2[] = "012 T007 00012 1234,50  4711";

struct Host {
  Host() {
    // Missing store files open the stores empty.
    run.incoming.Load(platform::Current(), "/nonexistent-vorize-bench/");
    run.overflow.Load(platform::Current(), "/nonexistent-vorize-bench/");
    raw.set_count(2);
    raw.SetLine(0, false, kLine1);
    raw.SetLine(1, true, kLine2);
  }

  RunState run{record::kStoreKeyLayout};
  RawRecord raw;
  uint8_t records[record::kSlotSize * record::kSlotCount] = {};
  uint8_t date[7] = {};
  int32_t count = 0;
  int32_t reserved = 0;
  int32_t error = 0;
};

void RunParse(benchmark::State& state, bool year_printed) {
  static Host* host = new Host();
  DriverConfig config = TwoLineLayout(year_printed);
  LineCall call{host->records, host->date, &host->count, &host->reserved,
                &host->error};
  platform::Platform& os = platform::Current();
  for (auto _ : state) {
    host->count = 0;
    int32_t result = ProcessRawRecord(os, config, host->raw, host->run, call);
    benchmark::DoNotOptimize(result);
  }
  if (host->error != 0) state.SkipWithError("the raw record was refused");
}

// VORIZE_BENCH_ITERATIONS=N runs every benchmark exactly N times, so that a
// count of instructions divides by a known number of records.
void FixedIterations(benchmark::internal::Benchmark* bench) {
  const char* text = std::getenv("VORIZE_BENCH_ITERATIONS");
  if (text == nullptr) return;
  long long n = std::atoll(text);
  if (n > 0) bench->Iterations(static_cast<benchmark::IterationCount>(n));
}

void BM_ProcessRawRecord(benchmark::State& state) { RunParse(state, true); }
BENCHMARK(BM_ProcessRawRecord)->Apply(FixedIterations);

// A printout without a year asks for today's date on every record.
void BM_ProcessRawRecordNoYear(benchmark::State& state) {
  RunParse(state, false);
}
BENCHMARK(BM_ProcessRawRecordNoYear)->Apply(FixedIterations);

}  // namespace
}  // namespace vorize
