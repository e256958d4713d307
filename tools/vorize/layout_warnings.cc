/*
 * Checks an INI layout for settings the driver will misread or that will lose calls, and words
 * each finding as a LayoutWarning with a key, an effect and a suggested change. CheckLayout builds
 * a Checker, which loads the driver's configuration and its described rows once. Run then calls
 * eight checks in a fixed order, and that order is the order of the warnings. Some checks reread
 * the raw INI text through the platform, the others use the loaded configuration. The sample-based
 * checks count matching raw records: with a sample they warn only when records show the problem.
 * Without one, Status and NumberWidth warn on the setting alone and Year says nothing.
 */
#include "vorize/layout_warnings.h"

#include <algorithm>
#include <set>

#include "config/config_keys.h"
#include "config/config_view.h"
#include "config/driver_config.h"
#include "platform/platform.h"
#include "util/text.h"
#include "vorize/host_settings.h"
#include "vorize/layout.h"

namespace vorize {
namespace tool {
namespace {

// An unknown key is offered its nearest real key only this close.
constexpr size_t kMaxSuggestionDistance = 3;
// A raw record has at most 6 lines and a column is held in 8 bits, so 255 is the widest column or
// length the checks accept.
constexpr int kMaxLine = 6;
constexpr int kMaxColumn = 255;
// Characters of a number that a call keeps.
constexpr int kNumberCap = 24;

bool AllDigits(std::string_view t) {
  // An empty view is not all digits, so callers that allow an empty value test for emptiness on
  // their own.
  return !t.empty() && std::all_of(t.begin(), t.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
}

bool IsPositionKind(ConfigKeyKind kind) {
  // These kinds get the column check in Values; only for kPosition is the text after ";" read as a
  // line.
  return kind == ConfigKeyKind::kPosition || kind == ConfigKeyKind::kColumn ||
         kind == ConfigKeyKind::kLengthAsPosition;
}

// The character at `column` of `line` of a raw record, 0 when there is none.
char At(const std::vector<std::string>& record, int line, int column) {
  // Lines and columns are 1-based. A missing line, or a column past the line's end, yields 0,
  // which none of the digit or range tests match.
  if (line < 1 || line > static_cast<int>(record.size()) || column < 1)
    return 0;
  const std::string& text = record[static_cast<size_t>(line - 1)];
  return static_cast<size_t>(column) <= text.size()
             ? text[static_cast<size_t>(column - 1)]
             : 0;
}

// Of(3, 40) gives "3 of the sample's 40 raw records".
std::string Of(size_t n, size_t total) {
  return std::to_string(n) + " of the sample's " + std::to_string(total) +
         " raw records";
}

// What the driver made of one key, in words: "column 19, line 1".
std::string Effect(const ConfigRow& row) {
  std::string out;
  // Parts are joined with ", " in the order column, line, length, value, each only when the row
  // holds it; a row with none gives an empty text.
  auto add = [&out](const std::string& part) {
    out += (out.empty() ? "" : ", ") + part;
  };
  if (row.column) add("column " + std::to_string(*row.column));
  if (row.line) add("line " + std::to_string(*row.line));
  if (row.length) add("length " + std::to_string(*row.length));
  if (row.value) add("\"" + *row.value + "\"");
  return out;
}

class Checker {
 public:
  Checker(const std::string& ini, const std::string& name, int lines,
          const SampleRecords* sample)
      : os_(platform::Current()),
        ini_(ini),
        name_(name),
        lines_(lines),
        sample_(sample) {
    // The configuration and its rows are read once here; every check works from these and from
    // fresh reads of the INI text.
    LoadDriverConfig(os_, ini, &config_);
    for (ConfigRow& row : DescribeConfig(config_)) rows_.push_back(row);
  }

  std::vector<LayoutWarning> Run() {
    Section();
    Values();
    Overlaps();
    TimeMode();
    Dates();
    Status();
    Year();
    NumberWidth();
    return std::move(out_);
  }

 private:
  void Add(std::string key, std::string what, std::string fix) {
    out_.push_back(
        LayoutWarning{std::move(key), std::move(what), std::move(fix)});
  }
  // Finds the described row for a key by exact name; an unmatched key falls back to the first row.
  const ConfigRow& Row(const char* key) const {
    for (const ConfigRow& r : rows_) {
      if (r.key == key) return r;
    }
    return rows_.front();
  }
  // Without a sample the size is 0, and Count returns 0 too.
  size_t SampleSize() const { return sample_ ? sample_->size() : 0; }
  // How many sample records `test` holds for.
  template <typename Test>
  size_t Count(Test test) const {
    if (sample_ == nullptr) return 0;
    return static_cast<size_t>(
        std::count_if(sample_->begin(), sample_->end(), test));
  }

  // An empty [pbx] section warns once, and the unknown-key checks still run. A misspelt key is
  // offered its nearest known key only within kMaxSuggestionDistance; otherwise the advice is to
  // remove it.
  void Section() {
    std::vector<std::string> keys = SectionKeys(os_, ini_);
    if (keys.empty()) {
      Add("[pbx]",
          "section pbx of " + name_ +
              " holds no keys: the driver uses the default of every key",
          "add the keys of your printout's layout (see 'vorize keys')");
    }
    for (const UnknownKey& u : UnknownKeys(keys)) {
      std::string fix = "remove it";
      if (!u.nearest.empty() && u.distance <= kMaxSuggestionDistance)
        fix = "did you mean " + u.nearest + "?";
      Add(u.key, "not read by the driver", fix);
    }
    for (const std::string& k : UnknownHostKeys(ini_)) {
      std::string list;
      // The list of valid [vorize] keys is rebuilt for each unknown host key.
      for (const HostKey& h : HostKeys())
        list += (list.empty() ? "" : ", ") + std::string(h.name);
      Add("[vorize] " + k, "not read by the vorize command",
          "the keys of section vorize are " + list);
    }
  }

  // Values the driver reads differently from what was written.
  void Values() {
    for (const std::string& present : SectionKeys(os_, ini_)) {
      const ConfigKey* key = FindConfigKey(present);
      if (key == nullptr) continue;
      const std::string value =
          os_.GetProfileString(ini_, "pbx", key->name, "").value;
      const ConfigRow& row = Row(key->name);
      const std::string effect = Effect(row);
      const std::string written = std::string(key->name) + "=" + value;
      const size_t semicolon = value.find(';');
      const bool positional = IsPositionKind(key->kind);
      // Only the first ";" splits the value. A position key may carry one ";" followed by digits
      // as its line, as in "ORG_POS=10;1". Any other ";" means a comment was taken into the value:
      // one on a non-position key, a second one, or non-digit text after it as in "ORG_POS=10
      // ;orig".
      if (semicolon != std::string::npos &&
          (!positional || value.find(';', semicolon + 1) != std::string::npos ||
           !AllDigits(Trim(std::string_view(value).substr(semicolon + 1))))) {
        Add(key->name,
            written +
                ": a \";\" starts no comment, the whole text is the "
                "value; the driver reads " +
                effect,
            "put comments on lines of their own that start with \";\"");
        // A value read as holding a comment skips the column, line and length checks below.
        continue;
      }
      if (positional) {
        // With no ";", substr(0, npos) takes the whole value as the column.
        std::string_view column_text =
            Trim(std::string_view(value).substr(0, semicolon));
        // An empty column is not flagged. A non-digit column is reported in place of the 255
        // limit, so one column draws at most one of these two warnings.
        int32_t column = TextToIntOrZero(column_text);
        if (!column_text.empty() && !AllDigits(column_text)) {
          Add(key->name,
              written + ": the column is no number; the driver reads " + effect,
              "write the column as digits");
        } else if (column > kMaxColumn) {
          Add(key->name,
              written + ": a column is kept in 8 bits, so the driver reads " +
                  effect,
              "columns run from 1 to 255");
        }
        // Only kPosition keys have a line after the ";". "10;7" is outside 1..6, while "10;4" with
        // 3 record lines lies past the record.
        if (semicolon != std::string::npos &&
            key->kind == ConfigKeyKind::kPosition) {
          int32_t line = TextToIntOrZero(
              Trim(std::string_view(value).substr(semicolon + 1)));
          if (line < 1 || line > kMaxLine) {
            Add(key->name,
                written +
                    ": a raw record has at most 6 lines; the driver "
                    "reads line 1",
                "give a line from 1 to 6");
          } else if (line > lines_) {
            Add(key->name,
                written + ": line " + std::to_string(line) + " is beyond the " +
                    std::to_string(lines_) + " lines of a raw record",
                "raise lines in section vorize, or correct the line");
          }
        }
      }
      // Lengths and divisors must be plain digits, but only lengths are held to 255.
      if (key->kind == ConfigKeyKind::kLength ||
          key->kind == ConfigKeyKind::kDivisor) {
        std::string_view t = Trim(value);
        if (!t.empty() && !AllDigits(t)) {
          Add(key->name,
              written + ": no plain number; the driver reads " + effect,
              "give a number of characters from 0 to 255");
        } else if (!t.empty() && TextToIntOrZero(t) > kMaxColumn &&
                   key->kind == ConfigKeyKind::kLength) {
          Add(key->name,
              written + ": a length is kept in 8 bits, so the driver reads " +
                  effect,
              "give a length from 0 to 255");
        }
      }
    }
  }

  void Overlaps() {
    std::set<std::string> seen;
    for (const std::string& pair : OverlappingFields(config_, lines_)) {
      // Identical pair texts are reported once; each warning is keyed by the text up to the first
      // space, the first field's key.
      if (!seen.insert(pair).second) continue;
      Add(pair.substr(0, pair.find(' ')),
          "fields overlap: " + pair + "; both read the shared columns",
          "correct the column or length of one of them");
    }
  }

  void TimeMode() {
    const DriverConfig& c = config_;
    // Time keys set under time mode 0 are named together in one warning, keyed by the first of
    // them.
    if (c.time_mode == kTimeModeNone) {
      std::vector<std::string> keys = ConfiguredTimeKeys(c);
      if (!keys.empty()) {
        std::string list;
        for (const std::string& k : keys)
          list += (list.empty() ? "" : ", ") + k;
        Add(keys.front(),
            "time mode 0 although time keys are set (" + list +
                "): the driver reads no time and no duration",
            "set TIMEHH_POS and a duration column for start times, or only "
            "end and duration columns for end times");
      }
    }
    // AM/PM is read only in start-time mode, so any other mode leaves a set AMPM_POS unused.
    if (c.ampm_column != 0 && c.time_mode != kTimeModeStart) {
      Add("AMPM_POS",
          "the driver reads AM/PM only with start times (time mode 1); here it "
          "is never read",
          "remove AMPM_POS, or give start-time columns");
    }
  }

  void Dates() {
    const DriverConfig& c = config_;
    // With both set there is nothing to say. Otherwise the text names what is missing, and the key
    // is MONTH_POS unless only DAY_POS is missing.
    if (c.month_column != 0 && c.day_column != 0) return;
    std::string keys = c.month_column == 0 && c.day_column == 0
                           ? "MONTH_POS and DAY_POS"
                       : c.month_column == 0 ? "MONTH_POS"
                                             : "DAY_POS";
    Add(c.month_column == 0 ? "MONTH_POS" : "DAY_POS",
        keys +
            " unset: the driver still reads the date from columns 1-2, "
            "so it accepts no call whose line does not start with one",
        "give the columns of the month and the day");
  }

  void Status() {
    const DriverConfig& c = config_;
    const size_t total = SampleSize();
    auto column1 = [&](char lo, char hi) {
      return Count([&](const std::vector<std::string>& r) {
        char ch = At(r, 1, 1);
        return ch >= lo && ch <= hi;
      });
    };
    // Applies only with the stage column unset, incoming calls on and the i3 format off; a record
    // starting "1234" counts toward n.
    if (c.status.column == 0 && c.in_calls && !c.i3_format) {
      const size_t n = column1('1', '7');
      if (sample_ == nullptr || n > 0) {
        Add("STATUS_POS",
            sample_ == nullptr
                ? "unset: the driver reads the stage of an incoming call from "
                  "column 1 of line 1; a \"1\" there (the first digit of an "
                  "extension or a day) holds every such call as offered, and "
                  "the next one on the same trunk replaces it"
                : "unset: column 1 of line 1 holds a stage digit \"1\"-\"7\" "
                  "on " +
                      Of(n, total) +
                      ", which the driver takes as the stage of an incoming "
                      "call: \"1\" is held and replaced by the next call on "
                      "its trunk",
            "set STATUS_POS to the stage's column, or to a column that is "
            "always blank");
      }
    }
    if (c.out_status.column == 0) {
      const size_t n = Count([&](const std::vector<std::string>& r) {
        char ch = At(r, 1, 1);
        // Any character above "1" counts, letters included: "2" or "A" counts, while "1", "0" or a
        // blank does not.
        return ch > '1';
      });
      if (sample_ == nullptr || n > 0) {
        Add("OUT_STATUS_POS",
            sample_ == nullptr
                ? "unset: the driver reads the out-status of an outgoing call "
                  "from column 1 of line 1; anything there above \"1\" marks "
                  "the call as transferred"
                : "unset: column 1 of line 1 holds a character above \"1\" "
                  "on " +
                      Of(n, total) +
                      ", which the driver takes as a transferred outgoing call",
            "set OUT_STATUS_POS to the out-status's column, or to a column "
            "that is always blank");
      }
    }
  }

  void Year() {
    const DriverConfig& c = config_;
    // Needs a sample, since only the printout shows whether the year has four digits.
    if (c.year_column == 0 || sample_ == nullptr) return;
    const size_t n = Count([&](const std::vector<std::string>& r) {
      // A digit right after the two year characters means the year runs on: YEAR_POS 7 on "2024"
      // starting at column 7 finds "2" at column 9.
      char a = At(r, c.date_line, c.year_column + 2);
      return a >= '0' && a <= '9';
    });
    // More than half the sample must show it: 6 of 10 warns, 5 of 10 does not. The suggested
    // column is two to the right, at the last two digits.
    if (n * 2 > SampleSize()) {
      Add("YEAR_POS",
          "digits continue right after the two year characters on " +
              Of(n, SampleSize()) +
              ": a four-digit year, of which the driver reads only the first "
              "two",
          "point YEAR_POS at the last two digits of the year (column " +
              std::to_string(c.year_column + 2) + ")");
    }
  }

  void NumberWidth() {
    const DriverConfig& c = config_;
    for (const auto& [key, field] :
         {std::pair<const char*, const FieldPos*>{"TER_LEN", &c.ter},
          std::pair<const char*, const FieldPos*>{"ORG_LEN", &c.org}}) {
      // A number of 24 digits or fewer always fits, so only a set field longer than kNumberCap is
      // checked.
      if (field->length <= kNumberCap || field->column == 0) continue;
      const size_t n = Count([&](const std::vector<std::string>& r) {
        // A record without the field's line does not count.
        if (field->line > static_cast<int>(r.size())) return false;
        std::string_view text = SubText(r[static_cast<size_t>(field->line - 1)],
                                        field->column, field->length);
        // Only digits in the span count, so blanks or dashes do not push a number past the cap.
        size_t digits = static_cast<size_t>(
            std::count_if(text.begin(), text.end(),
                          [](char ch) { return ch >= '0' && ch <= '9'; }));
        return digits > kNumberCap;
      });
      // With a sample, a warning needs some record whose span holds more than 24 digits; without
      // one, the long length alone warns.
      if (sample_ != nullptr && n == 0) continue;
      Add(key,
          sample_ == nullptr
              ? std::string(key) + " " + std::to_string(field->length) +
                    ": a call keeps only the first 24 digits of a number"
              : "the number is cut to its first 24 digits on " +
                    Of(n, SampleSize()),
          "nothing in the layout can keep more; bill such calls by hand");
    }
  }

  platform::Platform& os_;
  std::string ini_;
  std::string name_;
  int lines_;
  const SampleRecords* sample_;
  // The configuration loaded from ini_ and its described rows, which Values reaches through Row.
  DriverConfig config_;
  std::vector<ConfigRow> rows_;
  std::vector<LayoutWarning> out_;
};

}  // namespace

std::vector<LayoutWarning> CheckLayout(const std::string& ini_path,
                                       const std::string& ini_name,
                                       int record_lines,
                                       const SampleRecords* sample) {
  // Each call builds a fresh Checker, so warnings never carry over from one layout to the next.
  return Checker(ini_path, ini_name, record_lines, sample).Run();
}

std::string FormatWarning(const LayoutWarning& w) {
  return w.key + ": " + w.what + "; fix: " + w.fix;
}

}  // namespace tool
}  // namespace vorize
