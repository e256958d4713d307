// The exported entry points: thin wrappers over the C++ core. Nothing thrown
// inside crosses this boundary; an abnormal end is recorded for DrvLastError.

#include <new>

#include "driver/driver.h"
#include "driver/driver_state.h"
#include "platform/platform.h"
#include "util/io_error.h"
#include "vorize/vorize.h"

namespace {

// Runs `body`, recording 0 on a normal end or the system's error code when it
// ends abnormally. Returns true on a normal end.
template <typename Body>
bool Guard(Body body) {
  int32_t& last_error = vorize::driver::State().last_error;
  last_error = 0;
  try {
    body();
    return true;
  } catch (const vorize::IoError& e) {
    last_error =
        e.code() != 0 ? e.code() : vorize::platform::OutOfMemoryError();
  } catch (const std::bad_alloc&) {
    last_error = vorize::platform::OutOfMemoryError();
  } catch (...) {
    // No other failure is raised on purpose; report it as the nearest thing
    // the host can act on rather than let it unwind into the host.
    last_error = vorize::platform::OutOfMemoryError();
  }
  return false;
}

// An entry point called from inside the event sink: refused, touching
// nothing, DrvLastError included.
bool Reentered() { return vorize::driver::InsideEventSink(); }

}  // namespace

extern "C" {

int32_t VZ_CALL DrvGetHandle(void) {
  if (Reentered()) return 0;
  int32_t handle = 0;
  Guard([&] { handle = vorize::driver::GetHandle(); });
  return handle;
}

void VZ_CALL DrvProcessClose(int32_t handle) {
  if (Reentered()) return;
  Guard([&] { vorize::driver::CloseHandle(handle); });
}

void VZ_CALL DrvProcessVer(uint8_t* result) {
  if (Reentered()) return;
  Guard([&] {
    if (result != nullptr) vorize::driver::Version(result);
  });
}

// A null run directory is refused: no store is read or written in some
// directory the host never named.
void VZ_CALL DrvProcessEnd(const uint8_t* run_dir) {
  if (Reentered()) return;
  Guard([&] {
    if (run_dir != nullptr)
      vorize::driver::ProcessEnd(vorize::driver::ArgumentText(run_dir));
  });
}

uint8_t VZ_CALL DrvProcessStart(const uint8_t* run_dir) {
  if (Reentered()) return 0;
  bool started = false;
  Guard([&] {
    if (run_dir == nullptr) return;
    vorize::driver::ProcessStart(vorize::driver::ArgumentText(run_dir));
    started = true;
  });
  return started ? 1 : 0;
}

void VZ_CALL DrvInitDriver(int32_t handle, const uint8_t* ini_file, int32_t) {
  if (Reentered()) return;
  Guard([&] {
    if (ini_file != nullptr)
      vorize::driver::InitDriver(handle,
                                 vorize::driver::ArgumentText(ini_file));
  });
}

int32_t VZ_CALL DrvProcessLine(int32_t handle, const VzLineList* lines, int32_t,
                               uint8_t* records, uint8_t* date,
                               int32_t* record_count, int32_t* reserved,
                               int32_t* error_code) {
  if (Reentered()) {
    if (error_code != nullptr) *error_code = VZ_ERR_BAD_CALL;
    return VZ_RESULT_REJECTED;
  }
  int32_t result = VZ_RESULT_REJECTED;
  Guard([&] {
    result = vorize::driver::ProcessLine(handle, lines, records, date,
                                         record_count, reserved, error_code);
  });
  return result;
}

int32_t VZ_CALL DrvLastError(void) {
  return vorize::driver::State().last_error;
}

void VZ_CALL DrvSetEventSink(VzEventSink sink, void* context) {
  if (Reentered()) return;
  Guard([&] { vorize::driver::SetEventSink(sink, context); });
}

}  // extern "C"
