// The scenario host on Linux: the entry points of libvorize.so as linked.

#include <stdlib.h>

#include "scenario_runner.h"
#include "vorize/vorize.h"

namespace {

// The third argument 1 makes setenv overwrite any value already set.
void SetEnv(const char* name, const char* value) { setenv(name, value, 1); }

}  // namespace

// Wires the driver functions linked into this program, plus a POSIX environment setter, into
// ScenarioMain, whose result (0, 1, or 2 for bad usage) becomes the exit status.
int main(int argc, char** argv) {
  vorize::scenario::EntryPoints entry;
  entry.get_handle = &DrvGetHandle;
  entry.process_close = &DrvProcessClose;
  entry.process_ver = &DrvProcessVer;
  entry.process_end = &DrvProcessEnd;
  entry.process_start = &DrvProcessStart;
  entry.init_driver = &DrvInitDriver;
  entry.process_line = &DrvProcessLine;
  entry.last_error = &DrvLastError;
  entry.set_event_sink = &DrvSetEventSink;
  vorize::scenario::HostHooks hooks;
  hooks.set_env = &SetEnv;
  return vorize::scenario::ScenarioMain(argc, argv, entry, hooks);
}
