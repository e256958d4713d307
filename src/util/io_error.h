// The one exception the core raises on purpose: a side file that could not be
// created, written or closed. The entry points turn it into DrvLastError.
#ifndef VORIZE_UTIL_IO_ERROR_H_
#define VORIZE_UTIL_IO_ERROR_H_

#include <stdexcept>
#include <string>

namespace vorize {

class IoError : public std::runtime_error {
 public:
  IoError(int code, const std::string& what)
      : std::runtime_error(what), code_(code) {}
  // The operating system's error code (errno or GetLastError()).
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace vorize

#endif  // VORIZE_UTIL_IO_ERROR_H_
