// The host that the kill test kills: one processing run through the C ABI
// of libvorize.so, from a seed, in a run directory.
//
//   vorize_kill_host RUN_DIR INI_FILE SEED [--no-stop]
//
// Registers the event sink, starts the run, feeds raw records that hold
// calls in both stores (enough to fill them and push entries out, with
// contents that differ from seed to seed), then stops itself with SIGSTOP
// right before DrvProcessEnd, so that the test can let it go on and kill
// it at a chosen moment inside the save. Prints one line per damage event
// ("damaged REASON STORE"), "events N" with the count of all events, and
// "ended" once DrvProcessEnd has returned normally.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/vz_host.h"
#include "vorize/vorize.h"

namespace {

int g_events = 0;

void VZ_CALL OnEvent(void* /*context*/, const VzEvent* event) {
  ++g_events;
  if (event->kind == VZ_EVENT_DAMAGED) {
    std::printf("damaged %d %d\n", static_cast<int>(event->reason),
                static_cast<int>(event->store));
  }
}

// A raw record of the layout of tests/kill/pbx.ini.
std::string Line(int group, int trunk, int hh, int mm, int ss, int duration,
                 char overflow, char status, bool incoming) {
  char line[96];
  std::snprintf(line, sizeof line,
                "%02d %03d %-12s %-12s 15.03.24 %02d:%02d:%02d "
                "00:%02d:%02d %4d %c %c 0 %c",
                group, trunk, "0301234567", "2101", hh, mm, ss, duration / 60,
                duration % 60, 0, overflow, status, incoming ? 'I' : ' ');
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: vorize_kill_host RUN_DIR INI_FILE SEED [--no-stop]\n");
    return 2;
  }
  const std::string run_dir = argv[1];
  const std::string ini = argv[2];
  std::mt19937 random(
      static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  const bool stop = !(argc > 4 && std::strcmp(argv[4], "--no-stop") == 0);

  DrvSetEventSink(&OnEvent, nullptr);
  int32_t handle = DrvGetHandle();
  std::vector<uint8_t> ini_text = vorize::host::ShortString(ini);
  DrvInitDriver(handle, ini_text.data(), 0);
  std::vector<uint8_t> dir = vorize::host::ShortString(run_dir);
  if (DrvProcessStart(dir.data()) != 1) {
    std::fprintf(stderr, "DrvProcessStart failed: %d\n", DrvLastError());
    return 1;
  }
  std::fflush(stdout);

  // 150 keys per store over 300 records: both stores fill to their 100
  // entries and push the oldest out, and each seed leaves other entries.
  std::vector<uint8_t> records(VZ_SLOT_SIZE * VZ_SLOT_COUNT);
  uint8_t date[VZ_DATE_SIZE] = {};
  std::uniform_int_distribution<int> key(0, 149), minute(0, 59), second(0, 59);
  for (int i = 0; i < 300; ++i) {
    const bool overflow = i % 2 == 1;
    const int k = key(random);
    std::vector<std::string> lines{
        overflow ? Line(50 + k / 100, k % 100, 9, minute(random),
                        second(random), minute(random), '1', '0', false)
                 : Line(1 + k / 100, k % 100, 10, minute(random),
                        second(random), 0, '0', '1', true)};
    vorize::host::LineList list(&lines);
    vorize::host::PrepareWorkingRecord(records.data());
    int32_t count = 0, reserved = 0, error = 0;
    DrvProcessLine(handle, list.list(), 0, records.data(), date, &count,
                   &reserved, &error);
  }

  if (stop) raise(SIGSTOP);
  DrvProcessEnd(dir.data());
  if (DrvLastError() != 0) {
    std::fprintf(stderr, "DrvProcessEnd failed: %d\n", DrvLastError());
    return 1;
  }
  DrvProcessClose(handle);
  std::printf("events %d\nended\n", g_events);
  return 0;
}
