// vorize check: how the driver reads an INI layout, what looks wrong with it,
// and what the driver makes of the first raw records of a sample printout.
//
// The listing, the warnings and the drawing come from the inspection half
// (the core's configuration reader and view). The verdict on each sample
// record comes from the driver itself, through the C ABI (driver_host.h),
// run in a fresh temporary directory and ended with "dummy", so the user's
// pending-call stores are never read or written.
#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "config/config_view.h"
#include "config/driver_config.h"
#include "store/conversion_table.h"
#include "vorize/call_row.h"
#include "vorize/driver_host.h"
#include "vorize/layout.h"
#include "vorize/paths.h"
#include "vorize/raw_input.h"
#include "vorize/terminal.h"
#include "vorize/text_table.h"
#include "vorize/tool.h"
#include "vorize/vorize.h"

namespace vorize {
namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr char kCommand[] = "check";
// An unknown key is offered its nearest real key only this close.
constexpr size_t kMaxSuggestionDistance = 3;

struct Options {
  std::string ini;
  std::string sample;
  int lines = 0;
  std::string skip;
  int records = 10;
  std::string run_dir = ".";
};

std::string Opt(const std::optional<int>& v) {
  return v ? std::to_string(*v) : "";
}

void PrintConfig(const DriverConfig& config, const std::string& ini) {
  std::cout << "Layout of " << ini
            << ", section pbx, as the driver reads it:\n\n";
  TextTable table({"key", "kind", "line", "column", "length", "value"});
  for (const ConfigRow& row : DescribeConfig(config)) {
    std::string line = Opt(row.line);
    if (!row.line_of.empty()) line = "(" + row.line_of + ")";
    std::string value = row.value ? *row.value : "";
    if (row.kind == ConfigKeyKind::kText) value = Quoted(value);
    table.AddRow({row.key, ConfigKeyKindName(row.kind), line, Opt(row.column),
                  Opt(row.length), value});
  }
  table.Print(std::cout, "  ");
  TimeModeExplanation mode = ExplainTimeMode(config);
  std::cout << "\nTime mode " << mode.mode << ": " << mode.why << ".\n";
  std::cout << "A column of 0 means the key gives none; a line in parentheses "
               "is that of the key named.\n";
}

// Returns the number of warnings printed.
int PrintWarnings(const DriverConfig& config, const std::string& ini,
                  int record_lines) {
  std::vector<std::string> warnings;
  std::vector<std::string> keys = SectionKeys(ini);
  if (keys.empty()) {
    warnings.push_back("section pbx of " + ini +
                       " holds no keys: every key has its default");
  }
  for (const UnknownKey& u : UnknownKeys(keys)) {
    std::string w =
        "key " + u.key + " in section pbx is not read by the driver";
    if (!u.nearest.empty() && u.distance <= kMaxSuggestionDistance) {
      w += "; did you mean " + u.nearest + "?";
    }
    warnings.push_back(w);
  }
  for (const std::string& pair : OverlappingFields(config, record_lines)) {
    warnings.push_back("fields overlap: " + pair);
  }
  if (config.time_mode == kTimeModeNone) {
    std::vector<std::string> time_keys = ConfiguredTimeKeys(config);
    if (!time_keys.empty()) {
      std::string list;
      for (const std::string& k : time_keys)
        list += (list.empty() ? "" : ", ") + k;
      warnings.push_back("time mode 0 although time keys are set (" + list +
                         "): the driver reads no time and no duration");
    }
  }
  std::cout << '\n';
  if (warnings.empty()) {
    std::cout << "No warnings.\n";
  } else {
    for (const std::string& w : warnings) std::cout << "warning: " << w << '\n';
  }
  return static_cast<int>(warnings.size());
}

// ---- drawing ----------------------------------------------------------------

const char* const kPalette[] = {"\033[31m", "\033[32m", "\033[33m",
                                "\033[34m", "\033[35m", "\033[36m"};
constexpr char kReset[] = "\033[0m";
constexpr char kOverlap[] = "\033[7m";

std::string Ruler(size_t width) {
  std::string r;
  for (size_t i = 1; i <= width; ++i) {
    if (i % 10 == 0) {
      r += static_cast<char>('0' + (i / 10) % 10);
    } else {
      r += i % 5 == 0 ? '+' : '.';
    }
  }
  return r;
}

void PrintLegend(const std::vector<FieldSpan>& fields) {
  std::cout << "Marks under the columns:";
  std::set<std::string> shown;
  int n = 0;
  for (const FieldSpan& f : fields) {
    if (!shown.insert(f.key).second) continue;
    std::cout << (n++ % 6 == 0 ? "\n  " : "   ") << f.tag << " " << f.key;
  }
  std::cout << "\n  * two fields overlap\n";
}

// The record's lines with a ruler above them and the fields marked below.
void DrawRecord(const RawRecordText& r, const std::vector<FieldSpan>& fields,
                bool color) {
  const int count = static_cast<int>(r.lines.size());
  size_t width = 0;
  for (const std::string& line : r.lines) width = std::max(width, line.size());
  for (const FieldSpan& f : fields) {
    width = std::max(width, static_cast<size_t>(f.column + f.length - 1));
  }
  std::cout << "       " << Ruler(width) << '\n';
  for (int n = 1; n <= count; ++n) {
    const std::string& text = r.lines[static_cast<size_t>(n - 1)];
    // Which field covers each column of this line: -1 none, -2 several.
    std::vector<int> owner(width, -1);
    for (size_t i = 0; i < fields.size(); ++i) {
      const FieldSpan& f = fields[i];
      int line = f.line == 0 ? count : f.line;
      if (line != n) continue;
      for (int c = f.column; c < f.column + f.length; ++c) {
        size_t at = static_cast<size_t>(c - 1);
        owner[at] = owner[at] == -1 ? static_cast<int>(i) : -2;
      }
    }
    // One colour per field, switched only where the owner changes.
    auto paint = [&](const std::vector<char>& chars) {
      std::string out;
      int current = -1;
      for (size_t at = 0; at < chars.size(); ++at) {
        int o = color ? owner[at] : -1;
        if (o != current) {
          if (current != -1) out += kReset;
          if (o != -1)
            out += o == -2 ? kOverlap : kPalette[static_cast<size_t>(o) % 6];
          current = o;
        }
        out += chars[at];
      }
      if (current != -1) out += kReset;
      return out;
    };
    std::vector<char> text_chars, mark_chars;
    for (size_t at = 0; at < width; ++at) {
      char ch = at < text.size() ? text[at] : ' ';
      unsigned char u = static_cast<unsigned char>(ch);
      text_chars.push_back(u < 32 || u > 126 ? '?' : ch);
      int o = owner[at];
      mark_chars.push_back(o == -1   ? ' '
                           : o == -2 ? '*'
                                     : fields[static_cast<size_t>(o)].tag);
    }
    // Blanks at the end show nothing, not even in colour.
    auto trim = [](std::vector<char>* chars) {
      while (!chars->empty() && chars->back() == ' ') chars->pop_back();
    };
    trim(&text_chars);
    trim(&mark_chars);
    std::string shown = paint(text_chars);
    std::string marks = paint(mark_chars);
    std::cout << "  " << n << "  | " << shown << '\n';
    std::cout << "     | " << marks << '\n';
  }
}

std::string CutField(const RawRecordText& r, const FieldSpan& f) {
  int count = static_cast<int>(r.lines.size());
  int line = f.line == 0 ? count : f.line;
  if (line < 1 || line > count) return "";
  const std::string& text = r.lines[static_cast<size_t>(line - 1)];
  size_t start = static_cast<size_t>(f.column < 1 ? 1 : f.column) - 1;
  if (start >= text.size() || f.length <= 0) return "";
  return text.substr(start, static_cast<size_t>(f.length));
}

std::vector<std::string> KeysOfError(int32_t code) {
  switch (code) {
    case 12:
      return {"ORG_POS", "TER_POS", "ORIG_EXT_POS"};
    case 20:
      return {"YEAR_POS", "MONTH_POS", "DAY_POS"};
    case 22:
      return {"TIMEHH_POS", "TIMEMM_POS", "TIMESS_POS", "AMPM_POS",
              "ENDHH_POS",  "ENDMM_POS",  "ENDSS_POS"};
    case 24:
      return {"LENHH_POS", "LENMM_POS", "LENSS_POS"};
    case 31:
      return {"PULSES_POS"};
    case 32:
      return {"COST_POS"};
    default:
      return {};
  }
}

const FieldSpan* FindField(const std::vector<FieldSpan>& fields,
                           const char* key) {
  for (const FieldSpan& f : fields) {
    if (std::strcmp(f.key, key) == 0) return &f;
  }
  return nullptr;
}

// The status characters come from column 1 of line 1 when their keys give no
// column; a digit there changes what the driver does with the call.
void NoteStatusFallback(const DriverConfig& config, const RawRecordText& r) {
  if (r.lines.empty() || r.lines[0].empty()) return;
  char c = r.lines[0][0];
  if (c < '0' || c > '9') return;
  if (config.status.column == 0 && config.in_calls) {
    std::cout << "     note: STATUS_POS gives no column, so the driver took \""
              << c
              << "\" in column 1 of line 1 as the stage of an incoming call\n";
  }
  if (config.out_status.column == 0 && c > '1') {
    std::cout
        << "     note: OUT_STATUS_POS gives no column, so the driver took \""
        << c
        << "\" in column 1 of line 1 as the out-status of an outgoing call\n";
  }
}

void PrintOutcome(const Outcome& outcome, const RawRecordText& r,
                  const std::vector<FieldSpan>& read_fields) {
  switch (outcome.kind) {
    case Outcome::kDelivered: {
      CallRow row = DecodeCall(outcome.record, outcome.date);
      std::vector<std::string> texts = CallRowTexts(row);
      const std::vector<CallColumn>& columns = CallColumns();
      std::cout << "  -> call:";
      for (size_t i = 0; i < columns.size(); ++i) {
        std::cout << (i % 6 == 0 ? "\n       " : "  ") << columns[i].name << "="
                  << (columns[i].number ? texts[i] : Quoted(texts[i]));
      }
      std::cout << '\n';
      break;
    }
    case Outcome::kHeld: {
      // The driver's own rule: any text but "0" at the overflow column
      // marks a segment.
      const FieldSpan* over = FindField(read_fields, "OVER_FLOW_POS");
      if (over != nullptr && CutField(r, *over) != "0") {
        std::cout
            << "  -> held in PROC.OF: an overflow segment, delivered with "
               "the segment that continues it\n";
      } else {
        std::cout << "  -> held in PROC.SV: a stage of an incoming call, "
                     "delivered with a later stage\n";
      }
      break;
    }
    case Outcome::kRefused: {
      std::cout << "  -> refused: error " << outcome.error_code << " "
                << ErrorName(outcome.error_code) << ", "
                << ErrorMeaning(outcome.error_code);
      std::string shown;
      for (const std::string& key : KeysOfError(outcome.error_code)) {
        for (const FieldSpan& f : read_fields) {
          if (key != f.key) continue;
          shown +=
              (shown.empty() ? "" : ", ") + key + " " + Quoted(CutField(r, f));
        }
      }
      if (!shown.empty()) std::cout << ":\n       " << shown;
      std::cout << '\n';
      break;
    }
  }
}

// A fresh directory for the driver's trial run, removed again at the end.
class TrialDirectory {
 public:
  bool Create(std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
        "/vorize-check-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
      *error = "cannot create a temporary directory from '" + pattern +
               "': " + std::strerror(errno);
      return false;
    }
    path_ = name.data();
    return true;
  }
  ~TrialDirectory() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

int TrySample(const Options& o, const DriverConfig& config, int lines) {
  std::string error;
  std::vector<InputFile> inputs = {
      InputFile{o.sample, o.sample == "-" ? o.sample : AbsolutePath(o.sample)}};
  if (!CheckInputs(inputs, &error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }
  std::regex skip;
  if (!CompileSkipPattern(o.skip, &skip, &error)) {
    Fail(kCommand, error);
    return kExitUsage;
  }
  TrialDirectory trial;
  if (!trial.Create(&error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }
  // The trial run sees the user's conversion table, never their stores.
  fs::path table = fs::path(o.run_dir) / kConversionTableFile;
  std::error_code ec;
  if (fs::is_regular_file(table, ec)) {
    fs::copy_file(table, fs::path(trial.path()) / kConversionTableFile, ec);
    if (ec) {
      Fail(kCommand, "cannot copy " + table.string() +
                         " for the trial run: " + ec.message());
      return kExitFailure;
    }
  }
  std::string ini_for_driver;
  if (!DriverIniPath(o.ini, trial.path(), &ini_for_driver, &error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }
  const std::string home = fs::current_path(ec).string();
  if (::chdir(trial.path().c_str()) != 0) {
    Fail(kCommand,
         "cannot enter " + trial.path() + ": " + std::strerror(errno));
    return kExitFailure;
  }
  int status = kExitOk;
  {
    DriverHost driver;
    if (!driver.Open(ini_for_driver, &error) || !driver.Start("", &error)) {
      Fail(kCommand, error);
      status = kExitFailure;
    } else {
      const std::vector<FieldSpan> drawn = ReadFields(config, true);
      const std::vector<FieldSpan> read = ReadFields(config, false);
      const bool color = ColorsOn(stdout);
      std::cout << "\nThe first raw records of " << DisplayName(inputs[0])
                << ", " << lines << (lines == 1 ? " line" : " lines")
                << " each, and what the driver makes of them:\n\n";
      PrintLegend(drawn);
      RawInput input(inputs, lines, o.skip.empty() ? nullptr : &skip);
      RawRecordText record;
      int shown = 0;
      while (shown < o.records && input.Next(&record, &error)) {
        ++shown;
        std::cout << "\nraw record " << shown << ", " << record.file << " line"
                  << (record.first_line == record.last_line ? " " : "s ")
                  << record.first_line;
        if (record.last_line != record.first_line)
          std::cout << "-" << record.last_line;
        std::cout << ":\n";
        DrawRecord(record, drawn, color);
        if (!record.complete) {
          std::cout << "  -> not run: the sample ends after "
                    << record.lines.size() << " of " << lines << " lines\n";
          continue;
        }
        PrintOutcome(driver.Process(record.lines), record, read);
        NoteStatusFallback(config, record);
      }
      if (!error.empty()) {
        Fail(kCommand, error);
        status = kExitFailure;
      } else if (shown == 0) {
        std::cout << "\nThe sample holds no raw record.\n";
      }
    }
    int ignored = 0;
    driver.End(VZ_RUN_DIR_DUMMY, &ignored);  // the trial writes no store
  }
  // Leave the trial directory before it is removed (by its absolute path,
  // so a failure here changes nothing that follows).
  int left = ::chdir(home.c_str());
  (void)left;
  return status;
}

}  // namespace

int CheckCommand(int argc, char** argv) {
  CLI::App app{
      "Show the layout of an INI file as the driver reads it, warn about "
      "keys it ignores, overlapping fields and a lost time mode, and try "
      "it on a sample printout without touching any pending-call store.",
      "vorize check"};
  Options o;
  AddLayoutOptions(&app, &o.ini, &o.lines, &o.skip);
  app.add_option("sample", o.sample,
                 "a sample printout, '-' for standard input");
  app.add_option("--records", o.records,
                 "how many raw records of the sample to show (default 10)")
      ->check(CLI::Range(1, 100000));
  app.add_option(
      "--run-dir", o.run_dir,
      "where to find TRUVCNVT.INT for the trial (default: the current "
      "directory); its stores are not used");
  if (int status = ParseArguments(&app, kCommand, argc, argv); status >= 0) {
    return status;
  }
  std::string error;
  std::string ini_here;
  if (!CheckIniFile(o.ini, &error) ||
      !DriverIniPath(o.ini, ".", &ini_here, &error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }
  DriverConfig config;  // the inspection half's own reading
  LoadDriverConfig(ini_here, &config);
  int lines = 0;
  if (!RecordLength(ini_here, o.lines, &lines, &error)) {
    Fail(kCommand, error);
    return kExitUsage;
  }
  PrintConfig(config, o.ini);
  std::cout << "A raw record has " << lines << (lines == 1 ? " line" : " lines")
            << (o.lines != 0 ? " (--lines)"
                             : " (the highest line the parser reads)")
            << ".\n";
  PrintWarnings(config, ini_here, lines);
  if (o.sample.empty()) return kExitOk;
  return TrySample(o, config, lines);
}

}  // namespace tool
}  // namespace vorize
