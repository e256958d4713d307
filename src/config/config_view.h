// A readable account of a loaded driver configuration for the vorize tool:
// what every key gave, why the time mode came out as it did, and which keys
// of an INI file the driver never reads.
#ifndef VORIZE_CONFIG_CONFIG_VIEW_H_
#define VORIZE_CONFIG_CONFIG_VIEW_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "config/driver_config.h"
#include "platform/platform.h"

namespace vorize {

// One row per key, in the order the keys are read.
std::vector<ConfigRow> DescribeConfig(const DriverConfig& config);

struct TimeModeExplanation {
  int32_t mode = kTimeModeNone;
  std::string why;  // one sentence naming the columns that decided it
};

TimeModeExplanation ExplainTimeMode(const DriverConfig& config);

// The key names of section "pbx" of `ini_file`, read through `os`, in file
// order (the first of each name only); empty when the file or the section is
// missing.
std::vector<std::string> SectionKeys(platform::Platform& os,
                                     const std::string& ini_file);

struct UnknownKey {
  std::string key;
  std::string nearest;  // the driver's key closest in spelling
  size_t distance = 0;  // edits from `key` to `nearest`, letter case ignored
};

// The keys of `section_keys` that the driver does not read (names compare
// without regard to letter case, as the reader does), each with the nearest
// real key for a "did you mean".
std::vector<UnknownKey> UnknownKeys(
    const std::vector<std::string>& section_keys);

}  // namespace vorize

#endif  // VORIZE_CONFIG_CONFIG_VIEW_H_
