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
#include <set>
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
#include "vorize/session.h"
#include "vorize/side_files.h"
#include "vorize/terminal.h"
#include "vorize/text_table.h"
#include "vorize/tool.h"

namespace vorize {
namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr char kCommand[] = "check";
// Marks of the pattern fields in the drawing, in the order of their names.
constexpr char kFieldTags[] = "dYMDseuUxnGtacpiSOvPVb";
static_assert(sizeof kFieldTags - 1 == 22, "one mark per pattern field");

struct Options {
  LayoutOptions layout;
  std::string sample;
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

void PrintWarnings(const std::vector<LayoutWarning>& warnings) {
  std::cout << '\n';
  if (warnings.empty()) {
    std::cout << "No warnings.\n";
    return;
  }
  for (const LayoutWarning& w : warnings)
    std::cout << "warning: " << FormatWarning(w) << '\n';
}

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
  size_t at = 0;
  while (at < generated.size()) {
    size_t end = generated.find('\n', at);
    if (end == std::string::npos) end = generated.size();
    std::cout << "  " << generated.substr(at, end - at) << '\n';
    at = end + 1;
  }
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

void PrintPassed(const RawRecordText& r) {
  for (const PassedLine& p : r.passed) {
    if (!p.skipped) continue;
    std::cout << "\nskipped line " << p.number << ": " << p.text << '\n';
  }
}

// The fields a record pattern captured, as spans to draw: one for each line
// a capture covers, tagged by the field's place among the field names.
std::vector<FieldSpan> CapturedSpans(const TrialItem& item) {
  std::vector<FieldSpan> spans;
  const std::vector<std::string>& names = PatternFieldNames();
  const std::vector<std::string>& lines = item.text.lines;
  for (const NamedGroup& g : item.translation.fields) {
    auto name = std::find(names.begin(), names.end(), g.name);
    if (name == names.end() || g.text.empty()) continue;
    const char tag = kFieldTags[static_cast<size_t>(name - names.begin())];
    // Line and column of the capture's first character in the joined text.
    size_t line = 0, begin = g.offset;
    while (line < lines.size() && begin > lines[line].size()) {
      begin -= lines[line].size() + 1;
      ++line;
    }
    size_t left = g.text.size();
    while (left > 0 && line < lines.size()) {
      const size_t here = std::min(left, lines[line].size() - begin);
      if (here > 0) {
        spans.push_back(FieldSpan{name->c_str(), tag, static_cast<int>(line + 1),
                                  static_cast<int>(begin + 1),
                                  static_cast<int>(here)});
      }
      left -= std::min(left, here + 1);  // and the line end
      begin = 0;
      ++line;
    }
  }
  return spans;
}

void PrintPatternLegend(const PatternLayout& layout) {
  std::cout << "Marks under the captured fields:";
  const std::vector<std::string>& names = PatternFieldNames();
  int n = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!std::binary_search(layout.used_fields.begin(),
                            layout.used_fields.end(), names[i])) {
      continue;
    }
    std::cout << (n++ % 6 == 0 ? "\n  " : "   ") << kFieldTags[i] << " "
              << names[i];
  }
  std::cout << "\n  * two fields overlap\n";
}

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
  }
}

void PrintItem(const TrialItem& item, int lines, int* shown,
               const DriverConfig& config, const std::vector<FieldSpan>& drawn,
               const std::vector<FieldSpan>& read, bool color) {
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
  ++*shown;
  std::cout << "\nraw record " << *shown << ", " << r.file << " line"
            << (r.first_line == r.last_line ? " " : "s ") << r.first_line;
  if (r.last_line != r.first_line) std::cout << "-" << r.last_line;
  std::cout << ":\n";
  const bool pattern = item.item == SessionItem::kUnmatched ||
                       item.translation.kind == Translation::kLine;
  DrawRecord(r, pattern ? CapturedSpans(item) : drawn, color);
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
  if (!pattern) {
    PrintOutcome(item.Result(), r, read);
    NoteStatusFallback(config, r);
    return;
  }
  PrintTranslation(item);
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
  size_t records = 0, accepted = 0;
  for (const TrialItem& item : items) {
    if (!item.ran) continue;
    ++records;
    if (item.kind != Outcome::kRefused) ++accepted;
  }
  const bool by_count =
      !framing.record_start || !framing.record_start->active();
  std::vector<TrialItem> best_items;
  const std::vector<TrialItem>* source = &items;
  if (records > 0 && (records - accepted) * 2 > records && by_count) {
    std::cout << "\nThe driver refused " << records - accepted << " of the "
              << records << " raw records of the sample.";
    if (lines < 2) {
      std::cout << " A raw record has one line, so no shifted framing can "
                   "help.\n";
    } else {
      ShiftResult best = TryShifts(setup, framing, o.records, &best_items);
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
  if (!by_count && source == &items) return;
  std::string proposal;
  if (ProposeRecordStart(*source, &proposal)) {
    std::cout << "\nProposed record_start (in section vorize), matching the "
                 "first line of every accepted raw record and no other "
                 "line of the sample:\n  record_start = "
              << proposal << '\n';
  }
}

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
    if (item.ran) sample.push_back(item.text.lines);
  }
  // The generated section of a pattern layout leaves nothing to warn of.
  PrintWarnings(session.pattern() != nullptr
                    ? std::vector<LayoutWarning>()
                    : CheckLayout(session.driver_ini(), o.layout.ini, lines,
                                  &sample));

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
    PrintItem(item, lines, &shown, config, drawn, read, color);
  if (shown == 0) std::cout << "\nThe sample holds no raw record.\n";
  PrintAdvice(o, setup, framing, items, lines);
  return kExitOk;
}

}  // namespace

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
  if (int status = ParseArguments(&app, kCommand, argc, argv); status >= 0) {
    return status;
  }
  std::string error;
  Session session;
  std::vector<std::string> sample;
  if (!o.sample.empty()) sample.push_back(o.sample);
  if (int status = session.Open(o.layout, sample, &error)) {
    Fail(kCommand, error);
    return status;
  }
  const std::string& ini = o.layout.ini;
  const HostSettings& settings = session.settings();
  const int lines = session.lines();
  DriverConfig config;  // the inspection half's own reading
  LoadDriverConfig(platform::Current(), session.driver_ini(), &config);
  // The side files of the run directory, looked at only: damage is reported
  // as a run would, and no option silences it.
  std::string prefix = o.run_dir == "." ? "" : o.run_dir;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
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
  if (o.sample.empty()) {
    PrintWarnings(session.pattern() != nullptr
                      ? std::vector<LayoutWarning>()
                      : CheckLayout(session.driver_ini(), ini, lines, nullptr));
    return kExitOk;
  }
  TrialSetup setup;
  setup.session = &session;
  setup.run_dir = o.run_dir;
  return TrySample(o, setup, config);
}

}  // namespace tool
}  // namespace vorize
