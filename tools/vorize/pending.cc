// vorize pending: the calls held in PROC.SV and PROC.OF of a run directory.
// Inspection half: reads the files with the core's layouts.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <string>

#include "parse/call_record.h"
#include "store/pending_store.h"
#include "vorize/call_row.h"
#include "vorize/paths.h"
#include "vorize/canonical_line.h"
#include "vorize/side_files.h"
#include "vorize/store_file.h"
#include "vorize/text_table.h"
#include "vorize/tool.h"

namespace vorize {
namespace tool {
namespace {

constexpr char kCommand[] = "pending";

std::string FieldText(const uint8_t* field, size_t cap) {
  return std::string(GetText(field, cap));
}

void ListIncomingStages(const StoreFileContents& file) {
  TextTable table({"#", "status", "trunk_group", "trunk", "start", "duration",
                   "wait", "extension", "party"});
  uint8_t no_date[7] = {};
  int n = 0;
  for (const std::vector<uint8_t>& e : file.entries) {
    CallRow row = DecodeCall(e.data() + sv_entry::kRecord, no_date);
    table.AddRow({std::to_string(++n),
                  Quoted(FieldText(&e[sv_entry::kStatus], 1)),
                  Printable(row.trunk_group), Printable(row.trunk), row.start,
                  std::to_string(row.duration), std::to_string(row.wait),
                  Printable(row.extension),
                  Quoted(FieldText(&e[sv_entry::kParty], 24))});
  }
  table.Print(std::cout, "  ");
}

void ListOverflowSegments(const StoreFileContents& file) {
  TextTable table({"#", "trunk_group", "trunk", "date", "start", "duration",
                   "wait", "org", "ter"});
  int n = 0;
  for (const std::vector<uint8_t>& e : file.entries) {
    const uint8_t* date = &e[of_entry::kDate];
    CallRow row = DecodeCall(e.data() + of_entry::kRecord, date);
    std::string date_text =
        row.date.empty() ? Quoted(FieldText(date, 6)) : row.date;
    table.AddRow({std::to_string(++n), Printable(row.trunk_group),
                  Printable(row.trunk), date_text, row.start,
                  std::to_string(row.duration), std::to_string(row.wait),
                  Quoted(FieldText(&e[of_entry::kOrg], 24)),
                  Quoted(FieldText(&e[of_entry::kTer], 24))});
  }
  table.Print(std::cout, "  ");
}

// Lists one store; false when its file is damaged, foreign or unreadable.
bool ListStore(const std::string& prefix, PendingStore::Kind kind) {
  StoreFileContents file;
  std::string error;
  if (!ReadStoreFile(prefix, kind, &file, &error)) {
    Fail(kCommand, error);
    return false;
  }
  const bool sv = kind == PendingStore::Kind::kIncomingStages;
  const char* what = sv ? "incoming-call stages" : "overflow segments";
  const char* what_one = sv ? "incoming-call stage" : "overflow segment";
  if (!file.exists) {
    std::cout << file.file_name << ": no file " << file.path << ", no " << what
              << " held\n\n";
    return true;
  }
  std::cout << file.file_name << " (" << file.path << "): ";
  if (file.ignored_by_driver) {
    std::cout << "unusable\n\n";
  } else {
    std::cout << file.entries.size() << " "
              << (file.entries.size() == 1 ? what_one : what) << " held\n";
    if (!file.entries.empty()) {
      if (sv) {
        ListIncomingStages(file);
      } else {
        ListOverflowSegments(file);
      }
    }
    std::cout << '\n';
  }
  if (!file.problem.empty()) {
    Fail(kCommand, file.path + " is " + file.problem);
    return false;
  }
  return true;
}

}  // namespace

int PendingCommand(int argc, char** argv) {
  CLI::App app{
      "List the calls held in the pending-call stores PROC.SV (stages "
      "of incoming calls) and PROC.OF (segments of overflowing calls) "
      "of a run directory.",
      "vorize pending"};
  std::string run_dir = ".";
  app.add_option(
      "--run-dir", run_dir,
      "directory holding PROC.SV and PROC.OF (default: the current one)");
  if (int status = ParseArguments(&app, kCommand, argc, argv); status >= 0) {
    return status;
  }
  std::string error;
  if (!CheckDirectory(run_dir, "run directory", &error)) {
    Fail(kCommand, error);
    return kExitFailure;
  }
  const std::string prefix = DirectoryPrefix(run_dir);
  bool ok = ListStore(prefix, PendingStore::Kind::kIncomingStages);
  ok = ListStore(prefix, PendingStore::Kind::kOverflow) && ok;
  if (const int version = StoredCanonicalVersion(prefix)) {
    std::cout << "The held entries were made through a pattern layout: ";
    if (version < 0) {
      std::cout << prefix << kLayoutMarkerFile << " cannot be read.\n\n";
    } else {
      std::cout << "canonical line version " << version << " ("
                << prefix << kLayoutMarkerFile << ").\n\n";
    }
  }
  // Copies of damaged stores that runs kept before replacing them.
  const std::vector<std::string> copies = DamagedCopies(prefix);
  if (!copies.empty()) {
    std::cout << "Kept copies of damaged stores (the bytes a run could not "
                 "read, for a look by hand):\n";
    for (const std::string& name : copies) {
      std::error_code ec;
      auto size = std::filesystem::file_size(prefix + name, ec);
      std::cout << "  " << prefix << name;
      if (!ec) std::cout << " (" << size << " bytes)";
      std::cout << '\n';
    }
  }
  return ok ? kExitOk : kExitFailure;
}

}  // namespace tool
}  // namespace vorize
