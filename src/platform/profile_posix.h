// Our reader of INI files for systems without the Windows profile functions.
// It answers what GetPrivateProfileStringA answers on Windows for the same
// file: the value and the last error. The file is read afresh at every call.
#ifndef VORIZE_PLATFORM_PROFILE_POSIX_H_
#define VORIZE_PLATFORM_PROFILE_POSIX_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vorize {
namespace platform {

// Windows error numbers the reader reports as its last error.
constexpr uint32_t kWinErrorFileNotFound = 2;
constexpr uint32_t kWinErrorPathNotFound = 3;
// Also for a file that is a directory, device or pipe, as Windows answers
// for a directory.
constexpr uint32_t kWinErrorAccessDenied = 5;
constexpr uint32_t kWinErrorMoreData = 234;

// `file` is a path relative to the current directory or absolute.
ProfileRead ReadProfileString(const std::string& file,
                              const std::string& section,
                              const std::string& key,
                              const std::string& default_value);

// Key names of the first section called `section`, in file order.
std::vector<std::string> ReadProfileKeys(const std::string& file,
                                         const std::string& section);

}  // namespace platform
}  // namespace vorize

#endif  // VORIZE_PLATFORM_PROFILE_POSIX_H_
