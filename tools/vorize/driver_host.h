// The host half of the vorize command: a run of the driver through its C ABI
// and nothing else. This file and driver_host.cc include no internal header
// of the driver. The shared library holds its own handle table, run state and
// parsing state; the tool's inspection half (layout.cc, store_file.cc,
// table.cc) links the internal core and so has a separate copy of the same
// process-wide state, which it never uses to drive a run.
#ifndef VORIZE_TOOLS_VORIZE_DRIVER_HOST_H_
#define VORIZE_TOOLS_VORIZE_DRIVER_HOST_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vorize/vorize.h"

namespace vorize {
namespace tool {

// The driver's identity string, from DrvProcessVer.
std::string DriverIdentity();

// What the driver made of one raw record.
struct Outcome {
  enum Kind { kDelivered, kHeld, kRefused };
  Kind kind = kRefused;
  int32_t error_code = 0;  // set for kRefused
  // For kDelivered: the delivered call record (184 bytes) and the date buffer
  // (length byte + 6 characters). Valid until the next Process.
  const uint8_t* record = nullptr;
  const uint8_t* date = nullptr;
};

// One configuration (handle) and the calling order of the C ABI:
// Open (DrvGetHandle, DrvInitDriver), Start (DrvProcessStart), Process
// (DrvProcessLine) any number of times, End (DrvProcessEnd), then the
// destructor (DrvProcessClose).
class DriverHost {
 public:
  DriverHost();
  ~DriverHost();
  DriverHost(const DriverHost&) = delete;
  DriverHost& operator=(const DriverHost&) = delete;

  // Receives what the driver reports (dropped held entries, damaged side
  // files) while this host lives; set before Open to see everything. The
  // event and its pointers are valid during the call only.
  using EventHandler = std::function<void(const VzEvent& event)>;
  void SetEventHandler(EventHandler handler);

  // REQUIRES: `ini_path` names an existing file in at most 80 characters,
  // as seen from the current directory.
  bool Open(const std::string& ini_path, std::string* error);
  // `run_dir` is the store file prefix: "" for the current directory, else a
  // directory text ending in a separator.
  bool Start(const std::string& run_dir, std::string* error);
  // One raw record. The host rule applies before the call: the working record
  // is prepared (see tools/host/vz_host.h) and the record count is set to 0,
  // so a delivered call is slot 0 and a held record leaves the count at 0.
  Outcome Process(const std::vector<std::string>& lines);
  // DrvProcessEnd, when a run was started. With "dummy" nothing is written.
  // On a failed save returns false with the system's error code in
  // *error_code.
  bool End(const std::string& run_dir, int* error_code);

 private:
  static void VZ_CALL OnEvent(void* context, const VzEvent* event);

  EventHandler on_event_;
  int32_t handle_ = 0;
  bool running_ = false;
  std::vector<uint8_t> records_;  // VZ_SLOT_COUNT slots of VZ_SLOT_SIZE bytes
  uint8_t date_[8] = {};
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_DRIVER_HOST_H_
