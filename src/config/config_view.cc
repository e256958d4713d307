#include "config/config_view.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "platform/platform.h"

namespace vorize {
namespace {

using Kind = ConfigKeyKind;

void Pos(const FieldPos& field, ConfigRow* row) {
  row->line = field.line;
  row->column = field.column;
}
void LineColumn(uint8_t line, uint8_t column, ConfigRow* row) {
  row->line = line;
  row->column = column;
}
void Column(uint8_t column, ConfigRow* row) { row->column = column; }
void Length(uint8_t length, ConfigRow* row) { row->length = length; }
void Flag(bool flag, ConfigRow* row) { row->value = flag ? "Y" : "N"; }
void Text(const FixedText<10>& text, ConfigRow* row) {
  row->value = std::string(text.view());
}

// How each key shows in the view, in the order the keys are read.
struct RowSpec {
  const char* key;
  Kind kind;
  const char* line_of;  // column-only keys: whose line the field uses
  void (*fill)(const DriverConfig& c, ConfigRow* row);
};

using C = const DriverConfig&;
using R = ConfigRow*;

const RowSpec kRows[] = {
    {"CLASIC_FORMAT", Kind::kFlag, "",
     [](C c, R r) { Flag(c.clasic_format, r); }},
    {"I3_FORMAT", Kind::kFlag, "", [](C c, R r) { Flag(c.i3_format, r); }},
    {"TG_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.tg, r); }},
    {"TG_LEN", Kind::kLength, "", [](C c, R r) { Length(c.tg.length, r); }},
    {"TRUNK_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.trunk, r); }},
    {"TRUNK_LEN", Kind::kLength, "",
     [](C c, R r) { Length(c.trunk.length, r); }},
    {"ORG_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.org, r); }},
    {"ORG_LEN", Kind::kLength, "", [](C c, R r) { Length(c.org.length, r); }},
    {"TER_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.ter, r); }},
    {"TER_LEN", Kind::kLength, "", [](C c, R r) { Length(c.ter.length, r); }},
    {"ACCOUNT_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.account, r); }},
    {"ACCOUNT_LEN", Kind::kLengthAsPosition, "",
     [](C c, R r) { Length(c.account.length, r); }},
    {"ACCOUNT_LZERO", Kind::kFlag, "",
     [](C c, R r) { Flag(c.account_lzero, r); }},
    {"ACCOUNT_AZERO", Kind::kFlag, "",
     [](C c, R r) { Flag(c.account_azero, r); }},
    {"COST_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.cost, r); }},
    {"COST_LEN", Kind::kLengthAsPosition, "",
     [](C c, R r) { Length(c.cost.length, r); }},
    {"COST_DIV", Kind::kDivisor, "",
     [](C c, R r) { r->value = std::to_string(c.cost_div); }},
    {"PULSES_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.pulses, r); }},
    {"PULSES_LEN", Kind::kLength, "",
     [](C c, R r) { Length(c.pulses.length, r); }},
    {"LENHH_POS", Kind::kPosition, "",
     [](C c, R r) { LineColumn(c.duration_line, c.lenhh_column, r); }},
    {"LENMM_POS", Kind::kColumn, "LENHH_POS",
     [](C c, R r) { Column(c.lenmm_column, r); }},
    {"LENMM_LEN", Kind::kLength, "",
     [](C c, R r) { Length(c.lenmm_length, r); }},
    {"LENSS_POS", Kind::kColumn, "LENHH_POS",
     [](C c, R r) { Column(c.lenss_column, r); }},
    {"LENSS_LEN", Kind::kLength, "",
     [](C c, R r) { Length(c.lenss_length, r); }},
    {"PRV_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.prv, r); }},
    {"OVER_FLOW_POS", Kind::kPosition, "",
     [](C c, R r) { Pos(c.over_flow, r); }},
    {"OUT_STATUS_POS", Kind::kPosition, "",
     [](C c, R r) { Pos(c.out_status, r); }},
    {"STATUS_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.status, r); }},
    {"YEAR_POS", Kind::kColumn, "MONTH_POS",
     [](C c, R r) { Column(c.year_column, r); }},
    {"MONTH_POS", Kind::kPosition, "",
     [](C c, R r) { LineColumn(c.date_line, c.month_column, r); }},
    {"DAY_POS", Kind::kColumn, "MONTH_POS",
     [](C c, R r) { Column(c.day_column, r); }},
    {"DATE_END", Kind::kFlag, "", [](C c, R r) { Flag(c.date_end, r); }},
    {"TIMEHH_POS", Kind::kPosition, "",
     [](C c, R r) { LineColumn(c.start_line, c.timehh_column, r); }},
    {"TIMEMM_POS", Kind::kColumn, "TIMEHH_POS",
     [](C c, R r) { Column(c.timemm_column, r); }},
    {"TIMESS_POS", Kind::kColumn, "TIMEHH_POS",
     [](C c, R r) { Column(c.timess_column, r); }},
    {"AMPM_POS", Kind::kColumn, "TIMEHH_POS",
     [](C c, R r) { Column(c.ampm_column, r); }},
    {"ENDHH_POS", Kind::kPosition, "",
     [](C c, R r) { LineColumn(c.end_line, c.endhh_column, r); }},
    {"ENDMM_POS", Kind::kColumn, "ENDHH_POS",
     [](C c, R r) { Column(c.endmm_column, r); }},
    {"ENDSS_POS", Kind::kColumn, "ENDHH_POS",
     [](C c, R r) { Column(c.endss_column, r); }},
    {"ISDN_TYPE_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.isdn, r); }},
    {"ISDN_TYPE_LEN", Kind::kLength, "",
     [](C c, R r) { Length(c.isdn.length, r); }},
    {"TRACE_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.trace, r); }},
    {"TRACE_LEN", Kind::kLength, "",
     [](C c, R r) { Length(c.trace.length, r); }},
    {"IN_CALLS", Kind::kFlag, "", [](C c, R r) { Flag(c.in_calls, r); }},
    {"IN_CHK_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.in_chk, r); }},
    {"IN_CHK_STR", Kind::kText, "", [](C c, R r) { Text(c.in_chk_str, r); }},
    {"ORIG_EXT_POS", Kind::kPosition, "", [](C c, R r) { Pos(c.orig_ext, r); }},
    {"ORIG_EXT_LEN", Kind::kLength, "",
     [](C c, R r) { Length(c.orig_ext.length, r); }},
    {"IS_NULL_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[0], r); }},
    {"IS_FACILITIES_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[1], r); }},
    {"IS_TELEPHONY_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[2], r); }},
    {"IS_FAX_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[3], r); }},
    {"IS_VIDEOTEX_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[4], r); }},
    {"IS_DATA_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[5], r); }},
    {"IS_X21_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[6], r); }},
    {"IS_TELEMATIC_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[7], r); }},
    {"IS_BTX_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[8], r); }},
    {"IS_BILDVEBERT_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[9], r); }},
    {"IS_TELEFAX_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[10], r); }},
    {"IS_TELEX_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[11], r); }},
    {"IS_ENDE_CODE", Kind::kText, "",
     [](C c, R r) { Text(c.service_codes[12], r); }},
};

// "NAME column N" for each set column, joined with ", "; empty when none is.
struct NamedColumn {
  const char* key;
  uint8_t column;
};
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

const char* ConfigKeyKindName(ConfigKeyKind kind) {
  switch (kind) {
    case Kind::kFlag:
      return "flag";
    case Kind::kPosition:
      return "position";
    case Kind::kColumn:
      return "column";
    case Kind::kLength:
      return "length";
    case Kind::kLengthAsPosition:
      return "length (position)";
    case Kind::kDivisor:
      return "divisor";
    case Kind::kText:
      return "text";
  }
  return "?";
}

std::vector<ConfigRow> DescribeConfig(const DriverConfig& config) {
  std::vector<ConfigRow> rows;
  rows.reserve(std::size(kRows));
  for (const RowSpec& spec : kRows) {
    ConfigRow row;
    row.key = spec.key;
    row.kind = spec.kind;
    row.line_of = spec.line_of;
    spec.fill(config, &row);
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

std::vector<std::string> SectionKeys(const std::string& ini_file) {
  return platform::Current().GetProfileKeys(ini_file, "pbx");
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
