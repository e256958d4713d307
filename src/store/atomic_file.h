// Replacing a whole file so that a crash, power loss or full disk part-way
// leaves either the old file or the new one, never a mixture or a stump.
#ifndef VORIZE_STORE_ATOMIC_FILE_H_
#define VORIZE_STORE_ATOMIC_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorize {

enum class TargetLock {
  kNone,
  // Hold the platform's replace lock on the target for the whole write, so
  // that readers that open it denying writers wait for the new contents.
  kExclusive,
};

// Makes `path` hold exactly the `n` bytes at `data`. The bytes go to a new
// temporary file in the same directory (`path` + ".tmp." + process id + "." +
// a counter), are flushed to the device, and the temporary file then replaces
// `path` in one step. When the replace is refused because another process
// holds `path` open, it is retried a few times and then `path` is written in
// place, as a plain create-and-write would; the same happens when no
// temporary file can be created at all. A write, flush or close failure of the
// temporary file leaves `path` as it was.
//
// Throws IoError with the system's error code on failure. No temporary file
// is left behind on any path.
void WriteFileAtomically(const std::string& path, const uint8_t* data, size_t n,
                         TargetLock lock = TargetLock::kNone);

namespace atomic_file {
// Attempts at the replace before the in-place write, with a pause between.
constexpr int kReplaceAttempts = 5;
constexpr uint32_t kReplacePauseMs = 20;
// Temporary names tried before falling back to the in-place write.
constexpr int kTempNameAttempts = 8;
// Attempts at the replace lock on an access, sharing or lock refusal.
constexpr int kLockAttempts = 50;
constexpr uint32_t kLockPauseMs = 10;
}  // namespace atomic_file

}  // namespace vorize

#endif  // VORIZE_STORE_ATOMIC_FILE_H_
