/*
 * Builds a DriverConfig by running each key's own loader, in table order, over a fresh record. It
 * then corrects values that depend on more than one key and derives the time mode from the
 * columns. DriverConfigKeys walks the same key table, so its names come in the same order the keys
 * are loaded.
 */
#include "config/driver_config.h"

#include "config/config_keys.h"

namespace vorize {
namespace {

constexpr uint8_t kMaxAccountLength = 12;
constexpr uint8_t kDefaultMinuteSecondLength = 2;

}  // namespace

int32_t DeriveTimeMode(const DriverConfig& c) {
  bool duration =
      c.lenhh_column != 0 || c.lenmm_column != 0 || c.lenss_column != 0;
  bool any_start =
      c.timehh_column != 0 || c.timemm_column != 0 || c.timess_column != 0;
  bool end = c.endhh_column != 0 || c.endmm_column != 0 || c.endss_column != 0;
  // The start mode is checked first, so it wins even when end columns are set: TIMEHH 5, LENMM 10
  // and ENDHH 20 give kTimeModeStart.
  if (c.timehh_column != 0 && duration) return kTimeModeStart;
  // Any start column, even TIMEMM alone with no TIMEHH, rules out the end mode and so gives
  // kTimeModeNone.
  if (!any_start && duration && end) return kTimeModeEnd;
  return kTimeModeNone;
}

void LoadDriverConfig(platform::Platform& os, const std::string& ini_file,
                      DriverConfig* config) {
  // Filled from scratch so that a second load replaces every field.
  const ConfigSource source{os, ini_file};
  DriverConfig c;
  for (const ConfigKey* k = ConfigKeysBegin(); k != ConfigKeysEnd(); ++k) {
    k->load(source, k->name, &c);
  }
  // What depends on more than one key.
  if (c.account.length > kMaxAccountLength) {
    c.account.length = kMaxAccountLength;
  }
  if (c.cost_div == 0) c.cost_div = 1;  // a divisor, never 0
  if (c.lenmm_length == 0 && c.lenmm_column != 0) {
    c.lenmm_length = kDefaultMinuteSecondLength;
  }
  if (c.lenss_length == 0 && c.lenss_column != 0) {
    c.lenss_length = kDefaultMinuteSecondLength;
  }
  c.time_mode = DeriveTimeMode(c);
  *config = c;
}

const std::vector<std::string>& DriverConfigKeys() {
  // The list is built once on the heap and never freed, so the returned reference stays valid
  // until the process ends.
  static const auto* const kKeys = [] {
    auto* keys = new std::vector<std::string>;
    for (const ConfigKey* k = ConfigKeysBegin(); k != ConfigKeysEnd(); ++k)
      keys->emplace_back(k->name);
    return keys;
  }();
  return *kKeys;
}

}  // namespace vorize
