// vorize run: a real host. It drives the driver through the C ABI of the
// shared library (driver_host.h) in the documented calling order, one raw
// record at a time, and writes each delivered call as it comes. Only the
// --lines default and the summary's store counts come from the inspection
// half (the core's configuration reader and the store file layouts), which
// has its own copy of the process-wide state and never runs the driver.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_view.h"
#include "parse/call_record.h"
#include "store/pending_store.h"
#include "vorize/call_row.h"
#include "vorize/driver_host.h"
#include "vorize/host_settings.h"
#include "vorize/layout.h"
#include "vorize/layout_warnings.h"
#include "vorize/output.h"
#include "vorize/paths.h"
#include "vorize/canonical_line.h"
#include "vorize/raw_input.h"
#include "vorize/session.h"
#include "vorize/side_files.h"
#include "vorize/store_file.h"
#include "vorize/terminal.h"
#include "vorize/tool.h"
#include "vorize/vorize.h"

namespace vorize {
namespace tool {
namespace {

constexpr char kCommand[] = "run";
// DrvProcessEnd with this run directory text writes no store.
constexpr char kNoSave[] = VZ_RUN_DIR_DUMMY;

struct Options {
  LayoutOptions layout;
  std::string run_dir = ".";
  bool quiet = false;
  std::string format = "csv";
  std::string rejects;
  std::string orphans;
  std::vector<std::string> inputs;
};

struct Counts {
  uint64_t records = 0;
  uint64_t delivered = 0;
  uint64_t held = 0;
  uint64_t incomplete = 0;  // cut short by the end of an input
  uint64_t cut = 0;         // cut short by the next record start
  uint64_t cut_by_header = 0;
  uint64_t unmatched = 0;   // raw records a pattern layout cannot translate
  uint64_t stray = 0;
  uint64_t cleaned = 0;                 // lines that lost printer control bytes
  std::map<int32_t, uint64_t> refused;  // by error code
  std::map<int32_t, uint64_t> dropped;  // held entries, by reason
};

std::string LineRange(const RawRecordText& r) {
  std::string out = r.file + ":" + std::to_string(r.first_line);
  if (r.last_line != r.first_line) out += "-" + std::to_string(r.last_line);
  return out;
}

void WriteLines(std::ostream& out, const SessionItem& item) {
  for (const std::string& line : item.text.lines) out << "  | " << line << '\n';
  // A pattern layout's record as the driver got it.
  if (item.translation.kind == Translation::kLine) {
    std::string_view line = item.translation.line;
    line = line.substr(0, line.find_last_not_of(' ') + 1);
    out << "  = " << line << '\n';
    for (const std::string& why : item.translation.unfit)
      out << "  ? " << why << '\n';
  }
}

void WriteReject(std::ostream& out, const SessionItem& item, int32_t code) {
  out << LineRange(item.text) << ": refused, error " << code << " "
      << ErrorName(code) << " (" << ErrorMeaning(code) << ")\n";
  WriteLines(out, item);
}

void WriteUnmatched(std::ostream& out, const SessionItem& item) {
  out << LineRange(item.text) << ": not run: " << item.translation.message
      << "\n";
  WriteLines(out, item);
}

// A framing fault: a record cut short, or a stray line.
void WriteFault(std::ostream& out, const RawRecordText& r, int lines) {
  out << LineRange(r) << ": ";
  switch (r.frame) {
    case RawRecordText::kCutByEnd:
      out << "not run: the input ends after " << r.lines.size() << " of the "
          << lines << " lines of a raw record\n";
      break;
    case RawRecordText::kCutByStart:
      out << "not run: the record start at line " << r.cut_at << " comes after "
          << r.lines.size() << " of the " << lines
          << " lines of a raw record\n";
      break;
    case RawRecordText::kCutByHeader:
      out << "not run: the header line at line " << r.cut_at << " comes after "
          << r.lines.size() << " of the " << lines
          << " lines of a raw record\n";
      break;
    default:
      out << "stray line: no record start, and in no raw record\n";
      break;
  }
  for (const std::string& line : r.lines) out << "  | " << line << '\n';
}

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A file the run writes beside its calls: --rejects, --orphans.
bool OpenSideOutput(const std::string& path, const char* what,
                    std::ofstream* file) {
  file->open(path, std::ios::binary | std::ios::trunc);
  if (file->is_open()) return true;
  Fail(kCommand, std::string("cannot write ") + what + " file '" + path +
                     "': " + std::strerror(errno));
  return false;
}

// Whether a file can be made in `dir`: the stores are saved there at the
// end, and a run that cannot save them should not read its input at all.
bool CheckWritable(const std::string& dir, std::string* error) {
  std::string probe = dir + "/.vorize-write-XXXXXX";
  std::vector<char> name(probe.begin(), probe.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *error = "run directory '" + dir +
             "' cannot be written, so the pending-call stores could not be "
             "saved: " +
             std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(name.data());
  return true;
}

void PrintDropped(const Counts& c, const std::string& orphans) {
  uint64_t total = 0;
  std::string by_reason;
  for (const auto& [reason, n] : c.dropped) {
    total += n;
    by_reason += (by_reason.empty() ? "" : ", ") +
                 std::string(DropReasonName(reason)) + " " + std::to_string(n);
  }
  if (total == 0) return;
  std::cerr << "vorize run: " << Plural(total, "held entry", "held entries")
            << " left the stores without becoming a call (" << by_reason << ")";
  if (orphans.empty()) {
    std::cerr << "; --orphans FILE writes them as rows to bill by hand\n";
  } else {
    std::cerr << "; written to " << orphans << "\n";
  }
}

void PrintSummary(const Counts& c, const std::string& store_note) {
  uint64_t refused = 0;
  for (const auto& [code, n] : c.refused) refused += n;
  std::cerr << "vorize run: " << Plural(c.records, "raw record", "raw records")
            << " read, " << Plural(c.delivered, "call", "calls")
            << " delivered, " << c.held << " held, " << refused << " refused";
  if (!c.refused.empty()) {
    std::cerr << " (";
    bool first = true;
    for (const auto& [code, n] : c.refused) {
      if (!first) std::cerr << ", ";
      first = false;
      std::cerr << ErrorName(code) << " " << code << ": " << n;
    }
    std::cerr << ")";
  }
  if (c.incomplete > 0)
    std::cerr << ", " << c.incomplete << " incomplete at the end of an input";
  if (c.unmatched > 0)
    std::cerr << ", " << c.unmatched << " unmatched by the pattern layout";
  if (c.cut > 0)
    std::cerr << ", " << c.cut << " cut short by the next record start";
  if (c.cut_by_header > 0)
    std::cerr << ", " << c.cut_by_header << " cut short by a header line";
  if (c.stray > 0)
    std::cerr << ", " << Plural(c.stray, "stray line", "stray lines");
  std::cerr << "\n";
  if (c.cleaned > 0) {
    std::cerr << "vorize run: printer control bytes removed from "
              << Plural(c.cleaned, "line", "lines") << "\n";
  }
  if (!store_note.empty()) std::cerr << "vorize run: " << store_note << "\n";
}

// "pending: PROC.SV 2 entries, PROC.OF 0 entries", read from the files the
// run has just written in the current directory.
std::string StoreNote() {
  std::string note = "pending after the run:";
  for (PendingStore::Kind kind :
       {PendingStore::Kind::kIncomingStages, PendingStore::Kind::kOverflow}) {
    StoreFileContents file;
    std::string error;
    note += kind == PendingStore::Kind::kIncomingStages ? " " : ", ";
    if (!ReadStoreFile("", kind, &file, &error)) {
      note += PendingStore(kind, record::kStoreKeyLayout).file_name() +
              " unreadable";
      continue;
    }
    note +=
        file.file_name + " " + Plural(file.entries.size(), "entry", "entries");
  }
  return note;
}

// A pattern layout's held entries hold texts cut from its canonical line, so
// a run directory keeps to the version its entries were made through.
bool CheckCanonicalVersion(const std::string& dir, std::string* error) {
  const int stored = StoredCanonicalVersion(dir);
  if (stored == kCanonicalLayoutVersion) return true;
  if (stored == 0) return RecordCanonicalVersion(dir, error);
  *error = "the run directory's " + std::string(kLayoutMarkerFile) +
           (stored < 0 ? " cannot be read"
                       : " says its held calls were made through canonical "
                         "line version " + std::to_string(stored)) +
           ", and this vorize makes version " +
           std::to_string(kCanonicalLayoutVersion) +
           ": a held call would not find its continuation. Finish the held "
           "calls with the vorize that made them, or run in a new directory";
  return false;
}

int Run(const Options& o) {
  std::string error;
  // Everything the user named is checked and resolved before the run
  // directory becomes the current directory.
  if (!CheckDirectory(o.run_dir, "run directory", &error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }
  Session session;
  const std::vector<std::string> stdin_only{"-"};
  if (int status = session.Open(o.layout, o.inputs.empty() ? stdin_only : o.inputs,
                                &error)) {
    Fail(kCommand, error);
    return status;
  }
  std::string ini_for_driver;
  if (!session.DriverIniFrom(o.run_dir, &ini_for_driver, &error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }
  const int lines = session.lines();
  if (!o.quiet) {
    for (const LayoutWarning& w : session.Warnings(nullptr))
      Warn(kCommand, FormatWarning(w));
  }
  if (!CheckWritable(o.run_dir, &error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }
  const std::string dir_prefix = DirectoryPrefix(o.run_dir);
  if (session.pattern() != nullptr &&
      !CheckCanonicalVersion(dir_prefix, &error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }
  std::ofstream rejects_file;
  std::ostream* rejects = &std::cerr;
  if (!o.rejects.empty()) {
    if (!OpenSideOutput(o.rejects, "rejects", &rejects_file))
      return kExitFailure;
    rejects = &rejects_file;
  }
  std::ofstream orphans_file;
  std::unique_ptr<OrphanWriter> orphans;
  if (!o.orphans.empty()) {
    if (!OpenSideOutput(o.orphans, "orphans", &orphans_file))
      return kExitFailure;
    orphans = std::make_unique<OrphanWriter>(o.format, &orphans_file);
    orphans->Begin();
  }
  std::error_code entered;
  std::filesystem::current_path(o.run_dir, entered);
  if (entered) {
    Fail(kCommand, "cannot enter run directory '" + o.run_dir +
                       "': " + entered.message());
    return kExitFailure;
  }

  // The driver's stores live in the current directory (the run directory),
  // and so does the conversion table, which it opens by its bare name.
  // Declared before the driver, whose last events may come as it goes.
  Counts counts;
  bool interrupted_reported = false;
  DriverHost driver;
  driver.SetEventHandler([&](const VzEvent& e) {
    auto text = [](const uint8_t* p) {
      return p == nullptr
                 ? std::string()
                 : std::string(reinterpret_cast<const char*>(p + 1), p[0]);
    };
    if (e.kind == VZ_EVENT_DAMAGED) {
      // No option silences this: the run goes on without what it lost.
      const std::string file = text(e.file);
      const std::string kept = text(e.kept_as);
      std::cout.flush();
      if (e.reason == VZ_DAMAGE_INTERRUPTED) {
        // One event per store, one line on the pair; a store that is not
        // there has nothing to keep.
        if (!interrupted_reported) {
          interrupted_reported = true;
          std::cerr << "vorize run: " << InterruptedSaveReport(dir_prefix)
                    << std::endl;
        }
        std::error_code ec;
        if (kept.empty() && !std::filesystem::exists(file, ec)) return;
      }
      std::cerr << "vorize run: "
                << DamageReport(e.store, dir_prefix + file, e.reason,
                                kept.empty() ? kept : dir_prefix + kept, false)
                << std::endl;
      return;
    }
    // Entries emptied unsaved belong to trial and failed runs, whose input
    // is run again.
    if (e.kind != VZ_EVENT_DROPPED || e.reason == VZ_DROP_DISCARDED) return;
    ++counts.dropped[e.reason];
    if (orphans) orphans->Write(e.store, e.reason, e.entry, e.entry_size);
  });
  if (!driver.Open(ini_for_driver, &error) || !driver.Start("", &error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }

  std::unique_ptr<CallWriter> writer = MakeCallWriter(o.format, &std::cout);
  SessionReader reader(session, session.framing());
  const RawInput& input = reader.input();
  // Rows go out one by one when records may trickle in, or when a person
  // watches them beside the refusals on standard error.
  const bool live = input.live() || IsTerminal(stdout);
  ProgressLine progress(!o.quiet);
  SessionItem item;
  const RawRecordText& record = item.text;
  writer->Begin();
  if (live) writer->Flush();
  bool output_failed = false;
  while (reader.Next(&item, &error)) {
    if (item.kind == SessionItem::kHeader) continue;
    if (item.kind == SessionItem::kFault) {
      ++(record.frame == RawRecordText::kStray        ? counts.stray
         : record.frame == RawRecordText::kCutByEnd   ? counts.incomplete
         : record.frame == RawRecordText::kCutByStart ? counts.cut
                                                      : counts.cut_by_header);
      progress.Clear();
      WriteFault(*rejects, record, lines);
      continue;
    }
    ++counts.records;
    if (item.kind == SessionItem::kUnmatched) {
      ++counts.unmatched;
      progress.Clear();
      WriteUnmatched(*rejects, item);
      continue;
    }
    Outcome outcome = driver.Process(item.driver_lines());
    switch (outcome.kind) {
      case Outcome::kDelivered:
        ++counts.delivered;
        writer->Write(outcome.record, outcome.date);
        if (live) writer->Flush();
        break;
      case Outcome::kHeld:
        ++counts.held;
        break;
      case Outcome::kRefused:
        ++counts.refused[outcome.error_code];
        progress.Clear();
        WriteReject(*rejects, item, outcome.error_code);
        break;
    }
    if (!std::cout || !*rejects) {
      output_failed = true;
      break;
    }
    progress.Update(counts.records, input.bytes_read(), input.total_bytes());
  }
  writer->Flush();
  rejects->flush();
  progress.Clear();
  counts.cleaned = input.lines_cleaned();
  if (!std::cout || !*rejects) output_failed = true;

  // A run that could not read all of its input or write all of its output
  // saves nothing, so the same input can simply be run again.
  if (!error.empty() || output_failed) {
    int ignored = 0;
    driver.End(kNoSave, &ignored);
    PrintSummary(counts, "");
    Fail(kCommand, (output_failed ? std::string("writing the output failed: ") +
                                        std::strerror(errno)
                                  : error) +
                       "; the pending-call stores were left as they were");
    return kExitFailure;
  }
  int code = 0;
  if (!driver.End("", &code)) {
    PrintSummary(counts, "");
    Fail(kCommand, "saving the pending-call stores PROC.SV and PROC.OF in '" +
                       o.run_dir + "' failed: " + std::strerror(code));
    return kExitFailure;
  }
  orphans_file.flush();
  PrintSummary(counts, StoreNote());
  PrintDropped(counts, o.orphans);
  if (!o.orphans.empty() && !orphans_file) {
    Fail(kCommand, "writing the orphans file '" + o.orphans +
                       "' failed: " + std::strerror(errno));
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

int RunCommand(int argc, char** argv) {
  CLI::App app{
      "Run printouts through the driver, as a call-accounting host "
      "does, and write one row per delivered call. Refused raw records "
      "go to standard error (or --rejects) with their file and line "
      "numbers; a summary follows at the end.",
      "vorize run"};
  Options o;
  AddLayoutOptions(&app, &o.layout);
  app.add_option(
      "--run-dir", o.run_dir,
      "directory of PROC.SV, PROC.OF and TRUVCNVT.INT; the driver runs "
      "in it (default: the current directory)");
  app.add_option("--format", o.format,
                 "csv (RFC 4180, header row) or json (JSON Lines)")
      ->check(CLI::IsMember({"csv", "json"}));
  app.add_option(
      "--rejects", o.rejects,
      "write refused raw records to this file instead of standard error");
  app.add_option("--orphans", o.orphans,
                 "write each held entry that leaves a store without becoming "
                 "a call to this file, as rows like the calls (CSV or JSON "
                 "Lines) with its store and reason");
  app.add_flag("--quiet,-q", o.quiet,
               "no layout warnings and no progress line");
  app.add_option("input", o.inputs,
                 "printout files, '-' for standard input (the default)");
  if (int status = ParseArguments(&app, kCommand, argc, argv); status >= 0) {
    return status;
  }
  std::ios::sync_with_stdio(false);
  std::signal(SIGPIPE, SIG_IGN);  // a closed output is an error we report
  return Run(o);
}

}  // namespace tool
}  // namespace vorize
