// Paths as the driver sees them: it reads at most 80 characters of a text
// argument, and it opens the conversion table by its bare name in the
// current directory.
#ifndef VORIZE_TOOLS_VORIZE_PATHS_H_
#define VORIZE_TOOLS_VORIZE_PATHS_H_

#include <string>

namespace vorize {
namespace tool {

// The most characters of a text argument that the driver reads.
constexpr size_t kDriverPathLimit = 80;

// What a file the command reads turned out to be. For kMissing and
// kUnreadable, *why is the system's text.
enum class FileCheck { kOk, kMissing, kDirectory, kNotRegular, kUnreadable };
FileCheck CheckReadableFile(const std::string& path, std::string* why);

// Checks that `ini` names an existing, readable regular file; otherwise
// *error says what is wrong with it.
bool CheckIniFile(const std::string& ini, std::string* error);

// A name for the INI file `ini` (relative to the current directory) that
// works from directory `from` and fits in 80 characters: the shorter of its
// path relative to `from` and its absolute path. False with *error when
// neither fits.
bool DriverIniPath(const std::string& ini, const std::string& from,
                   std::string* out, std::string* error);

// Checks that `dir` is an existing directory.
bool CheckDirectory(const std::string& dir, const char* what,
                    std::string* error);

// `dir` as the start of the names of the files in it: empty for ".",
// otherwise ending in "/".
std::string DirectoryPrefix(const std::string& dir);

// The absolute, lexically normal form of `path`.
std::string AbsolutePath(const std::string& path);

// A fresh directory among the system's temporary files, removed with all it
// holds when this goes.
class TempDirectory {
 public:
  TempDirectory() = default;
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory();

  // Creates "<prefix><8 hex digits>" under a name nobody has taken. False
  // with *error set when no directory could be made.
  bool Create(const char* prefix, std::string* error);
  // Absolute; empty before Create.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_PATHS_H_
