// A platform for tests: the native one underneath, with the clock pinned,
// sleeps counted instead of slept, and faults injected where a test asks.
// Installed for the lifetime of the object.
#ifndef VORIZE_TESTS_TESTING_FAKE_PLATFORM_H_
#define VORIZE_TESTS_TESTING_FAKE_PLATFORM_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vorize {
namespace testing {

class FakePlatform : public platform::Platform {
 public:
  FakePlatform();
  ~FakePlatform() override;

  // --- knobs -----------------------------------------------------------------
  // When set, runs at the start of every platform call before anything else;
  // a test throws from it to see a failure of the platform itself handled.
  std::function<void()> fault;
  int calls = 0;  // platform calls made, over all kinds
  // False: flushes do nothing and a replace is a plain rename, without
  // flushing the directory. For fuzzing, which decides nothing on
  // durability and runs several times faster without it.
  bool durable = true;
  platform::CivilDate today{2026, 3, 15};
  std::vector<uint32_t> sleeps;  // every Sleep() asked for, in order

  // When set, answers profile reads instead of the native reader.
  std::function<platform::ProfileRead(
      const std::string& file, const std::string& section,
      const std::string& key, const std::string& def)>
      profile_reader;
  int profile_reads = 0;
  int profile_flushes = 0;
  // When set, answers profile writes (true = success).
  std::function<bool(int* error)> profile_writer;
  int profile_writes = 0;

  // When set, decides the outcome of an open before the native one runs:
  // return kOk to go on natively, anything else to fail with `error`.
  std::function<platform::OpenStatus(const std::string& what,
                                     const std::string& path, int* error)>
      open_hook;
  int opens = 0;

  // Write faults: the write numbered `fail_write_at` (1-based, over all files
  // opened through this platform) writes `fail_write_partial` bytes and fails
  // with `fail_write_error`. 0 = never.
  int fail_write_at = 0;
  size_t fail_write_partial = 0;
  int fail_write_error = 28;  // ENOSPC on Linux
  int writes = 0;
  // Close faults: the close numbered `fail_close_at` fails with the error.
  int fail_close_at = 0;
  int fail_close_error = 5;  // EIO on Linux
  int closes = 0;
  // Flush faults: the flush numbered `fail_sync_at` fails with the error.
  int fail_sync_at = 0;
  int fail_sync_error = 5;  // EIO on Linux
  int syncs = 0;
  // ReplaceFile: fail the next `replace_in_use` calls as "in use"; the call
  // numbered `fail_replace_at` fails with `fail_replace_error`, not in use.
  int replace_in_use = 0;
  int fail_replace_at = 0;
  int fail_replace_error = 28;  // ENOSPC on Linux
  int replace_calls = 0;
  // When set, sees every ReplaceFile before it happens.
  std::function<void(const std::string& from, const std::string& to)>
      replace_hook;

  // --- Platform
  // ----------------------------------------------------------------
  platform::ProfileRead GetProfileString(const std::string& file,
                                         const std::string& section,
                                         const std::string& key,
                                         const std::string& def) override;
  bool WriteProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value,
                          int* error) override;
  void FlushProfile(const std::string& file) override;
  std::vector<std::string> GetProfileKeys(const std::string& file,
                                          const std::string& section) override;
  platform::OpenResult OpenSharedReadWrite(const std::string& path) override;
  platform::OpenResult OpenReadDenyWrite(const std::string& path) override;
  platform::OpenResult CreateNew(const std::string& path) override;
  platform::OpenResult CreateOrTruncate(const std::string& path) override;
  platform::OpenResult LockForReplace(const std::string& path) override;
  int ReplaceFile(const std::string& from, const std::string& to,
                  bool* in_use) override;
  int RemoveFile(const std::string& path) override;
  uint32_t ProcessId() override;
  void Sleep(uint32_t milliseconds) override;
  platform::CivilDate LocalToday() override;

 private:
  void Enter();
  platform::OpenResult Wrap(
      const char* what, const std::string& path,
      platform::OpenResult (platform::Platform::*open)(const std::string&));
  platform::Platform& native_;
  platform::Platform* previous_;
};

// A fresh directory under the system's temporary directory, removed with its
// contents when the object dies. path() ends with "/".
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Whole-file helpers for fixtures.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

}  // namespace testing
}  // namespace vorize

#endif  // VORIZE_TESTS_TESTING_FAKE_PLATFORM_H_
