#include "vorize/canonical_line.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "util/text.h"
#include "vorize/text_table.h"

namespace vorize {
namespace tool {
namespace {

// Column numbers of the canonical line, version 1. Frozen.
namespace col {
constexpr int kDirection = 1;
constexpr int kStatus = 3;
constexpr int kOutStatus = 5;
constexpr int kOverflow = 7;
constexpr int kPrivate = 9;
constexpr int kYear = 11;  // YY.MM.DD
constexpr int kMonth = 14;
constexpr int kDay = 17;
constexpr int kHours = 20;  // HH:MM:SS, start or end
constexpr int kMinutes = 23;
constexpr int kSeconds = 26;
constexpr int kDuration = 29;  // whole seconds, right-aligned
constexpr int kDurationWidth = 7;
constexpr int kTrunkGroup = 37;
constexpr int kTrunk = 44;
constexpr int kOrg = 51;
constexpr int kPartyWidth = 24;
constexpr int kTer = 76;
constexpr int kAccount = 101;
constexpr int kCost = 114;
constexpr int kPulses = 127;
constexpr int kService = 136;
constexpr int kBilledTo = 147;
constexpr int kLineWidth = 154;
}  // namespace col

// The fields the line carries as printed (trimmed, cut to their width), with
// the driver keys that read them.
struct TextColumn {
  const char* field;
  const char* meaning;
  const char* position_key;
  const char* length_key;
  int column;
  int width;
  // An amount (cost, pulses) the driver refuses the call for when it cannot
  // read it: one too long for its column loses its leading zeros, and is
  // refused rather than cut when that is not enough.
  bool amount = false;
};
// Read whatever the patterns capture: the trunk group and trunk key the
// held calls.
constexpr TextColumn kAlwaysRead[] = {
    {"trunk_group", "trunk group", "TG_POS", "TG_LEN", col::kTrunkGroup, 6},
    {"trunk", "trunk", "TRUNK_POS", "TRUNK_LEN", col::kTrunk, 6},
};
// Read only when some pattern captures the field.
constexpr TextColumn kReadWhenCaptured[] = {
    {"account", "account code", "ACCOUNT_POS", "ACCOUNT_LEN", col::kAccount,
     12},
    {"cost", "cost as printed", "COST_POS", "COST_LEN", col::kCost, 12, true},
    {"pulses", "pulses as printed", "PULSES_POS", "PULSES_LEN", col::kPulses,
     8, true},
    {"service", "ISDN service text", "ISDN_TYPE_POS", "ISDN_TYPE_LEN",
     col::kService, 10},
    {"billed_to", "the extension the call is billed to", "ORIG_EXT_POS",
     "ORIG_EXT_LEN", col::kBilledTo, 8},
};

// What the run directory's marker says before the version number.
constexpr char kMarkerText[] = "canonical line version ";

// Writes `text` into `line` at `column`, cut to `width`.
void Put(std::string* line, int column, int width, std::string_view text) {
  if (text.size() > static_cast<size_t>(width)) {
    text = text.substr(0, static_cast<size_t>(width));
  }
  line->replace(static_cast<size_t>(column - 1), text.size(), text);
}

std::string TwoDigits(long value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02ld", value);
  return buf;
}

// The fields of one record. A field that runs over the end of a line of a
// multi-line record reads as its lines joined by a blank: the canonical line
// is one line.
class FieldSet {
 public:
  FieldSet(const std::vector<NamedGroup>& captured,
           const CarriedFields& carried) {
    for (const auto& [name, text] : carried) values_[name] = text;
    for (const NamedGroup& g : captured) values_[g.name] = g.text;
    for (auto& [name, text] : values_) {
      std::replace(text.begin(), text.end(), '\n', ' ');
    }
  }
  const std::string* Get(const char* name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
  }
  std::string Trim(const char* name) const {
    const std::string* v = Get(name);
    return v == nullptr ? std::string() : std::string(vorize::Trim(*v));
  }

 private:
  std::map<std::string, std::string> values_;
};

// A date, time or duration that cannot be converted goes into its columns as
// captured behind this mark, which stands where the driver starts reading the
// field: the driver then refuses the call with the field's own error code,
// however the captured text would line up with the columns. (Cut to the
// columns as it is, "15.03.2024" would read as the date 15.03.20.)
constexpr char kUnreadableMark = '?';

void PutUnreadable(std::string* line, int column, int width,
                   std::string_view captured) {
  Put(line, column, width, std::string(1, kUnreadableMark) + std::string(captured));
}

// Why a value went in marked: it does not fit the notation of `format_key`.
std::string DoesNotFit(const char* field, std::string_view text,
                       const char* format_key, const Notation& format) {
  return std::string(field) + " " + Quoted(text) + " does not fit " +
         format_key + " " + Quoted(format.text());
}

// A year of two or four digits, a month or a day of one or two: the value,
// or -1 when the text is something else.
int DatePart(std::string_view text, bool year) {
  const bool size_ok = year ? text.size() == 2 || text.size() == 4
                            : text.size() == 1 || text.size() == 2;
  int32_t value = 0;
  return size_ok && ParseShortDecimal(text, &value) ? value : -1;
}

// The date columns: from `date` by the notation, or from year, month and
// day. A value that cannot be read goes in marked, so the driver refuses the
// record with its date error. A blank value leaves its columns blank, as a
// blank printed field would.
void PutDate(const PatternLayout& layout, const FieldSet& fields,
             std::string* line, std::vector<std::string>* unfit) {
  line->replace(col::kYear + 1, 1, ".");
  line->replace(col::kMonth + 1, 1, ".");
  if (const std::string* date = fields.Get("date")) {
    const std::string_view text = vorize::Trim(*date);
    if (text.empty()) return;
    Notation::Parts parts;
    if (!layout.date_format.Read(text, &parts)) {
      // The driver reads the year only when the layout prints one.
      const int from = layout.has_year ? col::kYear : col::kMonth;
      PutUnreadable(line, from, col::kDay + 2 - from, text);
      unfit->push_back(
          DoesNotFit("date", text, "date_format", layout.date_format));
      return;
    }
    if (parts.year >= 0) Put(line, col::kYear, 2, TwoDigits(parts.year % 100));
    if (parts.month >= 0) Put(line, col::kMonth, 2, TwoDigits(parts.month));
    if (parts.day >= 0) Put(line, col::kDay, 2, TwoDigits(parts.day));
    return;
  }
  const struct {
    const char* field;
    int column;
  } parts[] = {{"year", col::kYear}, {"month", col::kMonth}, {"day", col::kDay}};
  for (const auto& p : parts) {
    const std::string text = fields.Trim(p.field);
    if (text.empty()) continue;
    const bool year = p.column == col::kYear;
    const int value = DatePart(text, year);
    if (value < 0) {
      PutUnreadable(line, p.column, 2, text);
      unfit->push_back(std::string(p.field) + " " + Quoted(text) +
                       (year ? " is no number of two or four digits"
                             : " is no number of one or two digits"));
    } else {
      Put(line, p.column, 2, TwoDigits(value % 100));
    }
  }
}

// HH:MM:SS of a start or end time, on the 24-hour clock. Hours the driver
// will not take (25, say) go in as they are, and it refuses them.
void PutTime(const PatternLayout& layout, const char* field,
             const FieldSet& fields, std::string* line,
             std::vector<std::string>* unfit) {
  const std::string* captured = fields.Get(field);
  if (captured == nullptr) return;
  const std::string_view text = vorize::Trim(*captured);
  if (text.empty()) return;
  Notation::Parts parts;
  if (!layout.time_format.Read(text, &parts) || parts.hours > 99) {
    PutUnreadable(line, col::kHours, 8, text);
    unfit->push_back(DoesNotFit(field, text, "time_format", layout.time_format));
    return;
  }
  long hours = parts.hours;
  if (parts.ampm == 'P' && hours < 12) hours += 12;
  // As the driver reads a marker: AM takes 12 hours off 12 to 23, so 12 AM
  // is midnight; 24 and above stay for the driver to refuse.
  if (parts.ampm == 'A' && hours >= 12 && hours < 24) hours -= 12;
  Put(line, col::kHours, 8,
      TwoDigits(hours) + ":" + TwoDigits(std::max(parts.minutes, 0)) + ":" +
          TwoDigits(std::max(parts.seconds, 0)));
}

// Whole seconds, right-aligned. A duration too long for the column (ten
// million seconds and more) is refused rather than cut to a shorter one.
void PutDuration(const PatternLayout& layout, const FieldSet& fields,
                 std::string* line, std::vector<std::string>* unfit) {
  std::string text;
  if (const std::string* seconds = fields.Get("duration_seconds")) {
    text = std::string(Trim(*seconds));
  } else if (const std::string* duration = fields.Get("duration")) {
    text = std::string(Trim(*duration));
    if (text.empty()) return;
    Notation::Parts parts;
    if (!layout.duration_format.Read(text, &parts)) {
      PutUnreadable(line, col::kDuration, col::kDurationWidth, text);
      unfit->push_back(DoesNotFit("duration", text, "duration_format",
                                  layout.duration_format));
      return;
    }
    const int64_t total = int64_t{std::max(parts.hours, 0L)} * 3600 +
                          int64_t{std::max(parts.minutes, 0)} * 60 +
                          std::max(parts.seconds, 0);
    text = std::to_string(total);
  } else {
    return;
  }
  if (text.size() > static_cast<size_t>(col::kDurationWidth)) {
    PutUnreadable(line, col::kDuration, col::kDurationWidth, text);
    unfit->push_back("a duration of " + text +
                     " seconds does not fit the canonical line's " +
                     std::to_string(col::kDurationWidth) + " digits");
    return;
  }
  Put(line, col::kDuration + col::kDurationWidth - static_cast<int>(text.size()),
      col::kDurationWidth, text);
}

// An amount for a column of `width`: as printed when it fits, else without
// the leading zeros that make it too long (a sign stays). Empty when it
// still does not fit.
std::string FitAmount(std::string text, size_t width) {
  if (text.size() <= width) return text;
  const size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
  size_t zeros = 0;
  while (text.size() - zeros > width && digits + zeros + 1 < text.size() &&
         text[digits + zeros] == '0' &&
         std::isdigit(static_cast<unsigned char>(text[digits + zeros + 1]))) {
    ++zeros;
  }
  text.erase(digits, zeros);
  return text.size() <= width ? text : std::string();
}

// The dialled or calling number without blanks: the driver's digits end at
// the first blank after a digit.
std::string Number(const FieldSet& fields) {
  std::string number = fields.Trim("number");
  number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
  return number;
}

// A one-character marker column: "1" when the field captured any text
// other than "0", else "0".
std::string Marker(const FieldSet& fields, const char* name) {
  std::string text = fields.Trim(name);
  return text.empty() || text == "0" ? "0" : "1";
}

}  // namespace

const std::vector<CanonicalColumn>& CanonicalColumns() {
  static const auto* const kColumns = [] {
    auto* columns = new std::vector<CanonicalColumn>{
        {"direction", "\"I\" incoming, \"O\" outgoing", col::kDirection, 1},
        {"status", "status character", col::kStatus, 1},
        {"out_status", "out-status character", col::kOutStatus, 1},
        {"overflow", "\"1\" the call goes on in a later record, else \"0\"",
         col::kOverflow, 1},
        {"private", "\"1\" private call, else \"0\"", col::kPrivate, 1},
        {"date", "YY.MM.DD", col::kYear, 8},
        {"start", "HH:MM:SS, 24-hour clock (the end time with `end`)",
         col::kHours, 8},
        {"duration", "whole seconds, right-aligned", col::kDuration,
         col::kDurationWidth},
    };
    auto add = [columns](const TextColumn& c) {
      columns->push_back({c.field, c.meaning, c.column, c.width});
    };
    for (const TextColumn& c : kAlwaysRead) add(c);
    columns->push_back(
        {"", "outgoing: the extension; incoming: the caller's number",
         col::kOrg, col::kPartyWidth});
    columns->push_back(
        {"", "outgoing: the dialled number; incoming: the extension",
         col::kTer, col::kPartyWidth});
    for (const TextColumn& c : kReadWhenCaptured) add(c);
    return columns;
  }();
  return *kColumns;
}

int StoredCanonicalVersion(const std::string& dir) {
  const std::string path = dir + kLayoutMarkerFile;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !ec) return 0;
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (!in || !std::getline(in, text)) return -1;
  const std::string_view prefix = kMarkerText;
  if (text.compare(0, prefix.size(), prefix) != 0) return -1;
  const std::string_view number = std::string_view(text).substr(prefix.size());
  int32_t version = 0;
  if (number.size() > 4 || !ParseShortDecimal(number, &version)) return -1;
  return version;
}

bool RecordCanonicalVersion(const std::string& dir, std::string* error) {
  const std::string path = dir + kLayoutMarkerFile;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kMarkerText << kCanonicalLayoutVersion << '\n';
  out.close();
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

std::string GeneratedDriverSection(const PatternLayout& layout) {
  auto uses = [&](const char* name) {
    return std::binary_search(layout.used_fields.begin(),
                              layout.used_fields.end(), std::string(name));
  };
  std::string out;
  auto key = [&](const char* name, int value) {
    out += std::string(name) + "=" + std::to_string(value) + "\n";
  };
  out += "; Generated from the pattern layout " + layout.ini +
         "\n; for the canonical line, layout version " +
         std::to_string(kCanonicalLayoutVersion) + ".\n[pbx]\n";
  bool in_calls_set = false;
  for (const auto& [k, v] : layout.driver_options) {
    in_calls_set = in_calls_set || k == "IN_CALLS";
  }
  if (layout.has_direction && !in_calls_set) out += "IN_CALLS=Y\n";
  key("IN_CHK_POS", col::kDirection);
  out += "IN_CHK_STR=I\n";
  key("STATUS_POS", col::kStatus);
  key("OUT_STATUS_POS", col::kOutStatus);
  if (uses("overflow")) key("OVER_FLOW_POS", col::kOverflow);
  if (uses("private")) key("PRV_POS", col::kPrivate);
  if (layout.has_year) key("YEAR_POS", col::kYear);
  key("MONTH_POS", col::kMonth);
  key("DAY_POS", col::kDay);
  if (layout.timed_by_end) {
    key("ENDHH_POS", col::kHours);
    key("ENDMM_POS", col::kMinutes);
    key("ENDSS_POS", col::kSeconds);
  } else {
    key("TIMEHH_POS", col::kHours);
    key("TIMEMM_POS", col::kMinutes);
    key("TIMESS_POS", col::kSeconds);
  }
  key("LENSS_POS", col::kDuration);
  key("LENSS_LEN", col::kDurationWidth);
  for (const TextColumn& c : kAlwaysRead) {
    key(c.position_key, c.column);
    key(c.length_key, c.width);
  }
  key("ORG_POS", col::kOrg);
  key("ORG_LEN", col::kPartyWidth);
  key("TER_POS", col::kTer);
  key("TER_LEN", col::kPartyWidth);
  for (const TextColumn& c : kReadWhenCaptured) {
    if (!uses(c.field)) continue;
    key(c.position_key, c.column);
    key(c.length_key, c.width);
  }
  for (const auto& [k, v] : layout.driver_options) out += k + "=" + v + "\n";
  return out;
}

bool ReadHeader(const PatternLayout& layout, std::string_view line,
                CarriedFields* carried) {
  if (!layout.header) return false;
  std::vector<NamedGroup> groups;
  if (!layout.header->pattern.MatchNamed(line, &groups)) return false;
  carried->clear();
  for (NamedGroup& g : groups) (*carried)[g.name] = std::move(g.text);
  return true;
}

Translation Translate(const PatternLayout& layout,
                      const std::vector<std::string>& lines,
                      const CarriedFields& carried) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) text += '\n';
    text += lines[i];
  }
  Translation t;
  const RecordPattern* matched = nullptr;
  for (const RecordPattern& r : layout.records) {
    if (r.pattern.MatchNamed(text, &t.fields)) {
      matched = &r;
      break;
    }
  }
  if (matched == nullptr) {
    // Which pattern came farthest, and where it stopped.
    size_t best = 0;
    const RecordPattern* closest = &layout.records.front();
    for (const RecordPattern& r : layout.records) {
      size_t got = r.pattern.MatchablePrefix(text);
      if (got > best) {
        best = got;
        closest = &r;
      }
    }
    // Line and column of the first character the pattern could not take.
    size_t line_no = 1, column = 1;
    for (size_t i = 0; i < best && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line_no;
        column = 1;
      } else {
        ++column;
      }
    }
    t.kind = Translation::kUnmatched;
    t.pattern_key = closest->key;
    t.message = "no record pattern matches; " + closest->key +
                " came closest and stopped at line " + std::to_string(line_no) +
                ", column " + std::to_string(column);
    return t;
  }
  t.pattern_key = matched->key;
  FieldSet fields(t.fields, carried);

  bool incoming = false;
  if (layout.has_direction) {
    std::string code = fields.Trim("direction");
    auto listed = [&](const std::vector<std::string>& codes) {
      return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    if (listed(layout.incoming)) {
      incoming = true;
    } else if (!listed(layout.outgoing)) {
      t.kind = Translation::kUnknownDirection;
      t.message = "direction code \"" + code +
                  "\" is neither incoming nor outgoing in the layout";
      return t;
    }
  }

  std::string line(static_cast<size_t>(col::kLineWidth), ' ');
  Put(&line, col::kDirection, 1, incoming ? "I" : "O");
  Put(&line, col::kStatus, 1, fields.Trim("status"));
  Put(&line, col::kOutStatus, 1, fields.Trim("out_status"));
  Put(&line, col::kOverflow, 1, Marker(fields, "overflow"));
  Put(&line, col::kPrivate, 1, Marker(fields, "private"));
  PutDate(layout, fields, &line, &t.unfit);
  PutTime(layout, layout.timed_by_end ? "end" : "start", fields, &line,
          &t.unfit);
  PutDuration(layout, fields, &line, &t.unfit);
  // The driver takes an outgoing call's extension from ORG and its number
  // from TER, an incoming call's the other way round.
  const std::string extension = fields.Trim("extension");
  const std::string number = Number(fields);
  Put(&line, col::kOrg, col::kPartyWidth, incoming ? number : extension);
  Put(&line, col::kTer, col::kPartyWidth, incoming ? extension : number);
  auto put = [&](const TextColumn& c) {
    const std::string value = fields.Trim(c.field);
    if (!c.amount) {
      Put(&line, c.column, c.width, value);
      return;
    }
    const std::string fitted = FitAmount(value, static_cast<size_t>(c.width));
    if (fitted.empty() && !value.empty()) {
      PutUnreadable(&line, c.column, c.width, value);
      t.unfit.push_back(std::string(c.field) + " " + Quoted(value) +
                        " is longer than the canonical line's " +
                        std::to_string(c.width) + " columns");
      return;
    }
    Put(&line, c.column, c.width, fitted);
  };
  for (const TextColumn& c : kAlwaysRead) put(c);
  for (const TextColumn& c : kReadWhenCaptured) put(c);
  t.kind = Translation::kLine;
  t.line = line;
  return t;
}

}  // namespace tool
}  // namespace vorize
