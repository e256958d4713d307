/*
 * Drives one run of the driver through its C ABI. DriverHost holds the handle, whether a run is
 * open, a buffer of VZ_SLOT_COUNT call slots, and the date buffer that each DrvProcessLine call
 * fills. Open, Start, Process and End must come in that order. The destructor ends an open run
 * without saving, closes the handle and unhooks the event sink. Driver events reach the installed
 * handler through the static OnEvent trampoline, which recovers the host from the context pointer.
 */
#include "vorize/driver_host.h"

#include <cstring>

#include "host/vz_host.h"
#include "vorize/vorize.h"

namespace vorize {
namespace tool {

std::string DriverIdentity() {
  uint8_t buffer[VZ_VERSION_SIZE + 1] = {};
  DrvProcessVer(buffer);
  // buffer[0] is a length byte. A length of VZ_VERSION_SIZE or more is capped at VZ_VERSION_SIZE -
  // 1 characters, so the copy stays inside the buffer.
  size_t n = buffer[0] < VZ_VERSION_SIZE ? buffer[0] : VZ_VERSION_SIZE - 1;
  return std::string(buffer + 1, buffer + 1 + n);
}

DriverHost::DriverHost()
    : records_(static_cast<size_t>(VZ_SLOT_COUNT) * VZ_SLOT_SIZE, 0) {}

DriverHost::~DriverHost() {
  if (running_) {
    // An abandoned run saves nothing: the stores on disk stay as they were.
    std::vector<uint8_t> dummy = host::ShortString(VZ_RUN_DIR_DUMMY);
    DrvProcessEnd(dummy.data());
  }
  if (handle_ != 0) DrvProcessClose(handle_);
  // The sink was installed only while a handler was set, so it is removed only then.
  if (on_event_) DrvSetEventSink(nullptr, nullptr);
}

void DriverHost::SetEventHandler(EventHandler handler) {
  on_event_ = std::move(handler);
  if (on_event_) {
    // The sink keeps `this` as its context, so it must be removed before the host goes away; the
    // destructor does that.
    DrvSetEventSink(&DriverHost::OnEvent, this);
  } else {
    DrvSetEventSink(nullptr, nullptr);
  }
}

void VZ_CALL DriverHost::OnEvent(void* context, const VzEvent* event) {
  DriverHost* self = static_cast<DriverHost*>(context);
  if (self->on_event_ && event != nullptr) self->on_event_(*event);
}

bool DriverHost::Open(const std::string& ini_path, std::string* error) {
  handle_ = DrvGetHandle();
  if (handle_ == 0) {
    *error = "the driver has no free handle";
    return false;
  }
  std::vector<uint8_t> ini = host::ShortString(ini_path);
  DrvInitDriver(handle_, ini.data(), 0);
  // Failure of DrvInitDriver is read from DrvLastError as a system error code and described with
  // strerror.
  if (int code = DrvLastError(); code != 0) {
    *error =
        "loading the configuration failed: " + std::string(std::strerror(code));
    return false;
  }
  return true;
}

bool DriverHost::Start(const std::string& run_dir, std::string* error) {
  std::vector<uint8_t> dir = host::ShortString(run_dir);
  if (DrvProcessStart(dir.data()) == 0) {
    int code = DrvLastError();
    *error = "starting the run failed: " + std::string(std::strerror(code));
    return false;
  }
  // Set only on success, so End and the destructor call DrvProcessEnd only for a started run.
  running_ = true;
  return true;
}

Outcome DriverHost::Process(const std::vector<std::string>& lines) {
  host::LineList list(&lines);
  host::PrepareWorkingRecord(records_.data());
  int32_t record_count = 0;
  int32_t reserved = 0;
  int32_t error_code = 0;
  // Clearing the length byte leaves the date empty when nothing is delivered.
  date_[0] = 0;
  int32_t result = DrvProcessLine(handle_, list.list(), 0, records_.data(),
                                  date_, &record_count, &reserved, &error_code);
  Outcome outcome;
  // Any result other than accepted is a refusal. An accepted record with a count of 0 is held by
  // the driver.
  if (result != VZ_RESULT_ACCEPTED) {
    outcome.kind = Outcome::kRefused;
    outcome.error_code = error_code;
  } else if (record_count > 0) {
    // Count 0 on entry: the one delivered call stays in slot 0.
    outcome.kind = Outcome::kDelivered;
    outcome.record = records_.data();
    outcome.date = date_;
  } else {
    outcome.kind = Outcome::kHeld;
  }
  return outcome;
}

bool DriverHost::End(const std::string& run_dir, int* error_code) {
  *error_code = 0;
  if (!running_) return true;  // no run was started
  std::vector<uint8_t> dir = host::ShortString(run_dir);
  // Cleared before the call, so a failed save cannot make the destructor end the run a second
  // time.
  running_ = false;
  DrvProcessEnd(dir.data());
  *error_code = DrvLastError();
  return *error_code == 0;
}

}  // namespace tool
}  // namespace vorize
