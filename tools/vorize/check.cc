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
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "config/config_view.h"
#include "config/driver_config.h"
#include "platform/platform.h"
#include "store/conversion_table.h"
#include "vorize/call_row.h"
#include "vorize/driver_host.h"
#include "vorize/framing_advice.h"
#include "vorize/host_settings.h"
#include "vorize/layout.h"
#include "vorize/layout_warnings.h"
#include "vorize/paths.h"
#include "vorize/canonical_line.h"
#include "vorize/pattern_layout.h"
#include "vorize/raw_input.h"
#include "vorize/record_drawing.h"
#include "vorize/session.h"
#include "vorize/side_files.h"
#include "vorize/terminal.h"
#include "vorize/text_table.h"
#include "vorize/tool.h"

namespace vorize {
namespace tool {
namespace {

namespace fs = std::filesystem;

// Passed to Fail, Warn and ParseArguments so that the messages and errors of this command carry
// its name.
constexpr char kCommand[] = "check";

// Filled by CheckCommand from the command line; records caps how many raw records RunTrial and
// TryShifts take, and run_dir gives both the prefix for the side-file inspection and the directory
// the trial runs against.
struct Options {
  LayoutOptions layout;
  std::string sample;
  int records = 10;
  std::string run_dir = ".";
};

// An absent value becomes an empty table cell rather than a number, so nullopt prints blank and 7
// prints "7".
std::string Opt(const std::optional<int>& v) {
  return v ? std::to_string(*v) : "";
}

// One table row per key that DescribeConfig yields; a row whose line is borrowed from another key
// shows that key's name in parentheses instead of a number, and text values are quoted so leading
// or trailing blanks stay visible.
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

// An empty value is left as a blank cell instead of being shown as a pair of quotes; the source
// column tells where each value came from.
void PrintHostSettings(const HostSettings& settings, const std::string& ini,
                       const char* section) {
  std::cout << "\nSection " << section << " of " << ini
            << ", as the vorize command reads it:\n\n";
  TextTable table({"key", "value", "from"});
  for (const HostSettings::Shown& s : settings.shown) {
    table.AddRow({s.key, s.value.empty() ? "" : Quoted(s.value), s.source});
  }
  table.Print(std::cout, "  ");
}

// Prints a separating blank line even when there are no warnings, and then either the warnings or
// "No warnings.".
void PrintWarnings(const std::vector<LayoutWarning>& warnings) {
  std::cout << '\n';
  if (warnings.empty()) {
    std::cout << "No warnings.\n";
    return;
  }
  for (const LayoutWarning& w : warnings)
    std::cout << "warning: " << FormatWarning(w) << '\n';
}

// Record patterns are listed in layout order, followed by the header pattern only when the layout
// has one; the direction codes appear only when has_direction is set.
void PrintPatternLayout(const PatternLayout& layout, const std::string& ini) {
  std::cout << "Pattern layout of " << ini << ":\n\n";
  TextTable table({"key", "value"});
  for (const RecordPattern& r : layout.records) {
    table.AddRow({r.key, r.pattern.text()});
  }
  if (layout.header) table.AddRow({"header", layout.header->pattern.text()});
  table.AddRow({"date_format", layout.date_format.text()});
  table.AddRow({"time_format", layout.time_format.text()});
  table.AddRow({"duration_format", layout.duration_format.text()});
  // Joins the codes with "|", so {"I", "IN"} becomes "I|IN" and an empty list gives an empty cell.
  auto codes = [](const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& c : list) out += (out.empty() ? "" : "|") + c;
    return out;
  };
  if (layout.has_direction) {
    table.AddRow({"incoming", codes(layout.incoming)});
    table.AddRow({"outgoing", codes(layout.outgoing)});
  }
  table.Print(std::cout, "  ");
  std::cout << "\nThe calls are timed by "
            << (layout.timed_by_end ? "end" : "start")
            << " and duration. Each record becomes one canonical line (layout "
               "version "
            << kCanonicalLayoutVersion
            << "), which the driver reads with this generated section:\n\n";
  std::string generated = GeneratedDriverSection(layout);
  // Indents each line of the generated section by two spaces; a final piece without a newline is
  // still printed, and a trailing newline adds no empty line, because at then equals the size and
  // the loop ends.
  size_t at = 0;
  while (at < generated.size()) {
    size_t end = generated.find('\n', at);
    if (end == std::string::npos) end = generated.size();
    std::cout << "  " << generated.substr(at, end - at) << '\n';
    at = end + 1;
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

// Maps a refusal code to the layout keys whose cut text is shown with it; any code not listed here
// shows no fields.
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

// Returns the first span whose key matches by strcmp, or nullptr when none does; the pointer
// points into `fields` and is valid only while that vector is.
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
  // An empty record or empty first line gives no note, and a non-digit in column 1 never does
  // either.
  if (r.lines.empty() || r.lines[0].empty()) return;
  char c = r.lines[0][0];
  if (c < '0' || c > '9') return;
  // The incoming-stage note needs both a missing STATUS_POS column and incoming calls turned on.
  if (config.status.column == 0 && config.in_calls) {
    std::cout << "     note: STATUS_POS gives no column, so the driver took \""
              << c
              << "\" in column 1 of line 1 as the stage of an incoming call\n";
  }
  // The out-status note is given only for a digit above '1', so '2' through '9' print it and '0'
  // or '1' do not.
  if (config.out_status.column == 0 && c > '1') {
    std::cout
        << "     note: OUT_STATUS_POS gives no column, so the driver took \""
        << c
        << "\" in column 1 of line 1 as the out-status of an outgoing call\n";
  }
}

// Explains one driver outcome; read_fields are the spans the driver reads, cut from `r` to show
// the text behind a hold or a refusal.
void PrintOutcome(const Outcome& outcome, const RawRecordText& r,
                  const std::vector<FieldSpan>& read_fields) {
  switch (outcome.kind) {
    case Outcome::kDelivered: {
      CallRow row = DecodeCall(outcome.record, outcome.date);
      std::vector<std::string> texts = CallRowTexts(row);
      const std::vector<CallColumn>& columns = CallColumns();
      std::cout << "  -> call:";
      // Starts a new indented line every six columns (i = 0, 6, 12, ...) and separates the others
      // with two spaces; numeric columns are printed bare, the others quoted.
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
      // With no OVER_FLOW_POS span, or "0" cut at it, the hold is taken to be an incoming stage
      // rather than an overflow segment.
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
      // Fields are shown in the order KeysOfError lists them, not in layout order, and a key with
      // no span among read_fields is simply left out.
      for (const std::string& key : KeysOfError(outcome.error_code)) {
        for (const FieldSpan& f : read_fields) {
          if (key != f.key) continue;
          shown +=
              (shown.empty() ? "" : ", ") + key + " " + Quoted(CutField(r, f));
        }
      }
      // The colon and the field list are printed only when at least one of the error's keys was
      // found.
      if (!shown.empty()) std::cout << ":\n       " << shown;
      std::cout << '\n';
      break;
    }
  }
}

// Only lines marked skipped are reported; other passed lines are printed nothing for.
void PrintPassed(const RawRecordText& r) {
  for (const PassedLine& p : r.passed) {
    if (!p.skipped) continue;
    std::cout << "\nskipped line " << p.number << ": " << p.text << '\n';
  }
}

// The captured fields are joined by two spaces, and the pattern key is prefixed only when one
// matched or came closest.
void PrintTranslation(const TrialItem& item) {
  const Translation& t = item.translation;
  std::string fields;
  for (const NamedGroup& g : t.fields) {
    fields += (fields.empty() ? "" : "  ") + g.name + "=" + Quoted(g.text);
  }
  std::cout << "  " << (t.pattern_key.empty() ? "" : t.pattern_key + ": ")
            << (fields.empty() ? "no fields" : fields) << '\n';
  if (t.kind == Translation::kLine) {
    std::cout << "  canonical line:\n     | "
              << t.line.substr(0, t.line.find_last_not_of(' ') + 1) << '\n';
    for (const std::string& why : t.unfit)
      std::cout << "  marked \"?\" for the driver: " << why << '\n';
  }
}

// `pattern`: whether the layout is a pattern layout, whose records are drawn
// with the fields their pattern captured.
void PrintItem(const TrialItem& item, bool pattern, int lines, int* shown,
               const DriverConfig& config, const std::vector<FieldSpan>& drawn,
               const std::vector<FieldSpan>& read, bool color) {
  // Stray and header lines return before the counter moves, so raw records are numbered 1, 2, 3
  // among themselves.
  const RawRecordText& r = item.text;
  PrintPassed(r);
  if (r.frame == RawRecordText::kStray) {
    std::cout << "\nstray line " << r.first_line
              << ": no record start, and in no raw record: " << r.lines[0]
              << '\n';
    return;
  }
  if (r.frame == RawRecordText::kHeader) {
    std::cout << "\nheader line " << r.first_line << ": " << r.lines[0] << '\n';
    PrintTranslation(item);
    return;
  }
  // Incomplete records are counted too, since the count moves before the cut checks below.
  ++*shown;
  std::cout << "\nraw record " << *shown << ", " << r.file << " line"
            << (r.first_line == r.last_line ? " " : "s ") << r.first_line;
  if (r.last_line != r.first_line) std::cout << "-" << r.last_line;
  std::cout << ":\n";
  // Pattern layouts are drawn with the spans their translation captured, column layouts with the
  // configured spans.
  DrawRecord(r, pattern ? CapturedSpans(item.translation.fields, r.lines) : drawn,
             color);
  // A record cut by the end of the sample, a record start or a header never reached the driver, so
  // no outcome is printed for it.
  if (r.frame == RawRecordText::kCutByEnd) {
    std::cout << "  -> incomplete, not run: the sample ends after "
              << r.lines.size() << " of " << lines << " lines\n";
    return;
  }
  if (r.frame == RawRecordText::kCutByStart ||
      r.frame == RawRecordText::kCutByHeader) {
    std::cout << "  -> incomplete, not run: the "
              << (r.frame == RawRecordText::kCutByStart ? "record start"
                                                        : "header line")
              << " at line " << r.cut_at << " comes after " << r.lines.size()
              << " of " << lines << " lines\n";
    return;
  }
  // Column layouts: the refusal fields come straight from the raw lines, followed by the note on
  // the status fallback.
  if (!pattern) {
    PrintOutcome(item.Result(), r, read);
    NoteStatusFallback(config, r);
    return;
  }
  PrintTranslation(item);
  // A record that no pattern matched was not handed to the driver.
  if (item.item == SessionItem::kUnmatched) {
    std::cout << "  -> not run: " << item.translation.message << '\n';
    return;
  }
  // The refusal's fields as cut from the line the driver read.
  RawRecordText driven;
  driven.lines.assign(1, item.translation.line);
  PrintOutcome(item.Result(), driven, read);
}

void PrintAdvice(const Options& o, const TrialSetup& setup,
                 const Framing& framing, const std::vector<TrialItem>& items,
                 int lines) {
  // Counts only items that ran; anything not refused, held ones included, counts as accepted.
  size_t records = 0, accepted = 0;
  for (const TrialItem& item : items) {
    if (!item.ran()) continue;
    ++records;
    if (item.kind != Outcome::kRefused) ++accepted;
  }
  // Framing is by line count when no record_start is set or it is inactive.
  const bool by_count =
      !framing.record_start || !framing.record_start->active();
  std::vector<TrialItem> best_items;
  const std::vector<TrialItem>* source = &items;
  // Shifts are tried only when more than half of the records were refused: with 10 run, 6 refused
  // gives 12 > 10 and tries them, while 5 refused gives 10 > 10 and does not.
  if (records > 0 && (records - accepted) * 2 > records && by_count) {
    std::cout << "\nThe driver refused " << records - accepted << " of the "
              << records << " raw records of the sample.";
    if (lines < 2) {
      std::cout << " A raw record has one line, so no shifted framing can "
                   "help.\n";
    } else {
      ShiftResult best = TryShifts(setup, framing, o.records, &best_items);
      // The shifted items are used only for a positive shift that beats the unshifted acceptance
      // count.
      if (best.shift > 0 && best.accepted > accepted) {
        std::cout << " Framed with its first " << best.shift
                  << (best.shift == 1 ? " line" : " lines")
                  << " left out (shift " << best.shift
                  << "), the driver accepts " << best.accepted << " of "
                  << best.records << ".\n";
        source = &best_items;
      } else {
        std::cout << " No shifted framing (1 to " << lines - 1
                  << " lines) does better.\n";
      }
    }
  }
  // When framing by record_start, no shifts were tried, so source is still &items and the function
  // returns here; a proposal is made only for count framing, from the shifted items when they won.
  if (!by_count && source == &items) return;
  std::string proposal;
  if (ProposeRecordStart(*source, &proposal)) {
    std::cout << "\nProposed record_start (in section vorize), matching the "
                 "first line of every accepted raw record and no other "
                 "line of the sample:\n  record_start = "
              << proposal << '\n';
  }
}

// The trial runs before the warnings are printed because the warnings are given the records that
// ran as their sample.
int TrySample(const Options& o, const TrialSetup& setup,
              const DriverConfig& config) {
  const Session& session = *setup.session;
  const Framing& framing = session.framing();
  const int lines = session.lines();
  std::vector<TrialItem> items;
  std::string error;
  if (!RunTrial(setup, framing, o.records, &items, &error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }
  SampleRecords sample;
  for (const TrialItem& item : items) {
    // Only items that ran join the sample passed to Warnings; stray, header and cut items are left
    // out.
    if (item.ran()) sample.push_back(item.text.lines);
  }
  PrintWarnings(session.Warnings(&sample));

  // Two span lists from the same config: the first feeds the legend and the drawing, the second
  // the cutting of fields behind an outcome.
  const std::vector<FieldSpan> drawn = ReadFields(config, true);
  const std::vector<FieldSpan> read = ReadFields(config, false);
  const bool color = ColorsOn(stdout);
  std::cout << "\nThe first raw records of "
            << DisplayName(session.inputs()[0]) << ", " << lines
            << (lines == 1 ? " line" : " lines")
            << " each, and what the driver makes of them:\n\n";
  if (session.pattern() != nullptr) {
    PrintPatternLegend(*session.pattern());
  } else {
    PrintLegend(drawn);
  }
  int shown = 0;
  for (const TrialItem& item : items)
    PrintItem(item, session.pattern() != nullptr, lines, &shown, config, drawn,
              read, color);
  // Nothing was counted as a raw record, for example when the sample held only stray or header
  // lines.
  if (shown == 0) std::cout << "\nThe sample holds no raw record.\n";
  PrintAdvice(o, setup, framing, items, lines);
  return kExitOk;
}

}  // namespace

// Parses the options, opens the session, loads the driver configuration, inspects the side files,
// prints the layout, the host settings and the framing, and then either prints the warnings alone
// or runs the sample trial.
int CheckCommand(int argc, char** argv) {
  CLI::App app{
      "Show the layout of an INI file as the driver reads it, warn about "
      "what will lose or misread calls, and try it on a sample printout "
      "without touching any pending-call store.",
      "vorize check"};
  Options o;
  AddLayoutOptions(&app, &o.layout);
  app.add_option("sample", o.sample,
                 "a sample printout, '-' for standard input");
  app.add_option("--records", o.records,
                 "how many raw records of the sample to show (default 10)")
      ->check(CLI::Range(1, 100000));
  app.add_option(
      "--run-dir", o.run_dir,
      "where to find TRUVCNVT.INT for the trial (default: the current "
      "directory); its stores are not used");
  // A non-negative status means parsing ended the command (help or an error) and is returned as
  // the exit status; a negative one goes on.
  if (int status = ParseArguments(&app, kCommand, argc, argv); status >= 0) {
    return status;
  }
  std::string error;
  Session session;
  std::vector<std::string> sample;
  // Without a sample the session opens with no input file.
  if (!o.sample.empty()) sample.push_back(o.sample);
  // A non-zero status from Open is both reported and returned as the exit status.
  if (int status = session.Open(o.layout, sample, &error)) {
    Fail(kCommand, error);
    return status;
  }
  const std::string& ini = o.layout.ini;
  const HostSettings& settings = session.settings();
  const int lines = session.lines();
  DriverConfig config;  // the inspection half's own reading
  // Loaded separately from the session's driver INI, so the listing reflects this reading rather
  // than the trial run.
  LoadDriverConfig(platform::Current(), session.driver_ini(), &config);
  // The side files of the run directory, looked at only: damage is reported
  // as a run would, and no option silences it.
  const std::string prefix = DirectoryPrefix(o.run_dir);
  for (const std::string& report : InspectSideFiles(prefix))
    Warn(kCommand, report);
  if (const PatternLayout* pattern = session.pattern()) {
    PrintPatternLayout(*pattern, ini);
  } else {
    PrintConfig(config, ini);
  }
  PrintHostSettings(settings, ini, session.settings_section());
  std::cout << "\nA raw record has " << lines
            << (lines == 1 ? " line" : " lines")
            << (settings.lines != 0 ? ""
                                    : " (the highest line the parser reads)")
            << (settings.record_start.active()
                    ? ", framed by its first line (record_start)"
                    : ", framed by line count")
            << ".\n";
  // Without a sample, the warnings are given no sample records at all.
  if (o.sample.empty()) {
    PrintWarnings(session.Warnings(nullptr));
    return kExitOk;
  }
  // The setup carries the run directory only into the trial; its stores are not used.
  TrialSetup setup;
  setup.session = &session;
  setup.run_dir = o.run_dir;
  return TrySample(o, setup, config);
}

}  // namespace tool
}  // namespace vorize
