#include "vorize/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vorize {
namespace tool {

namespace fs = std::filesystem;

bool CheckIniFile(const std::string& ini, std::string* error) {
  struct stat st;
  if (::stat(ini.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      *error = "INI file '" + ini + "' does not exist";
    } else {
      *error = "cannot read INI file '" + ini + "': " + std::strerror(errno);
    }
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "INI file '" + ini + "' is not a regular file";
    return false;
  }
  std::FILE* probe = std::fopen(ini.c_str(), "rb");
  if (probe == nullptr) {
    *error = "cannot read INI file '" + ini + "': " + std::strerror(errno);
    return false;
  }
  std::fclose(probe);
  return true;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  return p.lexically_normal().string();
}

bool DriverIniPath(const std::string& ini, const std::string& from,
                   std::string* out, std::string* error) {
  std::string absolute = AbsolutePath(ini);
  std::error_code ec;
  fs::path base = fs::weakly_canonical(AbsolutePath(from), ec);
  fs::path target = fs::weakly_canonical(absolute, ec);
  std::string relative;
  if (!ec) relative = target.lexically_relative(base).string();
  std::string best = absolute;
  if (!relative.empty() && relative.size() < best.size()) best = relative;
  if (best.size() > kDriverPathLimit) {
    *error = "the path of INI file '" + ini + "' is " +
             std::to_string(best.size()) +
             " characters long even in its shortest form ('" + best +
             "'); the driver reads at most 80: move the INI file into or near "
             "the run directory";
    return false;
  }
  *out = best;
  return true;
}

bool CheckDirectory(const std::string& dir, const char* what,
                    std::string* error) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    *error = std::string(what) + " '" + dir + "': " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = std::string(what) + " '" + dir + "' is not a directory";
    return false;
  }
  return true;
}

}  // namespace tool
}  // namespace vorize
