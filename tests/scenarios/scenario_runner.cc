/*
 * Runs driver scenarios: each scenario directory holds a script of one-word commands, which a
 * Runner executes inside a freshly emptied scratch directory, calling the driver's entry points
 * and appending a readable line or block to a transcript for every call. ScenarioMain reads the
 * options, passes each directory through RunScenario, and then prints the transcript, writes it to
 * an output directory, compares it with the directory's expected file, or rewrites that file. Run
 * splits the script, dispatches each line through kCommands and always finishes with CleanUp,
 * which ends an open run and closes open handles so later scenarios in the same process start
 * clean. Delivered call records are decoded through kFields, and the delivery array is pre-filled
 * with a marker byte so stray writes show.
 */
#include "scenario_runner.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "host/vz_host.h"
#include "util/coding.h"

namespace vorize {
namespace scenario {
namespace {

namespace fs = std::filesystem;

constexpr char kScriptFile[] = "scenario.txt";
constexpr char kExpectedFile[] = "expected.txt";
constexpr char kTableFile[] = "TRUVCNVT.INT";
// Environment variable that the today command sets for the driver to read.
constexpr char kTodayVariable[] = "VORIZE_TODAY";
// When set to exactly "1", it turns --check into --update.
constexpr char kUpdateVariable[] = "VORIZE_UPDATE_SCENARIOS";

// The conversion table file: 26-byte records, record 0 holds the count.
constexpr size_t kTableRecordSize = 26;
// A key's length byte sits at offset 0, followed by its characters; shorter keys are padded with
// spaces to this size.
constexpr size_t kTableKeyCap = 16;
// Offset of the value's length byte, right after the 1 + 16 key bytes; the value's characters
// follow, and 17 + 1 + 8 gives the 26-byte record.
constexpr size_t kTableValue = 17;
constexpr size_t kTableValueCap = 8;

// Slots the driver did not deliver into are filled with this byte, so that a
// write past the delivered slots shows in the transcript.
constexpr uint8_t kSlotFill = 0xEE;
// The whole delivery array handed to process_line: VZ_SLOT_COUNT slots of VZ_SLOT_SIZE bytes each.
constexpr size_t kArraySize = VZ_SLOT_SIZE * VZ_SLOT_COUNT;

// The call record as a host reads it: the documented layout, written down
// here independently of the driver's own definition.
enum class Kind { kText, kU8, kU16, kS32, kDouble, kFlags };

// One field of the call record: where it starts and how ShowRecord renders it.
struct Field {
  const char* name;
  size_t offset;
  Kind kind;
  // Used only for kText, where the field is a length byte followed by cap characters, so it spans
  // cap + 1 bytes.
  size_t cap;  // capacity of a text field
};

// Offsets and widths must match the driver's record byte for byte; for example, Extension takes
// bytes 0..8 (length byte plus 8 characters), so PrevExtension starts at 9.
constexpr Field kFields[] = {
    {"Extension", 0, Kind::kText, 8},   {"PrevExtension", 9, Kind::kText, 8},
    {"TrunkGroup", 18, Kind::kText, 6}, {"Trunk", 25, Kind::kText, 6},
    {"StartMinute", 32, Kind::kU16, 0}, {"StartSecond", 34, Kind::kU8, 0},
    {"Duration", 35, Kind::kS32, 0},    {"WaitTime", 39, Kind::kU16, 0},
    {"Pulses", 41, Kind::kS32, 0},      {"Cost", 49, Kind::kDouble, 0},
    {"Flags", 65, Kind::kFlags, 0},     {"PartyNumber", 69, Kind::kText, 24},
    {"Account", 95, Kind::kText, 12},   {"Service", 116, Kind::kU8, 0},
};

// Bytes the driver never writes; the host zeroes them, so they must stay 0.
constexpr std::pair<size_t, size_t> kReserved[] = {
    {45, 4}, {57, 8}, {94, 1}, {108, 8}, {117, 67}};

// Bits that ShowFlags names, in this order; any set bit missing from this table is printed as
// other:.
constexpr std::pair<uint32_t, const char*> kFlagNames[] = {
    {VZ_FLAG_OUTGOING, "Outgoing"},   {VZ_FLAG_INCOMING, "Incoming"},
    {VZ_FLAG_CONVERTED, "Converted"}, {VZ_FLAG_PRIVATE, "Private"},
    {VZ_FLAG_BIT9, "Bit9"},           {VZ_FLAG_BIT11, "Bit11"},
    {VZ_FLAG_BIT12, "Bit12"},         {VZ_FLAG_BIT13, "Bit13"},
};

// Names for the error code written by process_line; ErrorName prints "unknown" for any code not
// listed.
constexpr std::pair<int32_t, const char*> kErrorNames[] = {
    {VZ_ERR_NONE, "none"},
    {VZ_ERR_EXTENSION, "ErrExtension"},
    {VZ_ERR_DATE, "ErrDate"},
    {VZ_ERR_TIME, "ErrTime"},
    {VZ_ERR_DURATION, "ErrDuration"},
    {VZ_ERR_PULSES, "ErrPulses"},
    {VZ_ERR_COST, "ErrCost"},
    {VZ_ERR_BAD_CALL, "ErrBadCall"},
};

// Reasons attached to a dropped event, looked up through NameOf.
constexpr std::pair<int32_t, const char*> kDropNames[] = {
    {VZ_DROP_UNMATCHED, "unmatched"}, {VZ_DROP_REPLACED, "replaced"},
    {VZ_DROP_EVICTED, "evicted"},     {VZ_DROP_DISCARDED, "discarded"},
    {VZ_DROP_UNUSED, "unused"},
};
// Reasons attached to a damaged event.
constexpr std::pair<int32_t, const char*> kDamageNames[] = {
    {VZ_DAMAGE_UNREADABLE, "unreadable"}, {VZ_DAMAGE_ENTRY_SIZE, "entry-size"},
    {VZ_DAMAGE_COUNT, "count"},           {VZ_DAMAGE_SIZE, "size"},
    {VZ_DAMAGE_LENGTH, "length"}, {VZ_DAMAGE_INTERRUPTED, "interrupted"},
};
// Which store an event is about; ShowEvent treats every store except SV with the OF entry layout.
constexpr std::pair<int32_t, const char*> kStoreNames[] = {
    {VZ_STORE_SV, "PROC.SV"},
    {VZ_STORE_OF, "PROC.OF"},
    {VZ_STORE_TABLE, "table"},
};

// Linear search where the first match wins; a value missing from the table prints as "?", so the
// transcript still shows an unexpected reason.
template <size_t N>
const char* NameOf(const std::pair<int32_t, const char*> (&names)[N],
                   int32_t value) {
  for (const auto& [v, name] : names) {
    if (v == value) return name;
  }
  return "?";
}

// The attribute lets GCC and Clang check each call's arguments against its format string.
std::string Format(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Formats into a 256-byte stack buffer. vsnprintf returns the length it would have written, so a
// longer result is cut to the 255 characters that fit, and an encoding error gives an empty
// string.
std::string Format(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n) < sizeof buffer
                                 ? static_cast<size_t>(n)
                                 : sizeof buffer - 1);
}

// `text` in double quotes, with \\, \" and \xNN for anything not printable.
std::string Quote(const uint8_t* chars, size_t n) {
  std::string out = "\"";
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = chars[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      out += Format("\\x%02X", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

// Takes the size from the string, so embedded NUL bytes are quoted as \x00 instead of ending the
// text.
std::string Quote(const std::string& text) {
  return Quote(AsBytes(text.data()), text.size());
}

// A length-prefixed field; a length byte above the capacity is shown, and
// only the capacity's characters are read.
std::string ShowText(const uint8_t* field, size_t cap) {
  // With cap 8, a length byte of 12 shows 8 characters followed by " (length byte 12)", and no
  // byte beyond the field is read.
  size_t n = field[0] <= cap ? field[0] : cap;
  std::string out = Quote(field + 1, n);
  if (field[0] > cap) out += Format(" (length byte %u)", field[0]);
  return out;
}

// Prints the hex value first, then the name of each table bit that is set; whatever set bits
// remain after clearing the named ones are printed as other:, so no bit goes unseen.
std::string ShowFlags(uint32_t flags) {
  std::string out = Format("0x%04" PRIX32, flags);
  uint32_t rest = flags;
  for (const auto& [bit, name] : kFlagNames) {
    if ((flags & bit) == 0) continue;
    out += ' ';
    out += name;
    rest &= ~bit;
  }
  if (rest != 0) out += Format(" other:0x%04" PRIX32, rest);
  return out;
}

// Like NameOf, but an unknown code reads "unknown" instead of "?".
std::string ErrorName(int32_t code) {
  for (const auto& [value, name] : kErrorNames) {
    if (value == code) return name;
  }
  return "unknown";
}

// One line per kFields entry, indented four spaces with the name padded to 13 columns, then a
// derived start time, then any reserved span that is not all zero.
std::string ShowRecord(const uint8_t* record) {
  std::string out;
  for (const Field& field : kFields) {
    const uint8_t* p = record + field.offset;
    std::string value;
    switch (field.kind) {
      case Kind::kText:
        value = ShowText(p, field.cap);
        break;
      case Kind::kU8:
        value = Format("%u", p[0]);
        break;
      case Kind::kU16:
        value = Format("%u", DecodeFixed16(p));
        break;
      case Kind::kS32:
        value = Format("%" PRId32, DecodeSigned32(p));
        break;
      case Kind::kDouble:
        // The bits decide; the decimal form is for the reader.
        value =
            Format("%.6f [%016" PRIX64 "]", DecodeDouble(p), DecodeFixed64(p));
        break;
      case Kind::kFlags:
        value = ShowFlags(DecodeFixed32(p));
        break;
    }
    out += Format("    %-13s %s\n", field.name, value.c_str());
  }
  // StartMinute counts minutes into the day, so 754 shows as 12:34, with the StartSecond byte
  // appended as the seconds.
  uint32_t minute = DecodeFixed16(record + 32);
  out += Format("    %-13s %02u:%02u:%02u\n", "(start)", minute / 60,
                minute % 60, record[34]);
  // Each reserved span with any non-zero byte is printed once and in full; spans that are all zero
  // print nothing.
  for (const auto& [offset, size] : kReserved) {
    for (size_t i = 0; i < size; ++i) {
      if (record[offset + i] == 0) continue;
      out += Format("    reserved at %lu:", static_cast<unsigned long>(offset));
      for (size_t j = 0; j < size; ++j)
        out += Format(" %02X", record[offset + j]);
      out += '\n';
      break;
    }
  }
  return out;
}

// Sixteen bytes a line; a run of lines equal to the one before is shown as
// one "*" line, as hexdump does.
std::string Hex(const std::vector<uint8_t>& bytes) {
  // Offsets are printed as six hex digits, so a 40-byte file gives lines at 000000, 000010 and
  // 000020, the last holding 8 bytes.
  constexpr size_t kPerLine = 16;
  std::string out;
  bool skipping = false;
  for (size_t i = 0; i < bytes.size(); i += kPerLine) {
    size_t n = std::min(kPerLine, bytes.size() - i);
    // Folds only a full 16-byte line that equals the 16 bytes just before it. A short last line is
    // never folded, and the line that ends a run is printed in full with its own offset.
    if (i >= kPerLine && n == kPerLine &&
        std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(i - kPerLine),
                   bytes.begin() + static_cast<std::ptrdiff_t>(i),
                   bytes.begin() + static_cast<std::ptrdiff_t>(i))) {
      // A run of any length gives a single "*" line.
      if (!skipping) out += "    *\n";
      skipping = true;
      continue;
    }
    skipping = false;
    out += Format("    %06lX ", static_cast<unsigned long>(i));
    for (size_t j = i; j < i + n; ++j) out += Format(" %02X", bytes[j]);
    out += '\n';
  }
  return out;
}

// Reads the whole file as bytes. Returns false if the file cannot be opened or a read error
// occurs; reaching end of file is not an error.
bool ReadFile(const fs::path& path, std::string* contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents->assign(std::istreambuf_iterator<char>(in),
                   std::istreambuf_iterator<char>());
  return !in.bad();
}

// Truncates any existing file. The final fail() check also covers a failed open or write, since
// those set the stream's state.
bool WriteFile(const fs::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  out.close();
  return !out.fail();
}

// Lines without their end (LF or CRLF); a last line without LF counts.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // An empty text gives no lines, and a final LF adds no empty last line, because the loop stops
  // when start reaches the end.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Removes only one CR directly before the LF, so "a\r\r\n" becomes "a\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Raw records of a printout: runs of non-blank lines.
std::vector<std::vector<std::string>> SplitRecords(
    const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> current;
  for (const std::string& line : lines) {
    // A line holding only spaces and tabs counts as blank, and several blank lines in a row end
    // just one record.
    if (line.find_first_not_of(" \t") == std::string::npos) {
      if (!current.empty()) records.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(line);
    }
  }
  if (!current.empty()) records.push_back(std::move(current));
  return records;
}

// The whole text must be a base-10 number within int32 range; on any failure *value keeps its
// previous value.
bool ParseInt(const std::string& text, int32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// Executes one scenario script against the driver. The state kept between commands includes the
// current handle, the open handles, whether a run is open, the preset count, the running record
// number and the delivery array; all of it begins empty in each new Runner.
class Runner {
 public:
  Runner(const EntryPoints& entry, const HostHooks& hooks, fs::path dir,
         fs::path work, std::string* out)
      : entry_(entry),
        hooks_(hooks),
        dir_(std::move(dir)),
        work_(std::move(work)),
        out_(out),
        records_(kArraySize) {}

  bool Run(std::string* error);

 private:
  using Handler = bool (Runner::*)(const std::string& argument);
  struct Command {
    const char* name;
    Handler handler;
  };
  // Command table that Run searches by exact name.
  static const Command kCommands[];

  // Prefixes the message with the script name and the 1-based line of the running command, and
  // returns false so a handler can end with return Fail(...); Run copies error_ to the caller.
  bool Fail(const std::string& message) {
    error_ = Format("%s:%lu: ", kScriptFile,
                    static_cast<unsigned long>(line_number_)) +
             message;
    return false;
  }
  // The lines after the command up to a blank line (or the end).
  std::vector<std::string> TakeBlock();
  void Emit(const std::string& text) { *out_ += text; }
  void EmitLastError();
  void ProcessRecord(const std::vector<std::string>& lines);
  void CleanUp();

  bool Today(const std::string& argument);
  bool Table(const std::string& argument);
  bool Copy(const std::string& argument);
  bool HexFile(const std::string& argument);
  bool Version(const std::string& argument);
  bool Handle(const std::string& argument);
  bool Use(const std::string& argument);
  bool Init(const std::string& argument);
  bool Start(const std::string& argument);
  bool Count(const std::string& argument);
  bool Record(const std::string& argument);
  bool Printout(const std::string& argument);
  bool End(const std::string& argument);
  bool Close(const std::string& argument);
  bool Files(const std::string& argument);
  bool Dump(const std::string& argument);
  bool Events(const std::string& argument);
  bool MakeDir(const std::string& argument);
  bool Same(const std::string& argument);
  bool Expect(const std::string& argument);

  static void VZ_CALL OnEvent(void* context, const VzEvent* event);
  void ShowEvent(const VzEvent& event);

  // Held by reference, so the caller's EntryPoints and HostHooks must outlive the Runner.
  const EntryPoints& entry_;
  const HostHooks& hooks_;
  const fs::path dir_;
  const fs::path work_;
  // Transcript owned by the caller; every command appends to it through Emit.
  std::string* out_;

  std::vector<std::string> script_;
  size_t next_line_ = 0;    // index into script_
  size_t line_number_ = 0;  // 1-based line of the running command
  std::string error_;

  // Handle passed to init, record and close; it stays 0 until a handle or use command sets it.
  int32_t handle_ = 0;
  // Indexed 1..VZ_MAX_HANDLES, with index 0 unused, so that CleanUp closes only what handle opened
  // and close has not closed since.
  bool open_handles_[VZ_MAX_HANDLES + 1] = {};
  // Set by start and cleared by end, whatever the driver answered, so CleanUp knows whether a run
  // still needs ending.
  bool run_open_ = false;
  // Count passed in to each process_line call; the slots it delivers are reported from this index
  // upward.
  int32_t preset_count_ = 0;
  // Numbers records across all record and printout commands in one scenario; it is never reset.
  int32_t record_number_ = 0;
  std::vector<uint8_t> records_;
  // Offset in the transcript just past the echoed command line, so expect searches only that
  // command's own output.
  size_t last_output_ = 0;  // where the last command's output begins
};

const Runner::Command Runner::kCommands[] = {
    {"today", &Runner::Today},     {"table", &Runner::Table},
    {"copy", &Runner::Copy},       {"hex", &Runner::HexFile},
    {"version", &Runner::Version}, {"handle", &Runner::Handle},
    {"use", &Runner::Use},         {"init", &Runner::Init},
    {"start", &Runner::Start},     {"count", &Runner::Count},
    {"record", &Runner::Record},   {"printout", &Runner::Printout},
    {"end", &Runner::End},         {"close", &Runner::Close},
    {"files", &Runner::Files},     {"dump", &Runner::Dump},
    {"events", &Runner::Events},   {"mkdir", &Runner::MakeDir},
    {"same", &Runner::Same},       {"expect", &Runner::Expect},
};

// Consumes lines from next_line_ up to the first empty line and leaves that line for Run to skip.
// A line of spaces does not end the block, and a "#" line inside it is taken as data.
std::vector<std::string> Runner::TakeBlock() {
  std::vector<std::string> block;
  while (next_line_ < script_.size() && !script_[next_line_].empty()) {
    block.push_back(script_[next_line_++]);
  }
  return block;
}

// Adds a line only when the driver reports an error, so most calls leave no trace here.
void Runner::EmitLastError() {
  // The value is the system's own error code; only whether there is one is
  // the same on every platform.
  if (entry_.last_error() != 0) Emit("  DrvLastError: non-zero\n");
}

bool Runner::Run(std::string* error) {
  std::string text;
  // The script is read from the scenario directory, and every other command resolves its file
  // names against either that directory or the scratch directory.
  if (!ReadFile(dir_ / kScriptFile, &text)) {
    *error = Format("cannot read %s", kScriptFile);
    return false;
  }
  script_ = SplitLines(text);

  // The scratch directory is wiped and recreated so that files from an earlier run cannot show up
  // in files or dump. create_directories resets ec, so only the creation's outcome is checked.
  std::error_code ec;
  fs::remove_all(work_, ec);
  fs::create_directories(work_, ec);
  if (ec) {
    *error = "cannot create the scratch directory " + work_.string();
    return false;
  }
  // Enters the scratch directory so that relative paths the driver opens land inside it; the
  // previous directory is restored after CleanUp.
  fs::path previous = fs::current_path(ec);
  fs::current_path(work_, ec);
  if (ec) {
    *error = "cannot enter the scratch directory " + work_.string();
    return false;
  }

  bool ok = true;
  // The loop stops at the first handler that returns false; the rest of the script does not run.
  while (ok && next_line_ < script_.size()) {
    // Set before next_line_ advances, so Fail reports the command's own 1-based line even after
    // TakeBlock has consumed more lines.
    line_number_ = next_line_ + 1;
    std::string line = script_[next_line_++];
    if (line.empty() || line[0] == '#') continue;
    // The name ends at the first space and the rest is the argument, so "copy a.txt b.txt" gives
    // copy and "a.txt b.txt".
    size_t space = line.find(' ');
    std::string name = line.substr(0, space);
    std::string argument =
        space == std::string::npos ? std::string() : line.substr(space + 1);
    // Strips one pair of enclosing quotes, so start "" passes an empty directory; a quote at only
    // one end is kept.
    if (argument.size() >= 2 && argument.front() == '"' &&
        argument.back() == '"') {
      argument = argument.substr(1, argument.size() - 2);
    }
    Handler handler = nullptr;
    for (const Command& command : kCommands) {
      if (name == command.name) handler = command.handler;
    }
    if (handler == nullptr) {
      ok = Fail("unknown command \"" + name + "\"");
      break;
    }
    if (handler == &Runner::Expect) {
      // Not part of the transcript: a regeneration cannot change it.
      ok = Expect(argument);
      continue;
    }
    // The echoed command goes first, and last_output_ is taken after it, so the echo is never
    // matched by expect.
    Emit("> " + line + "\n");
    last_output_ = out_->size();
    ok = (this->*handler)(argument);
  }
  // Runs whether or not a command failed, so a failing scenario still leaves the driver without
  // open runs or handles.
  CleanUp();
  fs::current_path(previous, ec);
  if (!ok) *error = error_;
  return ok;
}

void Runner::CleanUp() {
  // Detaches the sink before the calls below, so no event reaches this Runner during clean-up or
  // after it is gone.
  if (entry_.set_event_sink != nullptr) entry_.set_event_sink(nullptr, nullptr);
  if (run_open_) {
    // A "dummy" end keeps the stores open with their entries; a start from
    // a directory that does not exist empties them first, so that nothing
    // held here reaches the next scenario's run.
    std::vector<uint8_t> nowhere = host::ShortString("no-such-directory/");
    std::vector<uint8_t> dummy = host::ShortString(VZ_RUN_DIR_DUMMY);
    entry_.process_end(dummy.data());
    entry_.process_start(nowhere.data());
    entry_.process_end(dummy.data());
  }
  // Closes each handle from handle that no close command has closed.
  for (int32_t h = 1; h <= VZ_MAX_HANDLES; ++h) {
    if (open_handles_[h]) entry_.process_close(h);
  }
}

bool Runner::Today(const std::string& argument) {
  // Only the length is checked here; judging whether the date is valid is left to the driver.
  if (argument.size() != 8) return Fail("today wants YYYYMMDD");
  // The driver reads the variable once per process, when it starts: every
  // scenario run in one process must name the same day.
  static std::string* first = new std::string(argument);
  // first is a function-level static set by the first call in the process, so it outlives each
  // Runner and every later scenario is compared against it.
  if (*first != argument) {
    return Fail("today " + argument + " after today " + *first +
                " in the same process: the driver keeps the first");
  }
  hooks_.set_env(kTodayVariable, argument.c_str());
  return true;
}

// Builds the conversion table from a CSV of key,value lines. For key "ABC" and value "12", a
// record is byte 0 = 16, bytes 1..16 "ABC" plus 13 spaces, byte 17 = 2, bytes 18..19 "12", and
// zeros to byte 25.
bool Runner::Table(const std::string& argument) {
  std::string csv;
  if (!ReadFile(dir_ / argument, &csv)) return Fail("cannot read " + argument);
  // Record 0 starts as all zeros; its first two bytes receive the count once all lines are in.
  std::string table(kTableRecordSize, '\0');
  for (const std::string& line : SplitLines(csv)) {
    if (line.empty() || line[0] == '#') continue;
    // Only the first comma splits, so a value may contain commas, as long as it fits in 8
    // characters.
    size_t comma = line.find(',');
    if (comma == std::string::npos) return Fail("table line without comma");
    std::string key = line.substr(0, comma);
    std::string value = line.substr(comma + 1);
    if (key.size() > kTableKeyCap || value.size() > kTableValueCap)
      return Fail("table entry too long: " + line);
    // After padding, every key is exactly 16 characters, so every key length byte is 16.
    key.resize(kTableKeyCap, ' ');
    std::string record(kTableRecordSize, '\0');
    record[0] = static_cast<char>(key.size());
    record.replace(1, key.size(), key);
    record[kTableValue] = static_cast<char>(value.size());
    record.replace(kTableValue + 1, value.size(), value);
    table += record;
  }
  // The number of records minus the header; for example, three entries make 104 bytes, so 104 / 26
  // - 1 = 3.
  size_t count = table.size() / kTableRecordSize - 1;
  uint8_t header[2];
  EncodeFixed16(header, static_cast<uint16_t>(count));
  table[0] = static_cast<char>(header[0]);
  table[1] = static_cast<char>(header[1]);
  // Written under its fixed name in the scratch directory, where the driver runs.
  if (!WriteFile(work_ / kTableFile, table)) return Fail("cannot write table");
  Emit(Format("  %s: %lu entries\n", kTableFile,
              static_cast<unsigned long>(count)));
  return true;
}

// Copies a file from the scenario directory into the scratch directory, keeping its name when no
// second name is given.
bool Runner::Copy(const std::string& argument) {
  size_t space = argument.find(' ');
  std::string from = argument.substr(0, space);
  std::string to =
      space == std::string::npos ? from : argument.substr(space + 1);
  std::string contents;
  if (!ReadFile(dir_ / from, &contents)) return Fail("cannot read " + from);
  if (!WriteFile(work_ / to, contents)) return Fail("cannot write " + to);
  return true;
}

// Writes the hex block after the command as a binary file in the scratch directory. Spaces and
// tabs are dropped first, so "0A 1b" and "0a1B" both give the bytes 0x0A 0x1B, and an empty block
// gives an empty file.
bool Runner::HexFile(const std::string& argument) {
  std::string bytes;
  for (const std::string& line : TakeBlock()) {
    std::string digits;
    for (char c : line) {
      if (c != ' ' && c != '\t') digits += c;
    }
    // Each line on its own must hold whole bytes; a byte cannot be split across lines.
    if (digits.size() % 2 != 0) return Fail("odd number of hex digits");
    for (size_t i = 0; i < digits.size(); i += 2) {
      char* end = nullptr;
      std::string pair = digits.substr(i, 2);
      long v = std::strtol(pair.c_str(), &end, 16);
      // strtol stops at the first non-hex character, so "0G" leaves end at 'G' and is rejected.
      if (*end != '\0') return Fail("bad hex byte " + pair);
      bytes += static_cast<char>(v);
    }
  }
  if (!WriteFile(work_ / argument, bytes)) return Fail("cannot write hex file");
  return true;
}

// The buffer is VZ_VERSION_SIZE + 8 bytes, pre-filled with kSlotFill; the trailing 8 bytes reveal
// any write beyond the version field.
bool Runner::Version(const std::string&) {
  uint8_t buffer[VZ_VERSION_SIZE + 8];
  std::memset(buffer, kSlotFill, sizeof buffer);
  entry_.process_ver(buffer);
  // Shown as a length byte plus up to VZ_VERSION_SIZE - 1 characters, so the cap keeps the reading
  // within the version field.
  Emit("  DrvProcessVer: " + ShowText(buffer, VZ_VERSION_SIZE - 1) + "\n");
  for (size_t i = VZ_VERSION_SIZE; i < sizeof buffer; ++i) {
    if (buffer[i] != kSlotFill) {
      Emit("  DrvProcessVer wrote past its 9 bytes\n");
      break;
    }
  }
  EmitLastError();
  return true;
}

// Tracks only results in 1..VZ_MAX_HANDLES; any other answer is shown but leaves handle_
// unchanged.
bool Runner::Handle(const std::string&) {
  int32_t h = entry_.get_handle();
  Emit(Format("  DrvGetHandle: %" PRId32 "\n", h));
  EmitLastError();
  if (h >= 1 && h <= VZ_MAX_HANDLES) {
    handle_ = h;
    open_handles_[h] = true;
  }
  return true;
}

// Switches to any number, even one that was never returned; such a handle is not marked open, so
// CleanUp will not close it.
bool Runner::Use(const std::string& argument) {
  if (!ParseInt(argument, &handle_)) return Fail("use wants a number");
  return true;
}

// Passes the argument as a length-prefixed string made by host::ShortString, with 0 as the third
// argument.
bool Runner::Init(const std::string& argument) {
  std::vector<uint8_t> ini = host::ShortString(argument);
  entry_.init_driver(handle_, ini.data(), 0);
  Emit(Format("  DrvInitDriver(%" PRId32 ", %s)\n", handle_,
              Quote(argument).c_str()));
  EmitLastError();
  return true;
}

// run_open_ is set whatever the result, so CleanUp ends every run that start began.
bool Runner::Start(const std::string& argument) {
  std::vector<uint8_t> dir = host::ShortString(argument);
  uint8_t result = entry_.process_start(dir.data());
  Emit(Format("  DrvProcessStart(%s): %u\n", Quote(argument).c_str(), result));
  EmitLastError();
  run_open_ = true;
  return true;
}

// The count given to the next process_line calls; negative values are refused.
bool Runner::Count(const std::string& argument) {
  if (!ParseInt(argument, &preset_count_) || preset_count_ < 0)
    return Fail("count wants a number >= 0");
  return true;
}

// Feeds one record's lines to process_line and reports its result, error code, count before and
// after, date, and each delivered slot, then checks the rest of the array for bytes the driver
// should not have touched.
void Runner::ProcessRecord(const std::vector<std::string>& lines) {
  ++record_number_;
  host::LineList list(&lines);
  // The fill comes before host::PrepareWorkingRecord, so any byte neither the host nor the driver
  // writes still holds kSlotFill.
  std::memset(records_.data(), kSlotFill, records_.size());
  host::PrepareWorkingRecord(records_.data());
  uint8_t date[VZ_DATE_SIZE];
  std::memset(date, kSlotFill, sizeof date);
  // count starts at the preset. reserved and error_code start at 12345, so an output the driver
  // never writes shows as 12345.
  int32_t count = preset_count_;
  int32_t reserved = 12345;
  int32_t error_code = 12345;
  int32_t result = entry_.process_line(handle_, list.list(), 0, records_.data(),
                                       date, &count, &reserved, &error_code);
  Emit(Format("  record %" PRId32 " (%lu lines): result %" PRId32
              ", error %" PRId32 " (%s), count %" PRId32 " -> %" PRId32
              ", date %s",
              record_number_, static_cast<unsigned long>(lines.size()), result,
              error_code, ErrorName(error_code).c_str(), preset_count_, count,
              ShowText(date, VZ_DATE_SIZE - 1).c_str()));
  // Shown only when it differs from -1, so the usual case adds nothing to the line.
  if (reserved != -1) Emit(Format(", reserved %" PRId32, reserved));
  // "held" marks a line that was accepted while the count stayed where it was.
  if (result == VZ_RESULT_ACCEPTED && count == preset_count_) Emit(", held");
  Emit("\n");
  EmitLastError();
  // The delivered slots: preset .. count - 1, those within the array.
  for (int32_t slot = preset_count_; slot < count && slot < VZ_SLOT_COUNT;
       ++slot) {
    // Each slot from preset_count_ up to count, stopping at the array's end, is decoded in full.
    Emit(Format("  slot %" PRId32 ":\n", slot));
    Emit(
        ShowRecord(records_.data() + static_cast<size_t>(slot) * VZ_SLOT_SIZE));
  }
  // A count past the array is still reported, and slot 0 is printed in that case as well.
  if (count > VZ_SLOT_COUNT && count > preset_count_) {
    Emit("  slot 0 (count beyond the array):\n");
    Emit(ShowRecord(records_.data()));
  }
  // Anything else the driver changed in the array is a fault worth seeing.
  for (int32_t slot = 1; slot < VZ_SLOT_COUNT; ++slot) {
    // Slot 0 is not checked by this loop, since the loop starts at slot 1.
    bool delivered = slot >= preset_count_ && slot < count;
    const uint8_t* p =
        records_.data() + static_cast<size_t>(slot) * VZ_SLOT_SIZE;
    for (size_t i = 0; i < VZ_SLOT_SIZE; ++i) {
      // In a delivered slot only the first VZ_RECORD_SIZE bytes may change; the bytes after them
      // up to the slot's end must still hold the fill.
      if (delivered && i < VZ_RECORD_SIZE) continue;
      if (p[i] != kSlotFill) {
        Emit(Format("  slot %" PRId32 " changed at byte %lu\n", slot,
                    static_cast<unsigned long>(i)));
        // Only the first changed byte of each slot is reported.
        break;
      }
    }
  }
}

// There is no check for an empty block, so a record with no lines still calls process_line with
// zero lines.
bool Runner::Record(const std::string&) {
  std::vector<std::string> lines = TakeBlock();
  ProcessRecord(lines);
  return true;
}

// Each run of non-blank lines in the file becomes one record, processed in order, with record
// numbers continuing from earlier commands.
bool Runner::Printout(const std::string& argument) {
  std::string text;
  if (!ReadFile(dir_ / argument, &text)) return Fail("cannot read " + argument);
  for (const std::vector<std::string>& lines : SplitRecords(SplitLines(text))) {
    ProcessRecord(lines);
  }
  return true;
}

// Clears run_open_ whatever directory was given, so CleanUp will not end the run again.
bool Runner::End(const std::string& argument) {
  std::vector<uint8_t> dir = host::ShortString(argument);
  entry_.process_end(dir.data());
  Emit(Format("  DrvProcessEnd(%s)\n", Quote(argument).c_str()));
  EmitLastError();
  run_open_ = false;
  return true;
}

// Defaults to the current handle. A number outside 1..VZ_MAX_HANDLES is still passed to the driver
// but is not tracked.
bool Runner::Close(const std::string& argument) {
  int32_t h = handle_;
  if (!argument.empty() && !ParseInt(argument, &h))
    return Fail("close wants a number");
  entry_.process_close(h);
  Emit(Format("  DrvProcessClose(%" PRId32 ")\n", h));
  EmitLastError();
  if (h >= 1 && h <= VZ_MAX_HANDLES) open_handles_[h] = false;
  return true;
}

// Lists only regular files directly in the scratch directory, sorted by name, as name and size. A
// directory that cannot be read gives an empty list.
bool Runner::Files(const std::string&) {
  std::vector<std::pair<std::string, uintmax_t>> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(work_, ec)) {
    if (!e.is_regular_file()) continue;
    files.emplace_back(e.path().filename().string(), e.file_size());
  }
  std::sort(files.begin(), files.end());
  for (const auto& [name, size] : files) {
    Emit(Format("  %s %lu\n", name.c_str(), static_cast<unsigned long>(size)));
  }
  return true;
}

// A missing file is reported in the transcript; it does not make the scenario fail.
bool Runner::Dump(const std::string& argument) {
  std::string contents;
  if (!ReadFile(work_ / argument, &contents)) {
    Emit("  " + argument + ": missing\n");
    return true;
  }
  Emit(Format("  %s: %lu bytes\n", argument.c_str(),
              static_cast<unsigned long>(contents.size())));
  Emit(Hex(std::vector<uint8_t>(contents.begin(), contents.end())));
  return true;
}

// With no argument, OnEvent is attached with this Runner as its context; "off" detaches it.
bool Runner::Events(const std::string& argument) {
  if (entry_.set_event_sink == nullptr) return Fail("no DrvSetEventSink");
  if (argument == "off") {
    entry_.set_event_sink(nullptr, nullptr);
  } else if (argument.empty()) {
    entry_.set_event_sink(&Runner::OnEvent, this);
  } else {
    return Fail("events wants nothing or \"off\"");
  }
  return true;
}

// Creates nested directories inside the scratch directory, for instance to give the driver a
// directory to run in.
bool Runner::MakeDir(const std::string& argument) {
  std::error_code ec;
  fs::create_directories(work_ / argument, ec);
  if (ec) return Fail("cannot create " + argument);
  return true;
}

// Expect emits nothing, so last_output_ still marks the output of the last transcript command;
// several expect lines in a row all check that same output.
bool Runner::Expect(const std::string& argument) {
  if (argument.empty()) return Fail("expect wants a text");
  if (out_->find(argument, last_output_) == std::string::npos) {
    return Fail("the output of the command before does not hold \"" +
                argument + "\"");
  }
  return true;
}

// Prints "missing" if either file cannot be read; otherwise it compares the whole contents byte
// for byte.
bool Runner::Same(const std::string& argument) {
  size_t space = argument.find(' ');
  if (space == std::string::npos) return Fail("same wants two file names");
  std::string a = argument.substr(0, space);
  std::string b = argument.substr(space + 1);
  std::string bytes_a, bytes_b;
  bool have_a = ReadFile(work_ / a, &bytes_a);
  bool have_b = ReadFile(work_ / b, &bytes_b);
  const char* verdict = !have_a || !have_b ? "missing"
                        : bytes_a == bytes_b ? "the same bytes"
                                             : "different bytes";
  Emit(Format("  %s and %s: %s\n", a.c_str(), b.c_str(), verdict));
  return true;
}

// Static function with the driver's calling convention; context is the Runner that Events
// registered.
void VZ_CALL Runner::OnEvent(void* context, const VzEvent* event) {
  static_cast<Runner*>(context)->ShowEvent(*event);
}

// One line per event: what happened, to which store, and enough of the
// entry to tell which call it was.
void Runner::ShowEvent(const VzEvent& e) {
  const char* store = NameOf(kStoreNames, e.store);
  // A damage event should name the file and where it was kept; an entry attached to it is
  // reported.
  if (e.kind == VZ_EVENT_DAMAGED) {
    Emit(Format("  event damaged %s %s: file %s, kept as %s\n", store,
                NameOf(kDamageNames, e.reason),
                ShowText(e.file, 255).c_str(),
                ShowText(e.kept_as, 255).c_str()));
    if (e.entry != nullptr || e.entry_size != 0) {
      Emit("  event damaged carries an entry\n");
    }
    return;
  }
  // A dropped event without an entry is reported as unknown, together with every other kind.
  if (e.kind != VZ_EVENT_DROPPED || e.entry == nullptr) {
    Emit(Format("  event of unknown kind %" PRId32 "\n", e.kind));
    return;
  }
  // The store decides the expected entry size and where the embedded call record starts within the
  // entry.
  const bool sv = e.store == VZ_STORE_SV;
  const int32_t want = sv ? VZ_SV_ENTRY_SIZE : VZ_OF_ENTRY_SIZE;
  const uint8_t* rec = e.entry + (sv ? VZ_SV_RECORD_OFFSET : VZ_OF_RECORD_OFFSET);
  std::string what;
  if (sv) {
    // SV entries begin with a one-character status. OF entries hold ORG at 0 and TER at 25, 24
    // characters each, and a 6-character date at 50.
    what = "status " + ShowText(e.entry, 1);
  } else {
    what = "ORG " + ShowText(e.entry, 24) + " TER " + ShowText(e.entry + 25, 24) +
           " date " + ShowText(e.entry + 50, 6);
  }
  // Start in seconds of the day: minute 754 and second 5 give 45245, printed as 12:34:05.
  unsigned start = DecodeFixed16(rec + 32) * 60u + rec[34];
  Emit(Format("  event dropped %s %s: %s, trunk %s/%s, start %02u:%02u:%02u, "
              "duration %" PRId32 ", extension %s%s\n",
              store, NameOf(kDropNames, e.reason), what.c_str(),
              ShowText(rec + 18, 6).c_str(), ShowText(rec + 25, 6).c_str(),
              start / 3600 % 100, start / 60 % 60, start % 60,
              DecodeSigned32(rec + 35), ShowText(rec, 8).c_str(),
              e.entry_size == want ? "" : ", wrong entry size"));
  // A dropped event should carry no file names; any it has are reported.
  if (e.file != nullptr || e.kept_as != nullptr) {
    Emit("  event dropped carries a file name\n");
  }
  // The sink may not call back in: the driver refuses and changes nothing.
  if (entry_.get_handle() != 0) Emit("  DrvGetHandle inside the sink answered\n");
}

// Last path component, ignoring a trailing separator: "scenarios/basic/" gives "basic". It names
// both the scratch directory and the transcript file.
std::string BaseName(const std::string& dir) {
  fs::path path(dir);
  if (path.filename().empty()) path = path.parent_path();
  return path.filename().string();
}

// Index of the first line where a and b differ, for a short report.
std::string FirstDifference(const std::string& expected,
                            const std::string& actual) {
  // Compared after SplitLines, so texts that differ only in CRLF versus LF, or in a final newline,
  // report "(end)" for both sides.
  std::vector<std::string> a = SplitLines(expected);
  std::vector<std::string> b = SplitLines(actual);
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return Format("line %lu\n  expected: %s\n  actual:   %s\n",
                static_cast<unsigned long>(i + 1),
                i < a.size() ? a[i].c_str() : "(end)",
                i < b.size() ? b[i].c_str() : "(end)");
}

}  // namespace

// Paths are made absolute before Run changes the current directory, so relative scenario and work
// paths still resolve afterwards.
bool RunScenario(const EntryPoints& entry, const HostHooks& hooks,
                 const std::string& scenario_dir, const std::string& work_dir,
                 std::string* transcript, std::string* error) {
  std::error_code ec;
  fs::path dir = fs::absolute(fs::path(scenario_dir), ec);
  fs::path work = fs::absolute(fs::path(work_dir), ec);
  Runner runner(entry, hooks, dir, work, transcript);
  return runner.Run(error);
}

int ScenarioMain(int argc, char** argv, const EntryPoints& entry,
                 const HostHooks& hooks) {
  // With no mode option, transcripts go to stdout. The last mode option given wins.
  enum class Mode { kPrint, kOut, kCheck, kUpdate } mode = Mode::kPrint;
  std::string out_dir;
  fs::path work_root;
  std::vector<std::string> scenarios;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A trailing --out or --work without a value falls through to the usage message.
    if (arg == "--out" && i + 1 < argc) {
      mode = Mode::kOut;
      out_dir = argv[++i];
    } else if (arg == "--work" && i + 1 < argc) {
      work_root = argv[++i];
    } else if (arg == "--check") {
      mode = Mode::kCheck;
    } else if (arg == "--update") {
      mode = Mode::kUpdate;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr,
                   "usage: %s [--work DIR] [--out DIR | --check | --update] "
                   "SCENARIO_DIR...\n",
                   argv[0]);
      return 2;
    } else {
      scenarios.push_back(arg);
    }
  }
  // The variable only upgrades --check; other modes ignore it.
  const char* update = std::getenv(kUpdateVariable);
  if (mode == Mode::kCheck && update != nullptr &&
      std::strcmp(update, "1") == 0)
    mode = Mode::kUpdate;
  std::error_code ec;
  // The default scratch root is a fixed directory under the system temporary directory, with one
  // subdirectory per scenario base name.
  if (work_root.empty()) {
    work_root = fs::temp_directory_path(ec) / "vorize-scenarios";
  }
  work_root = fs::absolute(work_root, ec);

  int failures = 0;
  for (const std::string& dir : scenarios) {
    std::string name = BaseName(dir);
    std::string transcript;
    std::string error;
    bool ran = RunScenario(entry, hooks, dir, (work_root / name).string(),
                           &transcript, &error);
    // A failed run is counted but its partial transcript is still printed, written or compared;
    // only --update skips writing it.
    if (!ran) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
      ++failures;
    }
    switch (mode) {
      case Mode::kPrint:
        std::fwrite(transcript.data(), 1, transcript.size(), stdout);
        break;
      case Mode::kOut:
        fs::create_directories(out_dir, ec);
        if (!WriteFile(fs::path(out_dir) / (name + ".txt"), transcript)) {
          std::fprintf(stderr, "%s: cannot write the transcript\n",
                       name.c_str());
          ++failures;
        }
        break;
      case Mode::kCheck: {
        std::string expected;
        if (!ReadFile(fs::path(dir) / kExpectedFile, &expected)) {
          std::fprintf(stderr, "%s: no %s (run with --update)\n", name.c_str(),
                       kExpectedFile);
          ++failures;
        } else if (expected != transcript) {
          std::fprintf(stderr, "%s: transcript differs from %s at %s",
                       name.c_str(), kExpectedFile,
                       FirstDifference(expected, transcript).c_str());
          ++failures;
        }
        break;
      }
      case Mode::kUpdate:
        if (ran && !WriteFile(fs::path(dir) / kExpectedFile, transcript)) {
          std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(),
                       kExpectedFile);
          ++failures;
        }
        break;
    }
  }
  std::fflush(stdout);
  // Exit status 1 if any scenario failed to run, write or match; usage errors returned 2 earlier.
  return failures == 0 ? 0 : 1;
}

}  // namespace scenario
}  // namespace vorize
