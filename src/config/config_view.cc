/*
 * Turns a loaded DriverConfig into things a user can read: one row per key in table order, an
 * explanation of the time mode that DeriveTimeMode picks, and the keys of section "pbx" that the
 * driver does not know, each with its nearest known name. SectionKeys lists the section's keys
 * through the platform, and UnknownKeys checks that list against DriverConfigKeys, ignoring letter
 * case. Nearness is an edit distance over letters folded to capitals.
 */
#include "config/config_view.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "platform/platform.h"

namespace vorize {
namespace {

// "NAME column N" for each set column, joined with ", "; empty when none is.
struct NamedColumn {
  const char* key;
  uint8_t column;
};
// For LENHH_POS 29, LENMM_POS 0 and LENSS_POS 35 it gives "LENHH_POS column 29, LENSS_POS column
// 35"; ExplainTimeMode tests the result for empty to know whether a group has any column set.
std::string SetColumns(std::initializer_list<NamedColumn> columns) {
  std::string out;
  for (const NamedColumn& c : columns) {
    if (c.column == 0) continue;
    if (!out.empty()) out += ", ";
    out += c.key;
    out += " column ";
    out += std::to_string(c.column);
  }
  return out;
}

char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

// Levenshtein distance, letter case ignored; two rows of the table.
size_t EditDistance(std::string_view a, std::string_view b) {
  // previous holds row i-1 and current row i; the swap after each row makes previous the latest,
  // so it holds the answer even when a is empty.
  std::vector<size_t> previous(b.size() + 1);
  std::vector<size_t> current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t substitute =
          previous[j - 1] + (FoldCase(a[i - 1]) == FoldCase(b[j - 1]) ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
    }
    previous.swap(current);
  }
  return previous[b.size()];
}

}  // namespace

std::vector<ConfigRow> DescribeConfig(const DriverConfig& config) {
  std::vector<ConfigRow> rows;
  rows.reserve(ConfigKeyCount());
  for (const ConfigKey* k = ConfigKeysBegin(); k != ConfigKeysEnd(); ++k) {
    ConfigRow row;
    row.key = k->name;
    row.kind = k->kind;
    row.line_of = k->line_of;
    // The key's own show fills the parts it sets; the rest of the row stays unset.
    k->show(config, &row);
    rows.push_back(std::move(row));
  }
  return rows;
}

TimeModeExplanation ExplainTimeMode(const DriverConfig& c) {
  const std::string duration = SetColumns({{"LENHH_POS", c.lenhh_column},
                                           {"LENMM_POS", c.lenmm_column},
                                           {"LENSS_POS", c.lenss_column}});
  const std::string start = SetColumns({{"TIMEHH_POS", c.timehh_column},
                                        {"TIMEMM_POS", c.timemm_column},
                                        {"TIMESS_POS", c.timess_column}});
  const std::string end = SetColumns({{"ENDHH_POS", c.endhh_column},
                                      {"ENDMM_POS", c.endmm_column},
                                      {"ENDSS_POS", c.endss_column}});
  TimeModeExplanation e;
  e.mode = DeriveTimeMode(c);
  switch (e.mode) {
    case kTimeModeStart:
      e.why = "start time and duration: TIMEHH_POS column " +
              std::to_string(c.timehh_column) + " with " + duration;
      break;
    case kTimeModeEnd:
      e.why =
          "end time and duration, start worked out: no start column is "
          "set; duration from " +
          duration + "; end from " + end;
      break;
    // Reasons are tried in order, so a set TIMEHH_POS without duration is reported before any
    // stray start column.
    default:
      if (c.timehh_column != 0) {
        e.why = "neither time nor duration: TIMEHH_POS column " +
                std::to_string(c.timehh_column) +
                " is set but no duration column (LENHH_POS, LENMM_POS, "
                "LENSS_POS)";
      } else if (!start.empty()) {
        e.why = "neither time nor duration: " + start +
                " without TIMEHH_POS; a start time needs TIMEHH_POS, and an "
                "end time needs every start column unset";
      } else if (duration.empty()) {
        e.why =
            "neither time nor duration: no duration column (LENHH_POS, "
            "LENMM_POS, LENSS_POS) is set";
      } else {
        e.why = "neither time nor duration: " + duration +
                " but neither TIMEHH_POS nor an end column (ENDHH_POS, "
                "ENDMM_POS, ENDSS_POS)";
      }
      break;
  }
  return e;
}

std::vector<std::string> SectionKeys(platform::Platform& os,
                                     const std::string& ini_file) {
  // Key names as the platform reports them, case unchanged; UnknownKeys compares them
  // case-insensitively.
  return os.GetProfileKeys(ini_file, "pbx");
}

std::vector<UnknownKey> UnknownKeys(
    const std::vector<std::string>& section_keys) {
  const std::vector<std::string>& known = DriverConfigKeys();
  std::vector<UnknownKey> unknown;
  for (const std::string& key : section_keys) {
    bool is_known = std::any_of(
        known.begin(), known.end(),
        [&](const std::string& k) { return EqualsIgnoringCase(k, key); });
    if (is_known) continue;
    UnknownKey entry;
    entry.key = key;
    // Starts at the largest size_t so the first candidate is always taken as nearest.
    entry.distance = static_cast<size_t>(-1);
    for (const std::string& candidate : known) {
      size_t distance = EditDistance(key, candidate);
      if (distance < entry.distance) {  // the earlier key wins a tie
        entry.distance = distance;
        entry.nearest = candidate;
      }
    }
    unknown.push_back(std::move(entry));
  }
  return unknown;
}

}  // namespace vorize
