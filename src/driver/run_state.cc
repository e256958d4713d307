#include "driver/run_state.h"

namespace vorize {

RunState& GlobalRunState() {
  // Never destroyed: unloading the library saves and releases nothing.
  static RunState* state = new RunState();
  return *state;
}

}  // namespace vorize
