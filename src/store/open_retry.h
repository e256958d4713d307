// The retry rule for files that another process may hold for a moment.
#ifndef VORIZE_STORE_OPEN_RETRY_H_
#define VORIZE_STORE_OPEN_RETRY_H_

#include <cstdint>

#include "platform/platform.h"

namespace vorize {

// True for the refusals that a holder of the file causes and that go away
// when it lets go: access denied, sharing violation, lock violation.
inline bool IsHeldFileStatus(platform::OpenStatus status) {
  return status == platform::OpenStatus::kAccessDenied ||
         status == platform::OpenStatus::kSharingViolation ||
         status == platform::OpenStatus::kLockViolation;
}

// Calls `open` (returning platform::OpenResult) up to `attempts` times in all.
// Every attempt refused with a held-file status is followed by a pause of
// `pause_ms` on `os`, the last one included; any other failure ends at once.
// Returns the last result.
template <typename OpenFn>
platform::OpenResult OpenWithRetry(platform::Platform& os, OpenFn open,
                                   int attempts, uint32_t pause_ms) {
  platform::OpenResult result;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    result = open();
    if (result.status == platform::OpenStatus::kOk ||
        !IsHeldFileStatus(result.status)) {
      break;
    }
    os.Sleep(pause_ms);
  }
  return result;
}

}  // namespace vorize

#endif  // VORIZE_STORE_OPEN_RETRY_H_
