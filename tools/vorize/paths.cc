/*
 * Checks the paths the command is given and rewrites them into forms the driver can use.
 * CheckReadableFile sorts a path by its file status and then by really opening it, and
 * CheckIniFile turns that class into a message. DriverIniPath picks the shorter of an absolute and
 * a relative spelling that fits kDriverPathLimit. TempDirectory makes a randomly named directory
 * under the system's temporary directory and removes it, with all it holds, when destroyed.
 */
#include "vorize/paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

namespace vorize {
namespace tool {

namespace fs = std::filesystem;

FileCheck CheckReadableFile(const std::string& path, std::string* why) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  // The not_found test comes before the ec test, so a missing path is reported as kMissing
  // whatever ec holds.
  if (st.type() == fs::file_type::not_found) {
    *why = std::make_error_code(std::errc::no_such_file_or_directory).message();
    return FileCheck::kMissing;
  }
  if (ec) {
    *why = ec.message();
    return FileCheck::kUnreadable;
  }
  if (fs::is_directory(st)) return FileCheck::kDirectory;
  if (!fs::is_regular_file(st)) return FileCheck::kNotRegular;
  // The status only says what kind of file this is; opening it is what proves it can be read, and
  // errno from the failed open becomes *why.
  std::ifstream probe(path, std::ios::binary);
  if (!probe.is_open()) {
    *why = std::strerror(errno);
    return FileCheck::kUnreadable;
  }
  return FileCheck::kOk;
}

bool CheckIniFile(const std::string& ini, std::string* error) {
  std::string why;
  switch (CheckReadableFile(ini, &why)) {
    case FileCheck::kOk:
      return true;
    case FileCheck::kMissing:
      *error = "INI file '" + ini + "' does not exist";
      return false;
    case FileCheck::kDirectory:
    case FileCheck::kNotRegular:
      *error = "INI file '" + ini + "' is not a regular file";
      return false;
    // kUnreadable leaves the switch to build the one message that carries the system's text.
    case FileCheck::kUnreadable:
      break;
  }
  *error = "cannot read INI file '" + ini + "': " + why;
  return false;
}

std::string DirectoryPrefix(const std::string& dir) {
  // "." and "" give "" so that names stay bare; for example "out" gives "out/", and "out/" is kept
  // as it is.
  if (dir == "." || dir.empty()) return "";
  return dir.back() == '/' ? dir : dir + "/";
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  // When no absolute form can be made, the path comes back unchanged; lexically_normal drops "."
  // and ".." segments without touching the disk.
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
  // If canonicalizing fails, relative stays empty and only the absolute form is considered.
  if (!ec) relative = target.lexically_relative(base).string();
  std::string best = absolute;
  // Only a strictly shorter relative form wins. For example, ini "/home/u/a/b.ini" from "/run"
  // gives "../home/u/a/b.ini" (17 characters), so the absolute form (15) is kept.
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
  std::error_code ec;
  const fs::file_status st = fs::status(dir, ec);
  if (st.type() == fs::file_type::not_found) {
    *error = std::string(what) + " '" + dir + "': " +
             std::make_error_code(std::errc::no_such_file_or_directory).message();
    return false;
  }
  if (ec) {
    *error = std::string(what) + " '" + dir + "': " + ec.message();
    return false;
  }
  if (!fs::is_directory(st)) {
    *error = std::string(what) + " '" + dir + "' is not a directory";
    return false;
  }
  return true;
}

TempDirectory::~TempDirectory() {
  // An empty path_ means Create never succeeded, so there is nothing to remove; removal errors are
  // ignored here.
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

bool TempDirectory::Create(const char* prefix, std::string* error) {
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec) {
    *error = "cannot find a directory for temporary files: " + ec.message();
    return false;
  }
  // create_directory answers false for a name that exists.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", random());
    const fs::path name = tmp / (std::string(prefix) + suffix);
    // False with no ec means the name is taken, so the loop tries a new random suffix; any ec ends
    // the attempt at once.
    if (fs::create_directory(name, ec)) {
      path_ = AbsolutePath(name.string());
      return true;
    }
    if (ec) {
      *error = "cannot create a temporary directory in '" + tmp.string() +
               "': " + ec.message();
      return false;
    }
  }
  *error = "cannot create a temporary directory in '" + tmp.string() +
           "': every name tried is taken";
  return false;
}

}  // namespace tool
}  // namespace vorize
