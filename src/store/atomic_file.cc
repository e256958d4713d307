#include "store/atomic_file.h"

#include <memory>

#include "platform/platform.h"
#include "store/open_retry.h"
#include "util/io_error.h"

namespace vorize {
namespace {

// Removes the temporary file unless disarmed: every way out of a failed
// write, exceptions included, cleans up.
class TempFileGuard {
 public:
  TempFileGuard(platform::Platform& os, std::string path)
      : os_(os), path_(std::move(path)) {}
  ~TempFileGuard() {
    // Runs while a failure unwinds: a second one leaves the file behind
    // rather than end the process.
    try {
      if (!path_.empty()) os_.RemoveFile(path_);
    } catch (...) {
    }
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  void Disarm() { path_.clear(); }
  // Removes the file now.
  void RemoveNow() {
    if (!path_.empty()) os_.RemoveFile(path_);
    path_.clear();
  }

 private:
  platform::Platform& os_;
  std::string path_;
};

void WriteAndClose(platform::File& file, const std::string& what,
                   const uint8_t* data, size_t n, bool sync) {
  int error = file.Write(data, n);
  if (error != 0) {
    file.Close();
    throw IoError(error, "cannot write " + what);
  }
  if (sync) {
    error = file.Sync();
    if (error != 0) {
      file.Close();
      throw IoError(error, "cannot flush " + what);
    }
  }
  error = file.Close();
  if (error != 0) throw IoError(error, "cannot close " + what);
}

// The plain save: create or truncate the target and write it.
void WriteInPlace(platform::Platform& os, const std::string& path,
                  const uint8_t* data, size_t n) {
  platform::OpenResult out = os.CreateOrTruncate(path);
  if (!out.file) throw IoError(out.error, "cannot create " + path);
  WriteAndClose(*out.file, path, data, n, /*sync=*/false);
}

}  // namespace

std::string TemporaryNameFor(const std::string& path) {
  return path + atomic_file::kTemporarySuffix;
}

void WriteFileAtomically(platform::Platform& os, const std::string& path,
                         const uint8_t* data, size_t n, TargetLock lock) {
  // Held until the function returns; readers that deny writers stay out.
  std::unique_ptr<platform::File> held;
  if (lock == TargetLock::kExclusive) {
    platform::OpenResult locked = OpenWithRetry(
        os, [&] { return os.LockForReplace(path); }, atomic_file::kLockAttempts,
        atomic_file::kLockPauseMs);
    if (!locked.file) throw IoError(locked.error, "cannot lock " + path);
    held = std::move(locked.file);
  }

  const std::string temp = TemporaryNameFor(path);
  platform::OpenResult out = os.CreateOrTruncate(temp);
  if (!out.file) throw IoError(out.error, "cannot create " + temp);

  TempFileGuard guard(os, temp);
  WriteAndClose(*out.file, temp, data, n, /*sync=*/true);

  for (int attempt = 1;; ++attempt) {
    bool in_use = false;
    int error = os.ReplaceFile(temp, path, &in_use);
    if (error == 0) {
      guard.Disarm();
      return;
    }
    if (!in_use) throw IoError(error, "cannot replace " + path);
    if (attempt == atomic_file::kReplaceAttempts) break;
    os.Sleep(atomic_file::kReplacePauseMs);
  }
  // Another process keeps the file open and the system will not replace it
  // under that process: write it in place, as a plain save does.
  guard.RemoveNow();
  WriteInPlace(os, path, data, n);
}

}  // namespace vorize
