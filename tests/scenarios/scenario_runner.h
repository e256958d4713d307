// End-to-end scenarios: a host of the driver that follows a small script and
// writes down everything the driver answers, as text. The same code runs on
// Linux against libvorize.so and on Windows against Vorize.dll loaded at run
// time; the two transcripts of a scenario must be identical byte for byte.
//
// A scenario is a directory holding `scenario.txt`, the files it names (INI
// files, printouts, conversion tables as CSV) and `expected.txt`, the
// transcript it must give. The runner works in a fresh scratch directory per
// scenario, made the current directory for the run, because the driver opens
// the conversion table by bare name and the stores by run-directory prefix.
//
// scenario.txt, one command per line; `#` starts a comment line; blank lines
// between commands are ignored. An argument runs to the end of the line (one
// separating blank removed); "..." around it keeps blanks at its ends.
//
//   today YYYYMMDD   pins today's date for the driver (VORIZE_TODAY); the
//                    driver reads it once, so one day for a whole process
//   table FILE       writes TRUVCNVT.INT into the scratch directory from the
//                    CSV FILE: one `prefix,extension` per line, the prefix
//                    padded with blanks to 16 characters as the driver expects
//   copy FILE [NAME] copies a scenario file into the scratch directory; the
//                    driver sees no other file of the scenario directory
//   hex NAME         writes NAME from the hex bytes on the following lines,
//                    up to a blank line (blanks between bytes are ignored)
//   version          DrvProcessVer
//   handle           DrvGetHandle; a handle it gives becomes the current one
//   use N            makes N the current handle
//   init INI         DrvInitDriver(current handle, INI); pass a path such as
//                    ./pbx.ini, which every platform resolves the same way
//   start [DIR]      DrvProcessStart(DIR); without DIR the empty text
//   count N          the record count the host sets before each
//                    DrvProcessLine (default 0)
//   record           DrvProcessLine with the following lines, up to a blank
//                    line, as one raw record (lines are taken verbatim)
//   printout FILE    DrvProcessLine for each raw record of FILE; raw records
//                    are separated by blank lines
//   end [DIR]        DrvProcessEnd(DIR)
//   close [N]        DrvProcessClose(N, or the current handle)
//   files            lists the scratch directory: names and sizes
//   dump NAME        prints a scratch file's bytes in hex
//   mkdir NAME       creates a directory in the scratch directory
//   same A B         tells whether two scratch files hold the same bytes
//   expect TEXT      fails the scenario unless the output of the command
//                    before holds TEXT; not written to the transcript, so
//                    the facts a scenario exists for survive a regeneration
//   events [off]     registers (or removes) a sink that prints each event
//                    of the driver where it happens, in the transcript
//
// Before each DrvProcessLine the host prepares the working record with
// vorize::host::PrepareWorkingRecord, fills the other slots with 0xEE, sets
// the record count and prints the slots the call delivered. DrvLastError is
// printed only as zero or non-zero: its value is the operating system's own.
// At the end of a scenario the runner silently ends an open run (as "dummy")
// and closes the handles the scenario left open, so scenarios can share a
// process.
#ifndef VORIZE_TESTS_SCENARIOS_SCENARIO_RUNNER_H_
#define VORIZE_TESTS_SCENARIOS_SCENARIO_RUNNER_H_

#include <stdint.h>

#include <string>

#include "vorize/vorize.h"

namespace vorize {
namespace scenario {

// The nine entry points, however the host obtained them.
struct EntryPoints {
  int32_t(VZ_CALL* get_handle)(void) = nullptr;
  void(VZ_CALL* process_close)(int32_t) = nullptr;
  void(VZ_CALL* process_ver)(uint8_t*) = nullptr;
  void(VZ_CALL* process_end)(const uint8_t*) = nullptr;
  uint8_t(VZ_CALL* process_start)(const uint8_t*) = nullptr;
  void(VZ_CALL* init_driver)(int32_t, const uint8_t*, int32_t) = nullptr;
  int32_t(VZ_CALL* process_line)(int32_t, const VzLineList*, int32_t, uint8_t*,
                                 uint8_t*, int32_t*, int32_t*,
                                 int32_t*) = nullptr;
  int32_t(VZ_CALL* last_error)(void) = nullptr;
  void(VZ_CALL* set_event_sink)(VzEventSink, void*) = nullptr;
};

// What differs between the hosts' systems.
struct HostHooks {
  // Sets an environment variable so that the driver's getenv sees it.
  void (*set_env)(const char* name, const char* value) = nullptr;
};

// Runs the scenario in `scenario_dir` with `work_dir` (created afresh,
// anything there is removed first) as the current directory, and appends the
// transcript to *transcript. Returns false with *error set when the script
// itself is faulty; the transcript then ends where the fault was found.
bool RunScenario(const EntryPoints& entry, const HostHooks& hooks,
                 const std::string& scenario_dir, const std::string& work_dir,
                 std::string* transcript, std::string* error);

// The command line shared by every host of scenarios:
//   PROG [--work DIR] [--out DIR | --check | --update] SCENARIO_DIR...
// prints each transcript to stdout, or writes DIR/<scenario>.txt (--out),
// compares with SCENARIO_DIR/expected.txt (--check; VORIZE_UPDATE_SCENARIOS=1
// turns it into --update) or rewrites expected.txt (--update). Returns the
// process exit code: 0 when every scenario ran (and matched).
int ScenarioMain(int argc, char** argv, const EntryPoints& entry,
                 const HostHooks& hooks);

}  // namespace scenario
}  // namespace vorize

#endif  // VORIZE_TESTS_SCENARIOS_SCENARIO_RUNNER_H_
