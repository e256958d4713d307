// DrvProcessLine through the C ABI on the benchmark workload (a printout of
// bench/workload/generate.py, its layout and conversion table), one raw
// record after another with an event sink registered, as a host calls it.
//
// VORIZE_BENCH_WORKLOAD names a directory holding layout.ini, printout.txt
// and TRUVCNVT.INT; the run happens in it, and the stores are left unsaved.
// VORIZE_BENCH_ITERATIONS=N runs exactly N raw records, cycling through the
// printout. bench/callgrind.sh sets both up and counts the instructions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/vz_host.h"
#include "vorize/vorize.h"

namespace vorize {
namespace {

struct Workload {
  std::vector<std::vector<std::string>> records;
  int32_t handle = 0;
  std::vector<uint8_t> slots =
      std::vector<uint8_t>(static_cast<size_t>(VZ_SLOT_COUNT) * VZ_SLOT_SIZE);
  uint64_t events = 0;
  std::string error;
};

void VZ_CALL CountEvent(void* context, const VzEvent*) {
  ++static_cast<Workload*>(context)->events;
}

// Reads the printout and starts a run in the workload directory; on failure
// the workload's error says why.
Workload* Open() {
  auto* w = new Workload();
  const char* dir = std::getenv("VORIZE_BENCH_WORKLOAD");
  if (dir == nullptr || ::chdir(dir) != 0) {
    w->error = "VORIZE_BENCH_WORKLOAD does not name a workload directory";
    return w;
  }
  std::ifstream in("printout.txt");
  std::string first, second;
  while (std::getline(in, first) && std::getline(in, second)) {
    w->records.push_back({first, second});
  }
  if (w->records.empty()) {
    w->error = "no raw records in printout.txt";
    return w;
  }
  w->handle = DrvGetHandle();
  std::vector<uint8_t> ini = host::ShortString("layout.ini");
  DrvInitDriver(w->handle, ini.data(), 0);
  DrvSetEventSink(&CountEvent, w);
  std::vector<uint8_t> run_dir = host::ShortString("");
  if (DrvProcessStart(run_dir.data()) == 0) w->error = "DrvProcessStart failed";
  return w;
}

void BM_DrvProcessLine(benchmark::State& state) {
  static Workload* w = Open();
  if (!w->error.empty()) {
    state.SkipWithError(w->error.c_str());
    return;
  }
  uint8_t date[VZ_DATE_SIZE + 1] = {};
  size_t next = 0;
  int64_t refused = 0;
  for (auto _ : state) {
    host::LineList lines(&w->records[next]);
    if (++next == w->records.size()) next = 0;
    host::PrepareWorkingRecord(w->slots.data());
    int32_t count = 0, reserved = 0, error = 0;
    int32_t result = DrvProcessLine(w->handle, lines.list(), 0, w->slots.data(),
                                    date, &count, &reserved, &error);
    refused += result != VZ_RESULT_ACCEPTED;
    benchmark::DoNotOptimize(result);
  }
  state.counters["refused"] = static_cast<double>(refused);
  state.counters["events"] = static_cast<double>(w->events);
}

void FixedIterations(benchmark::internal::Benchmark* bench) {
  const char* text = std::getenv("VORIZE_BENCH_ITERATIONS");
  if (text == nullptr) return;
  long long n = std::atoll(text);
  if (n > 0) bench->Iterations(static_cast<benchmark::IterationCount>(n));
}
BENCHMARK(BM_DrvProcessLine)->Apply(FixedIterations);

}  // namespace
}  // namespace vorize
