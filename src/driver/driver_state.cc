/*
 * Places the single DriverState in static storage on first use; os() looks up the current platform
 * at each call instead of keeping one.
 */
#include "driver/driver_state.h"

#include <new>

#include "parse/call_record.h"

namespace vorize {
namespace driver {

DriverState::DriverState() : run(record::kStoreKeyLayout) {}

platform::Platform& DriverState::os() const { return platform::Current(); }

DriverState& State() {
  alignas(DriverState) static unsigned char storage[sizeof(DriverState)];
  static DriverState* state = new (storage) DriverState();
  return *state;
}

}  // namespace driver
}  // namespace vorize
