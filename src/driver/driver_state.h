// The driver's process-wide state, one instance for every handle and call:
// the handle table, the last abnormal end's code, the copy of the lines being
// parsed and the run state (whose event channel carries the host's sink).
// It is also where the driver takes the platform, which it hands down to
// everything below that touches a file, a profile or the clock.
#ifndef VORIZE_DRIVER_DRIVER_STATE_H_
#define VORIZE_DRIVER_DRIVER_STATE_H_

#include <array>
#include <cstdint>
#include <memory>

#include "config/driver_config.h"
#include "parse/raw_record.h"
#include "platform/platform.h"
#include "store/run_state.h"
#include "vorize/vorize.h"

namespace vorize {
namespace driver {

struct HandleSlot {
  DriverConfig config;
  bool initialised = false;
};

struct DriverState {
  DriverState();
  DriverState(const DriverState&) = delete;
  DriverState& operator=(const DriverState&) = delete;

  // The platform in force. An entry point takes it once, at its start, and
  // passes it to every piece it calls: a test may have replaced it since
  // the state was built.
  platform::Platform& os() const;

  // Slot i holds handle i + 1.
  std::array<std::unique_ptr<HandleSlot>, VZ_MAX_HANDLES> handles;
  // What DrvLastError answers: 0, or the system's code of the last entry
  // point that ended abnormally.
  int32_t last_error = 0;
  // The lines of the record being parsed; one copy, reused.
  RawRecord line_copy;
  RunState run;
};

// The one instance. Built on first use without allocating, and never
// destroyed: unloading the library saves and releases nothing.
DriverState& State();

}  // namespace driver
}  // namespace vorize

#endif  // VORIZE_DRIVER_DRIVER_STATE_H_
