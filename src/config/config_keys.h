// The 61 keys of section "pbx": one table that says, for each key, how the
// driver reads it, how the tool lists it, and what it means to a user. The
// configuration loader, the listing, the layout warnings and the key
// reference all come from it.
#ifndef VORIZE_CONFIG_CONFIG_KEYS_H_
#define VORIZE_CONFIG_CONFIG_KEYS_H_

#include <cstddef>
#include <optional>
#include <string>

#include "config/driver_config.h"
#include "platform/platform.h"

namespace vorize {

enum class ConfigKeyKind {
  kFlag,              // Y or N
  kPosition,          // column;line
  kColumn,            // column only; the line is another key's
  kLength,            // a number of characters
  kLengthAsPosition,  // a length read like a position: "8;2" gives 8
  kDivisor,           // COST_DIV
  kText,              // a code text of at most 10 characters
};

// "flag", "position", "column", "length", "length (position)", "divisor",
// "text".
const char* ConfigKeyKindName(ConfigKeyKind kind);

// What one key put into a loaded configuration. Only the parts that the key
// sets are present.
struct ConfigRow {
  std::string key;
  ConfigKeyKind kind = ConfigKeyKind::kFlag;
  std::optional<int> line;
  std::optional<int> column;
  std::optional<int> length;
  // Flags: "Y" or "N"; texts: the text; the divisor: its number.
  std::optional<std::string> value;
  // For a column-only key, the key whose line the field uses.
  std::string line_of;
};

// Where a configuration is read from: section "pbx" of `file`, through `os`.
struct ConfigSource {
  platform::Platform& os;
  const std::string& file;
};

struct ConfigKey {
  const char* name;
  ConfigKeyKind kind;
  const char* line_of;  // column-only keys: whose line the field uses
  const char* unit;
  const char* default_text;
  const char* example;
  const char* meaning;
  // Reads the key from `source` into `config`, exactly as the driver does;
  // what depends on several keys is settled after all are read.
  void (*load)(const ConfigSource& source, const char* key,
               DriverConfig* config);
  // What the key put into `config`.
  void (*show)(const DriverConfig& config, ConfigRow* row);
};

// The keys in the order the driver reads them.
const ConfigKey* ConfigKeysBegin();
const ConfigKey* ConfigKeysEnd();
size_t ConfigKeyCount();

// The key of that name (letter case ignored), or null.
const ConfigKey* FindConfigKey(const std::string& name);

// The flags of a delivered call whose names say little by themselves, each
// explained by the rules that set it.
struct FlagNote {
  const char* name;
  const char* meaning;
};
const FlagNote* FlagNotesBegin();
const FlagNote* FlagNotesEnd();

}  // namespace vorize

#endif  // VORIZE_CONFIG_CONFIG_KEYS_H_
