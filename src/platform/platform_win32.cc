// The Windows side of the platform interface: the system's own profile
// functions and file API. Every operation is one attempt that reports
// GetLastError(); the core decides what is worth a retry.
//
// Share modes carry the locking rules: the store files are opened shared for
// reading and writing; the conversion table is opened for reading with
// readers allowed and writers kept out, so a writer that holds it makes the
// open fail with 5, 32 or 33, which the core retries.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// <windows.h> maps these names to their A/W variants; here they are the
// names of our own methods.
#undef GetProfileString
#undef WriteProfileString
#undef ReplaceFile

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vorize {
namespace platform {
namespace {

// The profile functions return at most size - 1 characters of a value.
constexpr DWORD kProfileBufferSize = 2048;
// The byte that LockForReplace locks: far past the end of any file we keep,
// so the lock never stands in the way of the data.
constexpr DWORD kLockSentinelLow = 0xFFFFFFFEu;
constexpr DWORD kLockSentinelHigh = 0x7FFFFFFFu;
// The ANSI profile functions take a path of fewer than MAX_PATH characters;
// some implementations overrun their own buffers on longer ones, so those
// are refused here as the system would refuse them.
constexpr size_t kMaxProfilePath = MAX_PATH - 1;
// Key lists are double-NUL-terminated; the buffer grows until the list fits.
constexpr DWORD kKeyListInitialSize = 4096;
constexpr DWORD kKeyListMaxSize = 1u << 24;

// Owns a HANDLE; closes it on destruction.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { Close(); }

  bool is_valid() const {
    return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr;
  }
  HANDLE get() const { return handle_; }

  // 0, or the error of CloseHandle. Closing twice does nothing.
  int Close() {
    if (!is_valid()) return 0;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) ? 0 : static_cast<int>(::GetLastError());
  }

 private:
  HANDLE handle_;
};

// ReadFile and WriteFile take a DWORD count; larger requests are split.
DWORD Chunk(size_t remaining) {
  constexpr size_t kMax = std::numeric_limits<DWORD>::max();
  return static_cast<DWORD>(remaining < kMax ? remaining : kMax);
}

class WindowsFile final : public File {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}

  int Read(uint8_t* buffer, size_t n, size_t* bytes_read) override {
    *bytes_read = 0;
    while (*bytes_read < n) {
      DWORD got = 0;
      if (!::ReadFile(handle_.get(), buffer + *bytes_read,
                      Chunk(n - *bytes_read), &got, nullptr)) {
        return static_cast<int>(::GetLastError());
      }
      if (got == 0) break;  // end of file
      *bytes_read += got;
    }
    return 0;
  }

  int Write(const uint8_t* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      DWORD put = 0;
      if (!::WriteFile(handle_.get(), data + done, Chunk(n - done), &put,
                       nullptr)) {
        return static_cast<int>(::GetLastError());
      }
      if (put == 0) return ERROR_WRITE_FAULT;  // no progress: never spin
      done += put;
    }
    return 0;
  }

  int Sync() override {
    return ::FlushFileBuffers(handle_.get())
               ? 0
               : static_cast<int>(::GetLastError());
  }

  int Close() override { return handle_.Close(); }

  HANDLE handle() const { return handle_.get(); }

 private:
  ScopedHandle handle_;
};

OpenStatus StatusOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return OpenStatus::kNotFound;
    case ERROR_ACCESS_DENIED:
      return OpenStatus::kAccessDenied;
    case ERROR_SHARING_VIOLATION:
      return OpenStatus::kSharingViolation;
    case ERROR_LOCK_VIOLATION:
      return OpenStatus::kLockViolation;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return OpenStatus::kAlreadyExists;
    default:
      return OpenStatus::kOtherError;
  }
}

OpenResult Open(const std::string& path, DWORD access, DWORD share,
                DWORD disposition) {
  OpenResult result;
  HANDLE handle = ::CreateFileA(path.c_str(), access, share, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    result.status = StatusOf(error);
    result.error = static_cast<int>(error);
    return result;
  }
  result.file.reset(new WindowsFile(handle));
  result.status = OpenStatus::kOk;
  return result;
}

class WindowsPlatform final : public Platform {
 public:
  // The C runtime's copy of the environment, which the host shares.
  WindowsPlatform() {
    pinned_ = ParseTodayText(std::getenv(kTodayVariable), &cached_);
  }

  ProfileRead GetProfileString(const std::string& file,
                               const std::string& section,
                               const std::string& key,
                               const std::string& default_value) override {
    if (file.size() > kMaxProfilePath) {
      // What a missing file gives: the default without its trailing blanks.
      ProfileRead read;
      read.value =
          default_value.substr(0, default_value.find_last_not_of(' ') + 1);
      if (read.value.size() >= kProfileBufferSize)
        read.value.resize(kProfileBufferSize - 1);
      read.last_error = ERROR_FILENAME_EXCED_RANGE;
      return read;
    }
    char buffer[kProfileBufferSize];
    ::SetLastError(0);
    DWORD n = ::GetPrivateProfileStringA(section.c_str(), key.c_str(),
                                         default_value.c_str(), buffer,
                                         kProfileBufferSize, file.c_str());
    ProfileRead read;
    read.last_error = static_cast<uint32_t>(::GetLastError());
    if (n >= kProfileBufferSize) n = kProfileBufferSize - 1;
    read.value.assign(buffer, n);
    return read;
  }

  bool WriteProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value,
                          int* error) override {
    if (file.size() > kMaxProfilePath) {
      *error = ERROR_FILENAME_EXCED_RANGE;
      return false;
    }
    if (::WritePrivateProfileStringA(section.c_str(), key.c_str(),
                                     value.c_str(), file.c_str())) {
      return true;
    }
    *error = static_cast<int>(::GetLastError());
    return false;
  }

  void FlushProfile(const std::string& file) override {
    // The result carries no meaning for a flush.
    if (file.size() > kMaxProfilePath) return;
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
  }

  std::vector<std::string> GetProfileKeys(const std::string& file,
                                          const std::string& section) override {
    std::vector<std::string> keys;
    if (file.size() > kMaxProfilePath) return keys;
    std::vector<char> buffer(kKeyListInitialSize);
    DWORD n = 0;
    for (;;) {
      DWORD size = static_cast<DWORD>(buffer.size());
      n = ::GetPrivateProfileStringA(section.c_str(), nullptr, "",
                                     buffer.data(), size, file.c_str());
      // A list that did not fit comes back as size - 2 characters.
      if (n + 2 < size || size >= kKeyListMaxSize) break;
      buffer.resize(size * 2);
    }
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
      if (buffer[i] != '\0') continue;
      keys.emplace_back(buffer.data() + start, i - start);
      start = i + 1;
    }
    if (start < n) keys.emplace_back(buffer.data() + start, n - start);
    return keys;
  }

  OpenResult OpenSharedReadWrite(const std::string& path) override {
    return Open(path, GENERIC_READ | GENERIC_WRITE,
                FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  }

  OpenResult OpenReadDenyWrite(const std::string& path) override {
    return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  }

  OpenResult CreateNew(const std::string& path) override {
    return Open(path, GENERIC_WRITE, 0, CREATE_NEW);
  }

  OpenResult CreateOrTruncate(const std::string& path) override {
    return Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                CREATE_ALWAYS);
  }

  OpenResult LockForReplace(const std::string& path) override {
    // Readers that deny writers are kept out by this handle's write access
    // alone. Sharing reads and writes lets the holder itself write the file
    // in place: Windows never renames over a file that has an open handle,
    // so the replace that follows the lock ends as an in-place write. Other
    // lockers are kept out by a byte-range lock far past any data, where it
    // stops no read or write of the contents.
    OpenResult result = Open(path, GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
    if (!result.file) return result;
    HANDLE handle = static_cast<WindowsFile*>(result.file.get())->handle();
    OVERLAPPED where = {};
    where.Offset = kLockSentinelLow;
    where.OffsetHigh = kLockSentinelHigh;
    if (!::LockFileEx(handle,
                      LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                      0, &where)) {
      DWORD error = ::GetLastError();
      // A lock held elsewhere may be reported as either code.
      if (error == ERROR_IO_PENDING) error = ERROR_LOCK_VIOLATION;
      result.file.reset();
      result.status = StatusOf(error);
      result.error = static_cast<int>(error);
    }
    return result;
  }

  int ReplaceFile(const std::string& from, const std::string& to,
                  bool* in_use) override {
    *in_use = false;
    if (::MoveFileExA(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    DWORD error = ::GetLastError();
    // A target that another process holds open refuses the rename with a
    // sharing violation or, for a plain open handle, access denied.
    *in_use = error == ERROR_SHARING_VIOLATION ||
              error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
    return static_cast<int>(error);
  }

  int RemoveFile(const std::string& path) override {
    return ::DeleteFileA(path.c_str()) ? 0 : static_cast<int>(::GetLastError());
  }

  uint32_t ProcessId() override {
    return static_cast<uint32_t>(::GetCurrentProcessId());
  }

  void Sleep(uint32_t milliseconds) override {
    ::Sleep(static_cast<DWORD>(milliseconds));
  }

  CivilDate LocalToday() override {
    // A printout without a year asks for the date once per raw record; the
    // local calendar date is only asked again when the clock has moved on to
    // another second.
    if (pinned_) return cached_;
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const uint64_t second =
        ((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime) /
        kFileTimeTicksPerSecond;
    if (second != cached_at_ || cached_at_ == kNever) {
      SYSTEMTIME local;
      ::GetLocalTime(&local);
      cached_.year = local.wYear;
      cached_.month = local.wMonth;
      cached_.day = local.wDay;
      cached_at_ = second;
    }
    return cached_;
  }

 private:
  static constexpr uint64_t kFileTimeTicksPerSecond = 10000000;
  static constexpr uint64_t kNever = ~uint64_t{0};
  bool pinned_ = false;  // by kTodayVariable
  uint64_t cached_at_ = kNever;
  CivilDate cached_;
};

}  // namespace

int OutOfMemoryError() { return ERROR_NOT_ENOUGH_MEMORY; }

Platform& Native() {
  static WindowsPlatform* native = new WindowsPlatform();
  return *native;
}

}  // namespace platform
}  // namespace vorize
