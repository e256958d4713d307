// The only door to the operating system. Each operation is a single attempt
// that reports the system's own error code; every retry loop lives in the
// core. One implementation per OS (platform_posix.cc, platform_win32.cc);
// tests replace it with a fake through SetForTesting.
#ifndef VORIZE_PLATFORM_PLATFORM_H_
#define VORIZE_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorize {
namespace platform {

// System error codes the core acts on, in the Windows numbering that the
// retry rules are written in. The POSIX side maps its errno values to these
// kinds; the code it reports stays errno.
enum class OpenStatus {
  kOk,
  kNotFound,
  kAccessDenied,      // Windows 5
  kSharingViolation,  // Windows 32
  kLockViolation,     // Windows 33
  kAlreadyExists,     // a new file's name is taken (Windows 80, 183)
  kOtherError,
};

// An open file. Every call is one attempt; the result is 0 or the system
// error code. Close() is idempotent; the destructor closes silently.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `n` bytes, fewer only at the end of the file or on error.
  virtual int Read(uint8_t* buffer, size_t n, size_t* bytes_read) = 0;
  // Writes all `n` bytes or fails.
  virtual int Write(const uint8_t* data, size_t n) = 0;
  // Flushes the file's data to the device.
  virtual int Sync() = 0;
  virtual int Close() = 0;
};

struct OpenResult {
  std::unique_ptr<File> file;  // set iff status == kOk
  OpenStatus status = OpenStatus::kOtherError;
  int error = 0;  // the system's error code when status != kOk
};

// One GetPrivateProfileStringA: the value (at most 2047 characters) and the
// system's last error after the call (cleared to 0 before it).
struct ProfileRead {
  std::string value;
  uint32_t last_error = 0;
};

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- profile (INI) files -------------------------------------------------
  virtual ProfileRead GetProfileString(const std::string& file,
                                       const std::string& section,
                                       const std::string& key,
                                       const std::string& default_value) = 0;
  // One WritePrivateProfileStringA; returns true on success, else sets *error.
  virtual bool WriteProfileString(const std::string& file,
                                  const std::string& section,
                                  const std::string& key,
                                  const std::string& value, int* error) = 0;
  // Drops any cached copy of `file` (WritePrivateProfileStringA(0, 0, 0, f)).
  virtual void FlushProfile(const std::string& file) = 0;
  // The key names of `section`, in file order (empty when there is none).
  virtual std::vector<std::string> GetProfileKeys(
      const std::string& file, const std::string& section) = 0;

  // --- files -----------------------------------------------------------------
  // An existing file, read and write, shared with other processes.
  virtual OpenResult OpenSharedReadWrite(const std::string& path) = 0;
  // An existing file, read only; other readers allowed, writers kept out
  // while it is open (a writer holding it gives a sharing/lock status).
  virtual OpenResult OpenReadDenyWrite(const std::string& path) = 0;
  // A new file that must not exist yet (kAlreadyExists when it does).
  virtual OpenResult CreateNew(const std::string& path) = 0;
  // Creates or truncates `path` for writing.
  virtual OpenResult CreateOrTruncate(const std::string& path) = 0;
  // Opens or creates `path` and holds an exclusive lock on it that keeps
  // OpenReadDenyWrite readers out while the returned file is open.
  virtual OpenResult LockForReplace(const std::string& path) = 0;
  // Atomically replaces `to` with `from` (data written through). Returns 0 or
  // the error; *in_use is set when the refusal is because another process
  // holds `to` open (worth a retry, then an in-place write).
  virtual int ReplaceFile(const std::string& from, const std::string& to,
                          bool* in_use) = 0;
  virtual int RemoveFile(const std::string& path) = 0;
  // A number that differs between processes running at once (temp names).
  virtual uint32_t ProcessId() = 0;

  // --- time ------------------------------------------------------------------
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Today's local date. The operating system's platforms read kTodayVariable
  // once, when they start: a valid date in it stands for today from then on.
  // Otherwise the clock answers, converted to a calendar date at most once a
  // second.
  virtual CivilDate LocalToday() = 0;
};

// VORIZE_TODAY=YYYYMMDD pins today's date.
constexpr char kTodayVariable[] = "VORIZE_TODAY";
// The date of a kTodayVariable value: true when `text` is YYYYMMDD of a real
// calendar day (years 1 to 9999); false for null and anything else.
bool ParseTodayText(const char* text, CivilDate* date);

// The system's error code for exhausted memory (ENOMEM, or
// ERROR_NOT_ENOUGH_MEMORY on Windows).
int OutOfMemoryError();

// The platform in force: the OS's own unless a test replaced it.
Platform& Current();
// The OS's own implementation (tests wrap it in fakes).
Platform& Native();
// Replaces the platform; nullptr restores the native one. Not thread-safe.
void SetForTesting(Platform* platform);

}  // namespace platform
}  // namespace vorize

#endif  // VORIZE_PLATFORM_PLATFORM_H_
