// vorize table build / show: the number conversion table TRUVCNVT.INT.
// Inspection half: writes and reads the file with the core's record layout
// and its atomic, locked replace.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "parse/call_record.h"
#include "platform/platform.h"
#include "store/atomic_file.h"
#include "store/conversion_table.h"
#include "store/store_image.h"
#include "util/coding.h"
#include "util/io_error.h"
#include "util/text.h"
#include "vorize/csv.h"
#include "vorize/text_table.h"
#include "vorize/tool.h"
#include "vorize/vorize.h"

namespace vorize {
namespace tool {
namespace {

// Prefixed to every Fail and Warn of both table commands.
constexpr char kCommand[] = "table";

// One CSV row after trimming; `line` lets duplicate warnings point back to the first occurrence.
struct TableRow {
  std::string prefix;
  std::string extension;
  int line = 0;  // in the CSV
};

// A CSV field without the blanks and control characters around it.
std::string Field(const std::string& s) { return std::string(Trim(s)); }

// Reads and checks the CSV. Every refusal and warning is reported, each
// naming the CSV line; false when there was a refusal.
bool ReadTableCsv(const std::string& csv_path, std::vector<TableRow>* rows) {
  // With `ec`, a failed check returns false instead of throwing, and the open below then reports
  // the failure.
  std::error_code ec;
  if (std::filesystem::is_directory(csv_path, ec)) {
    Fail(kCommand,
         "cannot read CSV file '" + csv_path + "': it is a directory");
    return false;
  }
  std::ifstream in(csv_path, std::ios::binary);
  if (!in.is_open()) {
    Fail(kCommand,
         "cannot read CSV file '" + csv_path + "': " + std::strerror(errno));
    return false;
  }
  CsvReader reader(&in);
  std::vector<std::string> fields;
  std::string error;
  bool ok = true;
  bool first = true;
  std::map<std::string, int> seen;  // prefix -> first CSV line
  // Marks the whole read as failed but lets the loop go on, so one pass reports every bad line.
  auto refuse = [&](int line, const std::string& message) {
    Fail(kCommand, csv_path + ":" + std::to_string(line) + ": " + message);
    ok = false;
  };
  while (reader.Next(&fields, &error)) {
    const int line = reader.line();
    // A blank line arrives as a single field that is empty after trimming.
    if (fields.size() == 1 && Trim(fields[0]).empty())
      continue;  // blank line
    // Only the first non-blank record may be the header, matched without regard to case. A later
    // "prefix,extension" line is data: its prefix draws the digits warning, and "extension" has 9
    // characters, which is over the limit of 8.
    if (first) {
      first = false;
      if (fields.size() == 2 && UpperCaseAscii(Trim(fields[0])) == "PREFIX" &&
          UpperCaseAscii(Trim(fields[1])) == "EXTENSION") {
        continue;  // the header row
      }
    }
    // The reader's error is checked only after the header test, so a malformed first line is
    // refused rather than skipped.
    if (!error.empty()) {
      refuse(line, error);
      continue;
    }
    if (fields.size() != 2) {
      refuse(line, "expected 2 fields, prefix and extension, found " +
                       std::to_string(fields.size()));
      continue;
    }
    TableRow row{Field(fields[0]), Field(fields[1]), line};
    if (row.prefix.empty()) {
      refuse(line, "the prefix is empty");
    } else if (row.prefix.size() > table_record::kKeyCap) {
      refuse(line, "prefix '" + row.prefix + "' has " +
                       std::to_string(row.prefix.size()) +
                       " characters; a prefix has at most 16");
    } else if (row.prefix.find_first_not_of("0123456789") !=
               std::string::npos) {
      // Only a warning: the row is still written, because the table can hold such a key.
      Warn(kCommand, csv_path + ":" + std::to_string(line) + ": prefix '" +
                         row.prefix +
                         "' holds characters other than digits; the party "
                         "numbers it is compared with hold digits only, so it "
                         "never matches");
    }
    if (row.extension.empty()) {
      refuse(line, "the extension is empty");
    } else if (row.extension.size() > table_record::kValueCap) {
      refuse(line, "extension '" + row.extension + "' has " +
                       std::to_string(row.extension.size()) +
                       " characters; an extension has at most 8");
    } else if (!IsAlphanumeric(row.extension)) {
      refuse(line, "extension '" + row.extension +
                       "' holds characters other than letters and digits");
    }
    // Duplicates are compared on the trimmed prefix; the first line keeps its entry and later ones
    // only warn.
    if (!row.prefix.empty()) {
      auto [it, fresh] = seen.emplace(row.prefix, line);
      if (!fresh) {
        Warn(kCommand, csv_path + ":" + std::to_string(line) + ": prefix '" +
                           row.prefix + "' is already on line " +
                           std::to_string(it->second) +
                           "; the driver uses the first and never this one");
      }
    }
    // Refused rows are kept as well, since `ok` already blocks the write and the row limit below
    // should count every row.
    rows->push_back(row);
  }
  // Checked after the whole file, so line errors and the row limit are reported together.
  if (rows->size() > static_cast<size_t>(table_record::kCapacity)) {
    Fail(kCommand, csv_path + ": " + std::to_string(rows->size()) +
                       " rows; the table holds at most 500");
    ok = false;
  }
  return ok;
}

// Record 0 holds only the 16-bit count; rows follow from record 1 in CSV order, so 3 rows give 4
// zero-filled records.
std::vector<uint8_t> EncodeTable(const std::vector<TableRow>& rows) {
  std::vector<uint8_t> image((rows.size() + 1) * table_record::kSize, 0);
  EncodeFixed16(image.data() + table_record::kCount,
                static_cast<uint16_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    uint8_t* rec = image.data() + (i + 1) * table_record::kSize;
    // A key matches only a probe of its declared length, and the driver
    // probes with the prefix padded with blanks to 16 characters.
    std::string key = rows[i].prefix;
    // For example, the prefix "0049" is stored as "0049" followed by blanks up to the full key
    // width, with its length byte giving the full width.
    key.resize(table_record::kKeyCap, ' ');
    SetText(rec + table_record::kKey, table_record::kKeyCap, key);
    SetText(rec + table_record::kValue, table_record::kValueCap,
            rows[i].extension);
  }
  return image;
}

// The CSV is checked in full before anything is written, so a refusal leaves any existing table
// file untouched.
int Build(const std::string& csv_path, const std::string& out_path) {
  std::vector<TableRow> rows;
  if (!ReadTableCsv(csv_path, &rows)) {
    Fail(kCommand, "nothing written: fix the CSV and run again");
    return kExitFailure;
  }
  if (rows.empty())
    Warn(kCommand, csv_path + " has no rows: the table is empty");
  // Only a warning: the table is still written under the given name.
  if (std::filesystem::path(out_path).filename() != kConversionTableFile) {
    Warn(kCommand, std::string("the driver reads the table only as ") +
                       kConversionTableFile + " in its run directory");
  }
  std::vector<uint8_t> image = EncodeTable(rows);
  try {
    // The replace lock keeps the driver's reader out while the file changes.
    WriteFileAtomically(platform::Current(), out_path, image.data(),
                        image.size(), TargetLock::kExclusive);
  } catch (const IoError& e) {
    // IoError carries an errno value, which strerror turns into text.
    Fail(kCommand,
         "writing '" + out_path + "' failed: " + std::strerror(e.code()));
    return kExitFailure;
  }
  std::cout << "wrote " << out_path << ": " << rows.size() << " entries\n";
  return kExitOk;
}

// Reads the table as the driver would, reports any damage, and still lists every usable entry. It
// returns failure when the file is damaged, even though the listing was printed.
int Show(const std::string& path, bool as_csv) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    Fail(kCommand, "cannot read '" + path + "': it is a directory");
    return kExitFailure;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    Fail(kCommand, "cannot read '" + path + "': " + std::strerror(errno));
    return kExitFailure;
  }
  // The driver reads the header and at most 500 entries.
  const size_t wanted =
      (static_cast<size_t>(table_record::kCapacity) + 1) * table_record::kSize;
  std::vector<uint8_t> image(wanted);
  in.read(static_cast<char*>(static_cast<void*>(image.data())),
          static_cast<std::streamsize>(image.size()));
  if (in.bad()) {
    Fail(kCommand, "cannot read '" + path + "': " + std::strerror(errno));
    return kExitFailure;
  }
  // Bytes past the header and 500 entries are never read, so extra entries beyond the capacity are
  // not listed.
  image.resize(static_cast<size_t>(in.gcount()));

  // The verdict is the driver's own; the details say what it means here.
  const int32_t damage = TableImageDamage(image.data(), image.size());
  // A file of 0 or 1 bytes has no count, and it stays 0.
  int32_t count = 0;
  if (image.size() >= 2) {
    // The header's count is a signed 16-bit number.
    count = static_cast<int32_t>(DecodeFixed16(image.data() + table_record::kCount));
    // The 16-bit count is read as signed: 0xFFFF becomes -1, and 0x8000 becomes -32768.
    if (count >= 0x8000) count -= 0x10000;
  }
  // Whole records after the header. A file shorter than one record gives -1 here; the clamp below
  // raises it to 0.
  const int32_t present =
      image.empty() ? 0
                    : static_cast<int32_t>(image.size() / table_record::kSize) - 1;
  // The smallest of count, whole records and capacity, but not below 0: a count of 10 in a file
  // with 7 whole entries lists 7.
  const int32_t usable = std::max(
      0, std::min({count, present, static_cast<int32_t>(table_record::kCapacity)}));
  std::string detail;
  // A file too short for its header is described by its size, whatever the verdict.
  if (damage != 0 && image.size() < table_record::kSize) {
    detail = std::to_string(image.size()) +
             " bytes, less than its 26-byte header record";
  } else if (damage == VZ_DAMAGE_COUNT) {
    detail = "its header counts " + std::to_string(count) +
             " entries; the driver reads 0 to 500";
  } else if (damage == VZ_DAMAGE_SIZE) {
    detail = "its header counts " + std::to_string(count) +
             " entries but the file holds " + std::to_string(present) +
             "; the missing ones never match";
  } else if (damage == VZ_DAMAGE_LENGTH) {
    detail = "an entry's length byte is above its field (see the notes)";
  }
  // The damage is reported as a failure, but the listing below still runs.
  if (!detail.empty()) Fail(kCommand, path + " is damaged: " + detail);
  const bool damaged = damage != 0;
  TextTable table({"#", "prefix", "extension", "note"});
  // Keyed by the full padded key text, so duplicates are found the way the driver compares keys.
  std::map<std::string, int32_t> seen;
  CsvWriter csv(&std::cout);
  if (as_csv) csv.WriteRecord({"prefix", "extension"});
  for (int32_t i = 1; i <= usable; ++i) {
    const uint8_t* rec =
        image.data() + static_cast<size_t>(i) * table_record::kSize;
    const uint8_t* key = rec + table_record::kKey;
    const uint8_t* value = rec + table_record::kValue;
    std::string key_text(GetText(key, table_record::kKeyCap));
    std::string value_text(GetText(value, table_record::kValueCap));
    // Trailing blanks are cut, so the CSV output gives back the prefix that 'table build' pads
    // again.
    std::string prefix = key_text.substr(0, key_text.find_last_not_of(' ') + 1);
    std::string note;
    // key[0] is the length byte. A key shorter than the full width never matches the driver's
    // padded probe, and only full-width keys are checked for duplicates.
    if (key[0] > table_record::kKeyCap) {
      note =
          "length byte " + std::to_string(key[0]) + " above 16: never matches";
    } else if (key[0] != table_record::kKeyCap) {
      note = "key of " + std::to_string(key[0]) +
             " characters, not padded to 16: never matches";
    } else if (auto [it, fresh] = seen.emplace(key_text, i); !fresh) {
      note = "same prefix as #" + std::to_string(it->second) + ": never used";
    }
    // Noted in addition to any key note, joined with "; ".
    if (value[0] > table_record::kValueCap) {
      if (!note.empty()) note += "; ";
      note += "extension length byte " + std::to_string(value[0]) +
              " above 8: the driver takes 8 characters";
    }
    // The CSV output carries no notes and no row numbers, only what 'table build' reads.
    if (as_csv) {
      csv.WriteRecord({prefix, value_text});
    } else {
      table.AddRow(
          {std::to_string(i), Quoted(prefix), Quoted(value_text), note});
    }
  }
  if (!as_csv) {
    std::cout << path << ": " << usable << " entries\n";
    if (usable > 0) table.Print(std::cout, "  ");
  }
  return damaged ? kExitFailure : kExitOk;
}

}  // namespace

int TableBuildCommand(int argc, char** argv) {
  CLI::App app{
      "Write the number conversion table TRUVCNVT.INT, which reassigns "
      "outgoing calls by the longest matching prefix of the dialled number, "
      "from a CSV of prefix,extension rows.",
      "vorize table build"};
  std::string csv_path, out_path;
  app.add_option("csv", csv_path,
                 "CSV file: prefix,extension per row (header row optional)")
      ->required();
  app.add_option("-o,--output", out_path,
                 "table file to write, normally TRUVCNVT.INT")
      ->required();
  // A non-negative status from ParseArguments ends the command with that status; a negative one
  // goes on to the build.
  if (int status = ParseArguments(&app, "table build", argc, argv);
      status >= 0) {
    return status;
  }
  return Build(csv_path, out_path);
}

int TableShowCommand(int argc, char** argv) {
  CLI::App app{"List the entries of a number conversion table file.",
               "vorize table show"};
  std::string path;
  bool as_csv = false;
  app.add_option("file", path, "table file")->required();
  app.add_flag("--csv", as_csv,
               "print prefix,extension CSV that 'table build' reads");
  // As in build: a non-negative status ends the command before anything is read.
  if (int status = ParseArguments(&app, "table show", argc, argv);
      status >= 0) {
    return status;
  }
  return Show(path, as_csv);
}

}  // namespace tool
}  // namespace vorize
