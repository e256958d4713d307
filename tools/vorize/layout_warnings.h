// What in a layout will lose or misread calls, found before any call is
// run: each warning names the key, what the driver will do, and the fix.
// Shared by check (its warning list) and run (once, before it starts).
#ifndef VORIZE_TOOLS_VORIZE_LAYOUT_WARNINGS_H_
#define VORIZE_TOOLS_VORIZE_LAYOUT_WARNINGS_H_

#include <string>
#include <vector>

namespace vorize {
namespace tool {

struct LayoutWarning {
  std::string key;   // e.g. "STATUS_POS", or "[vorize] foo"
  std::string what;  // what the driver will do
  std::string fix;
};

// The raw records of a sample printout that the warnings may draw on.
using SampleRecords = std::vector<std::vector<std::string>>;

// The warnings for the layout in `ini_path` (as opened from the current
// directory; `ini_name` is how messages name it) with raw records of
// `record_lines` lines. With a sample, warnings that depend on the printout
// are given only where the sample shows the fault.
std::vector<LayoutWarning> CheckLayout(const std::string& ini_path,
                                       const std::string& ini_name,
                                       int record_lines,
                                       const SampleRecords* sample);

// "KEY: what; fix: fix".
std::string FormatWarning(const LayoutWarning& warning);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_LAYOUT_WARNINGS_H_
