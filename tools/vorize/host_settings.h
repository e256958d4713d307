// The host's own settings for a layout: section [vorize] of the driver's INI
// file (the driver reads only [pbx]), read through the same profile reader,
// with the command line's options taking precedence over them.
#ifndef VORIZE_TOOLS_VORIZE_HOST_SETTINGS_H_
#define VORIZE_TOOLS_VORIZE_HOST_SETTINGS_H_

#include <optional>
#include <string>
#include <vector>

#include "vorize/pattern.h"

namespace CLI {
class App;
}

namespace vorize {
namespace tool {

constexpr char kHostSection[] = "vorize";

// One key of section [vorize].
struct HostKey {
  const char* name;
  const char* meaning;
};
const std::vector<HostKey>& HostKeys();

// What the command line said; an option not given stays unset.
struct LayoutOptions {
  std::string ini;
  std::optional<int> lines;
  std::optional<std::string> skip;
  std::optional<std::string> record_start;
  std::optional<std::string> controls;
};

// Adds --ini (required), --lines, --skip, --record-start and --controls.
void AddLayoutOptions(CLI::App* app, LayoutOptions* options);

// The settings in force: the command line's, else the INI file's, else the
// default. Patterns compiled.
struct HostSettings {
  int lines = 0;  // 0: the highest line the layout reads
  Pattern skip;
  Pattern record_start;
  bool strip_controls = true;
  // Where each came from, for check's listing: key, value, "command line",
  // "INI file" or "default".
  struct Shown {
    std::string key;
    std::string value;
    std::string source;
  };
  std::vector<Shown> shown;
};

// Fills *settings from `section` of `ini` (kHostSection for a column
// layout). On failure returns the exit status to end with (a bad
// value in the INI file, which *error names with its file and key; the
// options were checked while the command line was parsed); 0 on success.
int ResolveHostSettings(const LayoutOptions& options,
                        const std::string& ini_path, const char* section,
                        HostSettings* settings, std::string* error);

// The key names of section [vorize] of `ini` that the host does not read.
std::vector<std::string> UnknownHostKeys(const std::string& ini);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_HOST_SETTINGS_H_
