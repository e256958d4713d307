// Drives whole processing runs through the C entry points, the way a host
// does and the ways a host should not, from a text input that the fuzzer
// mutates. Everything before the first "%%" line is the INI file the first
// handle is initialised with; then one directive per "%%" line:
//
//   %%run [dummy]      start, the raw records up to the next directive (empty
//                      lines separate records), end ("dummy": with "dummy")
//   %%start, %%end [dummy], %%records
//                      the three parts of a run alone, in any order
//   %%dir TEXT         the run directory text from now on (default empty:
//                      the iteration's directory); %%mkdir TEXT makes one
//   %%file NAME        the raw bytes up to the next directive become the file
//                      NAME (a store, its temporary file, the table, ...)
//   %%table            "prefix,extension" rows: a conversion table file
//   %%init, %%handle, %%close, %%use N
//                      initialise the current handle again; take and
//                      initialise another one; close the current one; make
//                      the number N current (bad handles: 0, -1, 11, closed)
//   %%repeat N         the next record N times, each run of '#' in it
//                      replaced by the copy's number
//   %%lie N            the next record's line list answers N more lines
//                      than it holds (fewer for negative N)
//   %%keep             toggle: keep the working record between records
//   %%null             every entry point with null pointers
//   %%fail WHAT N [E]  the platform fails the Nth write, sync, close, rename
//                      or open from now (with error E); "inuse N" refuses
//                      the next N renames as in use
//   %%sink, %%reenter  toggle the event sink; toggle calling entry points
//                      from inside it
//
// Every iteration works in a fresh scratch directory, which is also the
// current directory (the conversion table is opened by its bare name), and
// every path the input names stays inside it. The iteration ends with every
// store closed and every handle closed.
//
// Checked: DrvProcessLine answers 1 or 2, an error code exactly with 1, the
// reserved out-value -1, a count grown by at most one, a date that fits its
// buffer, a delivered extension of 1..8 characters; misuse is refused with
// VZ_ERR_BAD_CALL and leaves DrvLastError at 0; every event has a known
// kind, reason and store, the entry size of its store and readable bytes,
// and entry points called from inside the sink are refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "host/vz_host.h"
#include "testing/fake_platform.h"
#include "vorize/vorize.h"

namespace {

constexpr size_t kMaxRecords = 4000;  // per iteration, to bound its time
constexpr size_t kMaxLinesPerRecord = 64;
constexpr int kMaxRepeat = 400;

#ifdef VZ_DAMAGE_INTERRUPTED
constexpr int32_t kLastDamageReason = VZ_DAMAGE_INTERRUPTED;
#else
constexpr int32_t kLastDamageReason = VZ_DAMAGE_LENGTH;
#endif

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A path the input names, kept inside the iteration's directory.
std::string Confined(std::string_view text) {
  std::string path(text);
  for (char& c : path) {
    if (c == '\0') c = '_';
  }
  size_t dots;
  while ((dots = path.find("..")) != std::string::npos) path[dots] = '_';
  size_t first = path.find_first_not_of('/');
  return first == std::string::npos ? std::string() : path.substr(first);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 26-byte records: header with the entry count, then key text[16] (the
// prefix padded with blanks) and value text[8].
std::string TableFile(const std::vector<std::string_view>& rows) {
  constexpr size_t kRecord = 26;
  std::string file(kRecord, '\0');
  uint16_t count = 0;
  for (std::string_view row : rows) {
    size_t comma = row.find(',');
    if (comma == std::string_view::npos || count >= 600) continue;
    std::string key(row.substr(0, comma).substr(0, 16));
    std::string value(row.substr(comma + 1).substr(0, 8));
    key.resize(16, ' ');
    std::string rec(kRecord, '\0');
    rec[0] = 16;
    rec.replace(1, 16, key);
    rec[17] = static_cast<char>(value.size());
    rec.replace(18, value.size(), value);
    file += rec;
    ++count;
  }
  file[0] = static_cast<char>(count & 0xff);
  file[1] = static_cast<char>(count >> 8);
  return file;
}

// Reads every byte of a length-prefixed text, so that ASan sees the reads.
unsigned TouchText(const uint8_t* text) {
  unsigned sum = 0;
  for (unsigned i = 0; i <= text[0]; ++i) sum += text[i];
  return sum;
}

// --- the event sink
// ------------------------------------------------------------

struct SinkState {
  bool reenter = false;
  int32_t handle = 0;  // a handle to misuse from inside the sink
  unsigned events = 0;
  volatile unsigned sum = 0;
};
SinkState g_sink;

void CheckRefusedInsideSink();

void VZ_CALL Sink(void* context, const VzEvent* event) {
  FUZZ_CHECK(context == &g_sink);
  FUZZ_CHECK(event != nullptr);
  ++g_sink.events;
  switch (event->kind) {
    case VZ_EVENT_DROPPED:
      FUZZ_CHECK(event->reason >= VZ_DROP_UNMATCHED &&
                 event->reason <= VZ_DROP_UNUSED);
      FUZZ_CHECK(event->store == VZ_STORE_SV || event->store == VZ_STORE_OF);
      FUZZ_CHECK(
          event->entry_size ==
          (event->store == VZ_STORE_SV ? VZ_SV_ENTRY_SIZE : VZ_OF_ENTRY_SIZE));
      FUZZ_CHECK(event->entry != nullptr);
      FUZZ_CHECK(event->file == nullptr && event->kept_as == nullptr);
      for (int32_t i = 0; i < event->entry_size; ++i)
        g_sink.sum += event->entry[i];
      break;
    case VZ_EVENT_DAMAGED:
      FUZZ_CHECK(event->reason >= VZ_DAMAGE_UNREADABLE &&
                 event->reason <= kLastDamageReason);
      FUZZ_CHECK(event->store >= VZ_STORE_SV && event->store <= VZ_STORE_TABLE);
      FUZZ_CHECK(event->entry_size == 0 && event->entry == nullptr);
      FUZZ_CHECK(event->file != nullptr && event->file[0] > 0);
      FUZZ_CHECK(event->kept_as != nullptr);
      g_sink.sum += TouchText(event->file) + TouchText(event->kept_as);
      break;
    default:
      FUZZ_CHECK(event->kind == VZ_EVENT_DROPPED ||
                 event->kind == VZ_EVENT_DAMAGED);
  }
  if (g_sink.reenter) CheckRefusedInsideSink();
}

void CheckRefusedInsideSink() {
  std::vector<uint8_t> dir = vorize::host::ShortString("");
  FUZZ_CHECK(DrvProcessStart(dir.data()) == 0);
  std::vector<std::string> lines{"x"};
  vorize::host::LineList list(&lines);
  uint8_t records[VZ_SLOT_SIZE * VZ_SLOT_COUNT] = {};
  uint8_t date[VZ_DATE_SIZE] = {};
  int32_t count = 0, reserved = 0, error = 0;
  FUZZ_CHECK(DrvProcessLine(g_sink.handle, list.list(), 0, records, date,
                            &count, &reserved, &error) == VZ_RESULT_REJECTED);
  FUZZ_CHECK(error == VZ_ERR_BAD_CALL && count == 0);
  DrvSetEventSink(nullptr, nullptr);  // ignored: the sink stays
}

// --- a line list that miscounts
// ------------------------------------------------

class LyingLineList {
 public:
  LyingLineList(const std::vector<std::string>* lines, int32_t extra)
      : inner_(lines), extra_(extra) {
    list_.context = this;
    list_.count = &Count;
    list_.get = &Get;
  }
  const VzLineList* list() const { return &list_; }

 private:
  static int32_t VZ_CALL Count(void* context) {
    auto* self = static_cast<LyingLineList*>(context);
    const VzLineList* inner = self->inner_.list();
    return inner->count(inner->context) + self->extra_;
  }
  // Lines past the real ones come back as null pointers.
  static const uint8_t* VZ_CALL Get(void* context, int32_t index) {
    const VzLineList* inner =
        static_cast<LyingLineList*>(context)->inner_.list();
    return inner->get(inner->context, index);
  }

  vorize::host::LineList inner_;
  int32_t extra_;
  VzLineList list_;
};

// --- the host
// ------------------------------------------------------------------

class Host {
 public:
  void set_dir(const std::string& dir) { dir_ = dir; }
  void set_ini(const std::string& ini) { ini_ = ini; }
  int32_t handle() const { return handle_; }
  void use(int32_t handle) { handle_ = handle; }
  void toggle_keep() { keep_ = !keep_; }
  void set_repeat(int n) { repeat_ = n; }
  void set_lie(int32_t n) { lie_ = n; }

  void NewHandle() {
    int32_t handle = DrvGetHandle();
    FUZZ_CHECK(handle >= 0 && handle <= VZ_MAX_HANDLES);
    FUZZ_CHECK(handle != 0 || open_.size() == VZ_MAX_HANDLES);
    if (handle == 0) return;
    FUZZ_CHECK(open_.count(handle) == 0);
    open_[handle] = false;
    handle_ = handle;
    Init();
  }
  void Init() {
    std::vector<uint8_t> name = vorize::host::ShortString(ini_);
    DrvInitDriver(handle_, name.data(), 0);
    auto it = open_.find(handle_);
    if (it != open_.end() && DrvLastError() == 0) it->second = true;
  }
  void Close() {
    DrvProcessClose(handle_);
    FUZZ_CHECK(DrvLastError() == 0);
    open_.erase(handle_);
  }
  void Start() {
    std::vector<uint8_t> dir = vorize::host::ShortString(dir_);
    uint8_t started = DrvProcessStart(dir.data());
    FUZZ_CHECK(started == 1 || started == 0);
    FUZZ_CHECK((started == 1) == (DrvLastError() == 0));
  }
  void End(bool dummy) {
    std::vector<uint8_t> dir =
        vorize::host::ShortString(dummy ? std::string("dummy") : dir_);
    DrvProcessEnd(dir.data());
  }

  // One raw record, or `repeat` copies of it.
  void Record(const std::vector<std::string>& lines, size_t* budget) {
    int copies = repeat_ > 0 ? repeat_ : 1;
    repeat_ = 0;
    for (int n = 0; n<copies&& * budget> 0; ++n, --*budget) {
      if (copies == 1) {
        Line(lines);
      } else {
        std::vector<std::string> copy = lines;
        for (std::string& line : copy) Number(&line, n);
        Line(copy);
      }
    }
    lie_ = 0;
  }

  // Calls every entry point with null pointers: each refuses.
  void NullCalls() {
    FUZZ_CHECK(DrvProcessStart(nullptr) == 0);
    FUZZ_CHECK(DrvLastError() == 0);
    DrvProcessEnd(nullptr);
    FUZZ_CHECK(DrvLastError() == 0);
    DrvInitDriver(handle_, nullptr, 0);
    FUZZ_CHECK(DrvLastError() == 0);
    DrvProcessVer(nullptr);
    std::vector<std::string> lines{"x"};
    vorize::host::LineList list(&lines);
    int32_t count = 0, reserved = 0, error = 0;
    const VzLineList* lists[] = {nullptr, list.list()};
    for (int mask = 0; mask < 32; ++mask) {
      const VzLineList* l = lists[mask & 1];
      uint8_t* rec = (mask & 2) ? records_ : nullptr;
      uint8_t* date = (mask & 4) ? date_ : nullptr;
      int32_t* cnt = (mask & 8) ? &count : nullptr;
      int32_t* res = (mask & 16) ? &reserved : nullptr;
      if (l && rec && date && cnt && res) continue;
      error = 0;
      FUZZ_CHECK(DrvProcessLine(handle_, l, 0, rec, date, cnt, res, &error) ==
                 VZ_RESULT_REJECTED);
      FUZZ_CHECK(error == VZ_ERR_BAD_CALL);
      FUZZ_CHECK(DrvLastError() == 0);
    }
    FUZZ_CHECK(DrvProcessLine(handle_, list.list(), 0, records_, date_, &count,
                              &reserved, nullptr) == VZ_RESULT_REJECTED);
  }

  // Leaves no open store and no open handle for the next iteration.
  void Finish() {
    dir_.clear();
    Start();
    End(false);
    for (int32_t h = 1; h <= VZ_MAX_HANDLES; ++h) DrvProcessClose(h);
    open_.clear();
  }

 private:
  // Replaces each run of '#' by n, zero-padded to the run's width.
  static void Number(std::string* line, int n) {
    for (size_t i = 0; i < line->size();) {
      if ((*line)[i] != '#') {
        ++i;
        continue;
      }
      size_t end = line->find_first_not_of('#', i);
      if (end == std::string::npos) end = line->size();
      std::string digits = std::to_string(n);
      size_t width = end - i;
      if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
      line->replace(i, width, digits.substr(digits.size() - width));
      i = end;
    }
  }

  void Line(const std::vector<std::string>& lines) {
    if (!keep_) vorize::host::PrepareWorkingRecord(records_);
    if (count_ >= VZ_SLOT_COUNT) count_ = 0;  // the host collects its slots
    const int32_t before = count_;
    int32_t reserved = 0;
    int32_t error = -7;
    LyingLineList list(&lines, lie_);
    const bool usable = open_.count(handle_) != 0 && open_[handle_];
    g_sink.handle = handle_;
    int32_t result = DrvProcessLine(handle_, list.list(), 0, records_, date_,
                                    &count_, &reserved, &error);
    FUZZ_CHECK(result == VZ_RESULT_ACCEPTED || result == VZ_RESULT_REJECTED);
    FUZZ_CHECK((result == VZ_RESULT_REJECTED) == (error != 0));
    FUZZ_CHECK(count_ == before || count_ == before + 1);
    FUZZ_CHECK(result == VZ_RESULT_ACCEPTED || count_ == before);
    if (!usable) {
      FUZZ_CHECK(result == VZ_RESULT_REJECTED && error == VZ_ERR_BAD_CALL);
      FUZZ_CHECK(DrvLastError() == 0);
      return;
    }
    FUZZ_CHECK(reserved == -1);
    FUZZ_CHECK(date_[0] <= 6);
    if (result == VZ_RESULT_ACCEPTED && count_ != before) {
      // A delivered call carries an extension of letters and digits.
      const uint8_t* slot =
          records_ + static_cast<size_t>(count_ - 1) * VZ_SLOT_SIZE;
      FUZZ_CHECK(slot[0] >= 1 && slot[0] <= 8);
    }
  }

  std::string dir_;
  std::string ini_;
  int32_t handle_ = 0;
  std::map<int32_t, bool> open_;  // open handles: initialised?
  bool keep_ = false;
  int repeat_ = 0;
  int32_t lie_ = 0;
  uint8_t records_[VZ_SLOT_SIZE * VZ_SLOT_COUNT] = {};
  uint8_t date_[VZ_DATE_SIZE] = {};
  int32_t count_ = 0;
};

// "%%fail what n [error]": the platform fails the nth such call from now.
void InjectFault(vorize::testing::FakePlatform* os, std::string_view args) {
  char what[16] = {};
  long n = 0, error = 0;
  std::string text(args.substr(0, 64));
  int got = std::sscanf(text.c_str(), "%15s %ld %ld", what, &n, &error);
  if (got < 2 || n < 0 || n > 1000) return;
  const int at = static_cast<int>(n);
  const int code = got == 3 ? static_cast<int>(error % 1000) : 5;
  const std::string kind = what;
  if (kind == "write") {
    os->fail_write_at = os->writes + at;
    os->fail_write_partial = static_cast<size_t>(error > 0 ? error : 0);
    os->fail_write_error = 28;
  } else if (kind == "sync") {
    os->fail_sync_at = os->syncs + at;
    os->fail_sync_error = code;
  } else if (kind == "close") {
    os->fail_close_at = os->closes + at;
    os->fail_close_error = code;
  } else if (kind == "rename") {
    os->fail_replace_at = os->replace_calls + at;
    os->fail_replace_error = code;
  } else if (kind == "inuse") {
    os->replace_in_use = at;
  } else if (kind == "open") {
    const int fail_at = os->opens + at;
    const auto status = static_cast<vorize::platform::OpenStatus>(
        1 + (code < 0 ? -code : code) % 5);
    os->open_hook = [os, fail_at, status, code](const std::string&,
                                                const std::string&, int* err) {
      if (os->opens != fail_at) return vorize::platform::OpenStatus::kOk;
      *err = code;
      return status;
    };
  }
}

void RunInput(std::string_view input, vorize::testing::FakePlatform* os) {
  std::vector<std::string_view> lines = SplitLines(input);
  size_t i = 0;
  std::string ini;
  while (i < lines.size() && lines[i].substr(0, 2) != "%%") {
    ini.append(lines[i]).push_back('\n');
    ++i;
  }
  WriteFile("pbx.ini", ini);

  g_sink = SinkState();
  DrvSetEventSink(&Sink, &g_sink);
  bool sink_registered = true;
  Host host;
  host.set_ini("./pbx.ini");
  host.NewHandle();

  // The lines up to the next directive.
  auto block = [&]() {
    std::vector<std::string_view> rows;
    while (i < lines.size() && lines[i].substr(0, 2) != "%%") {
      rows.push_back(lines[i++]);
    }
    return rows;
  };
  size_t budget = kMaxRecords;
  auto records = [&]() {
    std::vector<std::string> record;
    auto flush = [&] {
      if (!record.empty()) host.Record(record, &budget);
      record.clear();
    };
    for (std::string_view line : block()) {
      if (line.empty()) {
        flush();
      } else if (record.size() < kMaxLinesPerRecord) {
        record.emplace_back(line);
      }
    }
    flush();
  };

  while (i < lines.size()) {
    std::string_view directive = lines[i++];
    if (directive.substr(0, 2) != "%%") continue;
    std::string_view word = directive.substr(2);
    std::string_view arg;
    size_t space = word.find(' ');
    if (space != std::string_view::npos) {
      arg = word.substr(space + 1);
      word = word.substr(0, space);
    }
    const long number = std::atol(std::string(arg.substr(0, 12)).c_str());
    if (word == "run") {
      host.Start();
      records();
      host.End(arg == "dummy");
    } else if (word == "start") {
      host.Start();
    } else if (word == "end") {
      host.End(arg == "dummy");
    } else if (word == "records") {
      records();
    } else if (word == "dir") {
      host.set_dir(Confined(arg));
    } else if (word == "mkdir") {
      std::error_code ec;
      std::filesystem::create_directories(Confined(arg), ec);
    } else if (word == "file") {
      std::string bytes;
      for (std::string_view row : block()) {
        if (!bytes.empty()) bytes.push_back('\n');
        bytes.append(row);
      }
      std::string name = Confined(arg);
      if (!name.empty()) WriteFile(name, bytes);
    } else if (word == "table") {
      WriteFile("TRUVCNVT.INT", TableFile(block()));
    } else if (word == "init") {
      host.Init();
    } else if (word == "handle") {
      host.NewHandle();
    } else if (word == "close") {
      host.Close();
    } else if (word == "use") {
      host.use(static_cast<int32_t>(number));
    } else if (word == "repeat") {
      host.set_repeat(static_cast<int>(number < 0            ? 0
                                       : number > kMaxRepeat ? kMaxRepeat
                                                             : number));
    } else if (word == "lie") {
      host.set_lie(static_cast<int32_t>(number % 100));
    } else if (word == "keep") {
      host.toggle_keep();
    } else if (word == "null") {
      host.NullCalls();
    } else if (word == "fail") {
      InjectFault(os, arg);
    } else if (word == "sink") {
      sink_registered = !sink_registered;
      DrvSetEventSink(sink_registered ? &Sink : nullptr, &g_sink);
    } else if (word == "reenter") {
      g_sink.reenter = !g_sink.reenter;
    }
  }

  // The end of the iteration runs on a sound platform.
  os->fail_write_at = os->fail_sync_at = os->fail_close_at = 0;
  os->fail_replace_at = os->replace_in_use = 0;
  os->open_hook = nullptr;
  g_sink.reenter = false;
  DrvSetEventSink(&Sink, &g_sink);
  host.Finish();
  DrvSetEventSink(nullptr, nullptr);
}

std::string g_dir;  // the scratch directory

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // Dates without a year are read against a fixed today.
  setenv("VORIZE_TODAY", "20260315", 1);
  g_dir = vorize::fuzz::ScratchDir("driver_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fresh, empty directory; the run directory texts and the conversion
  // table are relative to it.
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  std::filesystem::create_directory(g_dir, ec);
  if (ec || chdir(g_dir.c_str()) != 0) std::abort();
  vorize::testing::FakePlatform os;
  os.durable = false;
  RunInput(std::string_view(
               static_cast<const char*>(static_cast<const void*>(data)), size),
           &os);
  return 0;
}
