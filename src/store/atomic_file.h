// Replacing a whole file so that a crash, power loss or full disk part-way
// leaves either the old file or the new one, never a mixture or a stump.
#ifndef VORIZE_STORE_ATOMIC_FILE_H_
#define VORIZE_STORE_ATOMIC_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace vorize {

enum class TargetLock {
  kNone,
  // Hold the platform's replace lock on the target for the whole write, so
  // that readers that open it denying writers wait for the new contents.
  kExclusive,
};

// The one temporary file a save of `path` writes: `path` + ".tmp", beside it.
std::string TemporaryNameFor(const std::string& path);

// Makes `path` hold exactly the `n` bytes at `data`, through `os`. The bytes
// go to the temporary file TemporaryNameFor(path), created or truncated (a
// temporary file that a killed process left behind is simply overwritten),
// are flushed to the device, and the temporary file then replaces `path` in
// one step; the platform makes the new name durable. A save never writes
// `path` itself, with one exception: when the replace is refused because
// another process holds `path` open (only Windows refuses that), it is
// retried a few times and then `path` is written in place, as a plain
// create-and-write would. A kill during that in-place write is the one way
// to tear the file.
//
// Throws IoError with the system's error code on failure; `path` then is as
// it was, and the temporary file is removed where the platform allows.
void WriteFileAtomically(platform::Platform& os, const std::string& path,
                         const uint8_t* data, size_t n,
                         TargetLock lock = TargetLock::kNone);

namespace atomic_file {
constexpr char kTemporarySuffix[] = ".tmp";
// Attempts at the replace before the in-place write, with a pause between.
constexpr int kReplaceAttempts = 5;
constexpr uint32_t kReplacePauseMs = 20;
// Attempts at the replace lock on an access, sharing or lock refusal.
constexpr int kLockAttempts = 50;
constexpr uint32_t kLockPauseMs = 10;
}  // namespace atomic_file

}  // namespace vorize

#endif  // VORIZE_STORE_ATOMIC_FILE_H_
