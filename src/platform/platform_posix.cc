// The POSIX side of the platform interface.
//
// POSIX has no share modes. Readers of the conversion table take a shared
// advisory lock (flock) and writers of it an exclusive one, both without
// waiting; a conflict is reported as a lock violation so that the core's
// retry rule applies as it does on Windows. The store files are shared
// without locks, as on Windows.

#include <errno.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "platform/profile_posix.h"

namespace vorize {
namespace platform {
namespace {

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { Close(); }

  int Read(uint8_t* buffer, size_t n, size_t* bytes_read) override {
    *bytes_read = 0;
    while (*bytes_read < n) {
      ssize_t got = ::read(fd_, buffer + *bytes_read, n - *bytes_read);
      if (got < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (got == 0) break;
      *bytes_read += static_cast<size_t>(got);
    }
    return 0;
  }

  int Write(const uint8_t* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t put = ::write(fd_, data + done, n - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += static_cast<size_t>(put);
    }
    return 0;
  }

  int Sync() override { return ::fsync(fd_) == 0 ? 0 : errno; }

  int Close() override {
    if (fd_ < 0) return 0;
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

OpenStatus StatusOf(int error) {
  switch (error) {
    case ENOENT:
      return OpenStatus::kNotFound;
    case EEXIST:
      return OpenStatus::kAlreadyExists;
    case EACCES:
    case EPERM:
      return OpenStatus::kAccessDenied;
    case EWOULDBLOCK:
      return OpenStatus::kLockViolation;
    default:
      return OpenStatus::kOtherError;
  }
}

OpenResult Fail(int error) {
  OpenResult result;
  result.status = StatusOf(error);
  result.error = error;
  return result;
}

OpenResult Open(const std::string& path, int flags, int lock) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(errno);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Fail(EISDIR);
  }
  if (lock != 0) {
    while (::flock(fd, lock | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return Fail(error);
    }
  }
  OpenResult result;
  result.file.reset(new PosixFile(fd));
  result.status = OpenStatus::kOk;
  return result;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class PosixPlatform final : public Platform {
 public:
  PosixPlatform() {
    pinned_ = ParseTodayText(::getenv(kTodayVariable), &cached_);
  }

  ProfileRead GetProfileString(const std::string& file,
                               const std::string& section,
                               const std::string& key,
                               const std::string& default_value) override {
    return ReadProfileString(file, section, key, default_value);
  }

  bool WriteProfileString(const std::string&, const std::string&,
                          const std::string&, const std::string&,
                          int* error) override {
    // The driver never writes an INI file; our reader has no writer.
    *error = ENOSYS;
    return false;
  }

  void FlushProfile(const std::string&) override {
    // Nothing is cached: every read opens the file afresh.
  }

  std::vector<std::string> GetProfileKeys(const std::string& file,
                                          const std::string& section) override {
    return ReadProfileKeys(file, section);
  }

  OpenResult OpenSharedReadWrite(const std::string& path) override {
    return Open(path, O_RDWR, 0);
  }

  OpenResult OpenReadDenyWrite(const std::string& path) override {
    return Open(path, O_RDONLY, LOCK_SH);
  }

  OpenResult CreateNew(const std::string& path) override {
    return Open(path, O_WRONLY | O_CREAT | O_EXCL, 0);
  }

  OpenResult CreateOrTruncate(const std::string& path) override {
    return Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0);
  }

  OpenResult LockForReplace(const std::string& path) override {
    return Open(path, O_RDWR | O_CREAT, LOCK_EX);
  }

  int ReplaceFile(const std::string& from, const std::string& to,
                  bool* in_use) override {
    *in_use = false;
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    // Make the new name durable as well as the data.
    int dir =
        ::open(DirectoryOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return 0;
  }

  int RemoveFile(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }

  uint32_t ProcessId() override { return static_cast<uint32_t>(::getpid()); }

  void Sleep(uint32_t milliseconds) override {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(milliseconds / 1000);
    ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }

  CivilDate LocalToday() override {
    // A printout without a year asks for the date once per raw record; the
    // calendar conversion is only redone when the clock has moved on.
    if (pinned_) return cached_;
    time_t now = ::time(nullptr);
    if (now != cached_at_ || cached_at_ == kNever) {
      struct tm local;
      ::localtime_r(&now, &local);
      cached_.year = local.tm_year + 1900;
      cached_.month = local.tm_mon + 1;
      cached_.day = local.tm_mday;
      cached_at_ = now;
    }
    return cached_;
  }

 private:
  static constexpr time_t kNever = static_cast<time_t>(-1);
  bool pinned_ = false;  // by kTodayVariable
  time_t cached_at_ = kNever;
  CivilDate cached_;
};

}  // namespace

int OutOfMemoryError() { return ENOMEM; }

Platform& Native() {
  static PosixPlatform* native = new PosixPlatform();
  return *native;
}

}  // namespace platform
}  // namespace vorize
