/*
 * Loads a pattern layout from an INI file: numbered record patterns, an optional header pattern,
 * three notations and the direction codes come from [vorize.pattern], while [pbx] may hold only a
 * short list of driver options. LoadPatternLayout first rejects unknown keys, then compiles the
 * records in numeric order. Each pattern's group names are checked against PatternFieldNames and
 * for conflicting combinations, and then the union of all names is checked again. From that union
 * it derives timed_by_end, has_direction and has_year. PatternLayoutWarnings then looks at a
 * loaded layout for records that would hand the driver no date or time.
 */
#include "vorize/pattern_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <utility>

#include "config/config_keys.h"
#include "platform/platform.h"
#include "util/text.h"

namespace vorize {
namespace tool {
namespace {

constexpr char kDriverSection[] = "pbx";
// These defaults are used when the key is empty; for example the time default reads "13:05",
// "13:05:30" and "1:05PM".
constexpr char kDefaultDateFormat[] = "DD.MM.YY";
constexpr char kDefaultTimeFormat[] = "HH:MM[:SS][AP]";
constexpr char kDefaultDurationFormat[] = "H:MM:SS";

// Keys of [vorize.pattern] besides record1, record2, ...
const char* const kPatternKeys[] = {
    "header",   "date_format", "time_format",  "duration_format",
    "incoming", "outgoing",    "record_start", "lines",
    "skip",     "controls",
};

// The driver options a pattern layout may set besides the service codes:
// none of them is a position, decides the direction or places the extension.
const char* const kDriverOptions[] = {
    "COST_DIV", "DATE_END", "ACCOUNT_LZERO", "ACCOUNT_AZERO", "IN_CALLS",
};

// INI key names are compared without regard to letter case.
bool SameKey(const std::string& a, const char* b) {
  return UpperCaseAscii(a) == UpperCaseAscii(b);
}

template <size_t N>
bool Listed(const std::string& key, const char* const (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names),
                     [&](const char* name) { return SameKey(key, name); });
}

// The IS_..._CODE keys: which text of the service field means which service.
bool IsServiceCode(const std::string& key) {
  // Only text-valued keys known to the configuration count. Requiring more than 8 characters keeps
  // "IS_" and "_CODE" from overlapping: "IS_X_CODE" (9) passes, while "IS__CODE" (8) does not.
  const ConfigKey* k = FindConfigKey(key);
  if (k == nullptr || k->kind != ConfigKeyKind::kText) return false;
  const std::string_view name = k->name;
  return name.substr(0, 3) == "IS_" && name.size() > 8 &&
         name.substr(name.size() - 5) == "_CODE";
}

std::vector<std::string> SplitCodes(const std::string& text) {
  std::vector<std::string> codes;
  size_t start = 0;
  for (;;) {
    // For example "A | B||C" gives {"A", "B", "C"} and an empty text gives nothing. On the last
    // piece bar is npos, and substr clamps the oversized length.
    size_t bar = text.find('|', start);
    std::string code(Trim(std::string_view(text).substr(start, bar - start)));
    if (!code.empty()) codes.push_back(code);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return codes;
}

// record1, record2, ...: the number, or 0 for any other key.
int RecordNumber(const std::string& key) {
  // "record" on its own is not a record key; the prefix is compared without regard to case, so
  // "Record12" gives 12.
  if (key.size() <= 6 || !SameKey(key.substr(0, 6), "record")) return 0;
  int n = 0;
  for (size_t i = 6; i < key.size(); ++i) {
    // The test runs before each digit is added, so at most five digits are accepted and n cannot
    // overflow. "record0" gives 0 and is then rejected as an unknown key.
    if (!std::isdigit(static_cast<unsigned char>(key[i])) || n > 9999) return 0;
    n = n * 10 + (key[i] - '0');
  }
  return n;
}

std::string Value(const std::string& ini, const char* section,
                  const std::string& key) {
  // A missing key reads as "", the same as a key with an empty value.
  return platform::Current().GetProfileString(ini, section, key, "").value;
}

bool CompileRecord(const std::string& ini, const std::string& key,
                   const std::string& text, RecordPattern* out,
                   std::string* error) {
  out->key = key;
  std::string why;
  // Pattern::Compile accepts an empty text as a pattern that matches nothing, so blank record and
  // header patterns must be rejected here.
  if (Trim(text).empty()) {
    *error = ini + ": [vorize.pattern] " + key + " is empty";
    return false;
  }
  if (!out->pattern.Compile(text, &why)) {
    *error = ini + ": [vorize.pattern] " + key + ": " + why;
    return false;
  }
  out->fields = out->pattern.GroupNames();
  const auto& known = PatternFieldNames();
  for (const std::string& field : out->fields) {
    if (std::find(known.begin(), known.end(), field) == known.end()) {
      *error = ini + ": [vorize.pattern] " + key + ": unknown field name \"" +
               field + "\" (fields: ";
      for (size_t i = 0; i < known.size(); ++i) {
        *error += (i ? ", " : "") + known[i];
      }
      *error += ")";
      return false;
    }
  }
  auto has = [&](const char* name) {
    return std::find(out->fields.begin(), out->fields.end(), name) !=
           out->fields.end();
  };
  // These rules check one pattern; the start/end rule is checked again across all the patterns in
  // LoadPatternLayout.
  if (has("date") && (has("year") || has("month") || has("day"))) {
    *error = ini + ": [vorize.pattern] " + key +
             ": \"date\" together with \"year\", \"month\" or \"day\"; name "
             "either the whole date or its parts";
    return false;
  }
  if (has("start") && has("end")) {
    *error = ini + ": [vorize.pattern] " + key +
             ": \"start\" together with \"end\"; the call is timed by one of "
             "them and its duration";
    return false;
  }
  if (has("duration") && has("duration_seconds")) {
    *error = ini + ": [vorize.pattern] " + key +
             ": \"duration\" together with \"duration_seconds\"";
    return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string>& PatternFieldNames() {
  // The vector is allocated once and never freed, so the reference stays valid even while static
  // objects are being destroyed.
  static const auto* const kNames = new std::vector<std::string>{
      "date",        "year",      "month",   "day",        "start",
      "end",         "duration",  "duration_seconds",      "extension",
      "number",      "trunk_group", "trunk", "account",    "cost",
      "pulses",      "direction", "status",  "out_status", "overflow",
      "private",     "service",   "billed_to",
  };
  return *kNames;
}

bool IsPatternLayout(const std::string& ini) {
  // Any key at all in the pattern section makes the file a pattern layout.
  return !platform::Current().GetProfileKeys(ini, kPatternSection).empty();
}

bool LoadPatternLayout(const std::string& ini, PatternLayout* layout,
                       std::string* error) {
  *layout = PatternLayout();
  layout->ini = ini;
  platform::Platform& os = platform::Current();
  std::vector<std::pair<int, std::string>> numbered;
  // Every key is classified before anything is compiled, so an unknown key is reported ahead of
  // any pattern error.
  for (const std::string& key : os.GetProfileKeys(ini, kPatternSection)) {
    if (int n = RecordNumber(key)) {
      numbered.emplace_back(n, key);
      continue;
    }
    if (!Listed(key, kPatternKeys)) {
      *error = ini + ": [vorize.pattern] has an unknown key \"" + key +
               "\" (keys: record1, record2, ..., header, date_format, "
               "time_format, duration_format, incoming, outgoing, "
               "record_start, lines, skip, controls)";
      return false;
    }
  }
  if (numbered.empty()) {
    *error = ini + ": [vorize.pattern] names no record pattern (record1 = ...)";
    return false;
  }
  // Sorting by number puts record2 before record10 whatever their order in the file.
  std::sort(numbered.begin(), numbered.end());
  for (const auto& [n, key] : numbered) {
    RecordPattern record;
    if (!CompileRecord(ini, key, Value(ini, kPatternSection, key), &record,
                       error)) {
      return false;
    }
    layout->records.push_back(std::move(record));
  }

  std::string header = Value(ini, kPatternSection, "header");
  if (!Trim(header).empty()) {
    RecordPattern compiled;
    if (!CompileRecord(ini, "header", header, &compiled, error)) return false;
    layout->header = std::move(compiled);
  }

  auto notation = [&](const char* key, const char* fallback,
                      Notation::Kind kind, Notation* out) {
    std::string text = Value(ini, kPatternSection, key);
    // Only an empty value falls back to the default; a value made only of blanks is passed to the
    // notation as it is.
    if (text.empty()) text = fallback;
    std::string why;
    if (!out->Compile(text, kind, &why)) {
      *error = ini + ": [vorize.pattern] " + key + ": " + why;
      return false;
    }
    return true;
  };
  if (!notation("date_format", kDefaultDateFormat, Notation::Kind::kDate,
                &layout->date_format) ||
      !notation("time_format", kDefaultTimeFormat, Notation::Kind::kTime,
                &layout->time_format) ||
      !notation("duration_format", kDefaultDurationFormat,
                Notation::Kind::kDuration, &layout->duration_format)) {
    return false;
  }
  layout->incoming = SplitCodes(Value(ini, kPatternSection, "incoming"));
  layout->outgoing = SplitCodes(Value(ini, kPatternSection, "outgoing"));

  // What the patterns name, over the records and the header together.
  std::vector<std::string> used;
  auto collect = [&](const RecordPattern& p) {
    used.insert(used.end(), p.fields.begin(), p.fields.end());
  };
  for (const RecordPattern& r : layout->records) collect(r);
  if (layout->header) collect(*layout->header);
  std::sort(used.begin(), used.end());
  // The union is sorted and made unique so that uses can binary_search it.
  used.erase(std::unique(used.begin(), used.end()), used.end());
  layout->used_fields = used;
  auto uses = [&](const char* name) {
    return std::binary_search(used.begin(), used.end(), std::string(name));
  };
  // This catches a mix that the per-pattern check cannot see, such as record1 naming start while
  // the header names end.
  if (uses("start") && uses("end")) {
    *error = ini + ": [vorize.pattern] some patterns name \"start\" and "
             "others \"end\"; a layout times all its calls one way";
    return false;
  }
  layout->timed_by_end = uses("end");
  layout->has_direction = uses("direction");
  // A year exists either as its own group or inside "date" when the date notation has a Y token.
  layout->has_year =
      uses("year") ||
      (uses("date") && layout->date_format.has('Y'));
  if (layout->has_direction && layout->incoming.empty() &&
      layout->outgoing.empty()) {
    *error = ini + ": [vorize.pattern] the patterns capture \"direction\" but "
             "neither \"incoming\" nor \"outgoing\" lists its codes";
    return false;
  }

  // A [vorize] section is refused outright instead of being ignored, so its settings are not
  // silently lost.
  if (!os.GetProfileKeys(ini, "vorize").empty()) {
    *error = ini + ": a pattern layout takes its settings from section "
             "[vorize.pattern]; move the keys of section [vorize] there";
    return false;
  }
  for (const std::string& key : os.GetProfileKeys(ini, kDriverSection)) {
    if (!IsServiceCode(key) && !Listed(key, kDriverOptions)) {
      *error = ini + ": [pbx] " + key +
               " cannot be set in a pattern layout: the patterns place every "
               "field (allowed: COST_DIV, DATE_END, ACCOUNT_LZERO, "
               "ACCOUNT_AZERO, IN_CALLS and the IS_*_CODE service codes)";
      return false;
    }
    // The option name is stored in upper case, but its value is read under the key as spelled in
    // the file.
    layout->driver_options.emplace_back(UpperCaseAscii(key),
                                        Value(ini, kDriverSection, key));
  }
  return true;
}

std::vector<LayoutWarning> PatternLayoutWarnings(const PatternLayout& layout) {
  std::vector<LayoutWarning> warnings;
  const char* time_field = layout.timed_by_end ? "end" : "start";
  for (const RecordPattern& r : layout.records) {
    // Header fields count for every record, since a header can carry the date or the time for the
    // records after it.
    std::vector<std::string> given = r.fields;
    if (layout.header) {
      given.insert(given.end(), layout.header->fields.begin(),
                   layout.header->fields.end());
    }
    auto gives = [&given](const char* name) {
      return std::find(given.begin(), given.end(), name) != given.end();
    };
    const std::string key = std::string("[vorize.pattern] ") + r.key;
    // Without a whole date, both month and day are needed; the year is not required here.
    if (!gives("date") && !(gives("month") && gives("day"))) {
      warnings.push_back(
          {key,
           "captures no date (date, or month and day) and no header carries "
           "one: the driver refuses every record it matches with error 20",
           "capture the date in " + r.key + ", or carry it from a header"});
    }
    if (!gives(time_field)) {
      warnings.push_back(
          {key,
           std::string("captures no ") + time_field +
               ": the driver reads the time of every call it matches as "
               "00:00:00",
           std::string("capture ") + time_field + " in " + r.key});
    }
  }
  return warnings;
}

}  // namespace tool
}  // namespace vorize
