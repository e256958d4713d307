// Drives whole processing runs through the C entry points, the way a host
// does, from a text input that the fuzzer mutates:
//
//   [pbx]                 everything before the first "%%" line is the INI
//   TG_POS=1              file the handle is initialised with
//   ...
//   %%table               "prefix,extension" lines: the conversion table
//   0044,300
//   %%run                 a run in the iteration's directory ("%%run dummy"
//   <raw record lines>    ends it with the "dummy" directory); raw records
//                         are separated by empty lines
//   %%init                initialise the handle again (drops PROC.SV)
//   %%keep                toggle: keep the working record between records
//                         instead of the host rule
//
// Every iteration works in a fresh temporary directory (also the current
// directory, where the conversion table is looked for), closes its handle and
// leaves the process-wide stores closed. Checked on every raw record: the
// result is 1 or 2, an error code exactly with 1, the reserved out-value -1,
// the count grows by at most one, the date text fits its buffer.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/vz_host.h"
#include "platform/platform.h"
#include "vorize/vorize.h"

namespace {

constexpr size_t kMaxRecords = 4000;  // per iteration, to bound its time
constexpr size_t kMaxLinesPerRecord = 12;

#define FUZZ_CHECK(condition)                                                  \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, \
                   __LINE__);                                                  \
      std::abort();                                                            \
    }                                                                          \
  } while (0)

// The native platform without durability: side files are neither synced nor
// replaced through a synced directory. Nothing the driver decides depends on
// it, and the fuzzer runs several times faster.
class NoSyncPlatform : public vorize::platform::Platform {
 public:
  using OpenResult = vorize::platform::OpenResult;

  vorize::platform::ProfileRead GetProfileString(
      const std::string& file, const std::string& section,
      const std::string& key, const std::string& def) override {
    return native_.GetProfileString(file, section, key, def);
  }
  bool WriteProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value,
                          int* error) override {
    return native_.WriteProfileString(file, section, key, value, error);
  }
  void FlushProfile(const std::string& file) override {
    native_.FlushProfile(file);
  }
  std::vector<std::string> GetProfileKeys(const std::string& file,
                                          const std::string& section) override {
    return native_.GetProfileKeys(file, section);
  }
  OpenResult OpenSharedReadWrite(const std::string& path) override {
    return Wrap(native_.OpenSharedReadWrite(path));
  }
  OpenResult OpenReadDenyWrite(const std::string& path) override {
    return Wrap(native_.OpenReadDenyWrite(path));
  }
  OpenResult CreateOrTruncate(const std::string& path) override {
    return Wrap(native_.CreateOrTruncate(path));
  }
  OpenResult LockForReplace(const std::string& path) override {
    return Wrap(native_.LockForReplace(path));
  }
  int ReplaceFile(const std::string& from, const std::string& to,
                  bool* in_use) override {
    *in_use = false;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  int RemoveFile(const std::string& path) override {
    return native_.RemoveFile(path);
  }
  uint32_t ProcessId() override { return native_.ProcessId(); }
  void Sleep(uint32_t /*milliseconds*/) override {}
  vorize::platform::CivilDate LocalToday() override {
    return native_.LocalToday();
  }

 private:
  class NoSyncFile : public vorize::platform::File {
   public:
    explicit NoSyncFile(std::unique_ptr<File> inner)
        : inner_(std::move(inner)) {}
    int Read(uint8_t* buffer, size_t n, size_t* bytes_read) override {
      return inner_->Read(buffer, n, bytes_read);
    }
    int Write(const uint8_t* data, size_t n) override {
      return inner_->Write(data, n);
    }
    int Sync() override { return 0; }
    int Close() override { return inner_->Close(); }

   private:
    std::unique_ptr<File> inner_;
  };

  static OpenResult Wrap(OpenResult result) {
    if (result.file) {
      result.file = std::make_unique<NoSyncFile>(std::move(result.file));
    }
    return result;
  }

  vorize::platform::Platform& native_ = vorize::platform::Native();
};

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

void WriteFile(const std::string& path, const std::string& bytes) {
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

class Host {
 public:
  explicit Host(const std::string& dir) : dir_(dir) {}

  void Init(int32_t handle, const std::string& ini) {
    std::vector<uint8_t> name = vorize::host::ShortString(ini);
    DrvInitDriver(handle, name.data(), 0);
  }
  void Start() {
    std::vector<uint8_t> dir = vorize::host::ShortString(dir_);
    DrvProcessStart(dir.data());
  }
  void End(bool dummy) {
    std::vector<uint8_t> dir =
        vorize::host::ShortString(dummy ? std::string("dummy") : dir_);
    DrvProcessEnd(dir.data());
  }

  void Line(int32_t handle, const std::vector<std::string>& lines) {
    if (!keep_) vorize::host::PrepareWorkingRecord(records_);
    if (count_ >= VZ_SLOT_COUNT) count_ = 0;  // the host collects its slots
    int32_t before = count_;
    int32_t reserved = 0;
    int32_t error = -7;
    vorize::host::LineList list(&lines);
    int32_t result = DrvProcessLine(handle, list.list(), 0, records_, date_,
                                    &count_, &reserved, &error);
    FUZZ_CHECK(result == VZ_RESULT_ACCEPTED || result == VZ_RESULT_REJECTED);
    FUZZ_CHECK((result == VZ_RESULT_REJECTED) == (error != 0));
    FUZZ_CHECK(reserved == -1);
    FUZZ_CHECK(count_ == before || count_ == before + 1);
    FUZZ_CHECK(result == VZ_RESULT_ACCEPTED || count_ == before);
    FUZZ_CHECK(date_[0] <= 6);
    if (result == VZ_RESULT_ACCEPTED && count_ != before) {
      // A delivered call carries an extension of letters and digits.
      const uint8_t* slot =
          records_ + static_cast<size_t>(count_ - 1) * VZ_SLOT_SIZE;
      FUZZ_CHECK(slot[0] >= 1 && slot[0] <= 8);
    }
  }

  void toggle_keep() { keep_ = !keep_; }

 private:
  std::string dir_;
  bool keep_ = false;
  uint8_t records_[VZ_SLOT_SIZE * VZ_SLOT_COUNT] = {};
  uint8_t date_[VZ_DATE_SIZE] = {};
  int32_t count_ = 0;
};

void RunInput(std::string_view input, const std::string& dir) {
  std::vector<std::string_view> lines = SplitLines(input);
  size_t i = 0;
  std::string ini;
  while (i < lines.size() && lines[i].substr(0, 2) != "%%") {
    ini.append(lines[i]).push_back('\n');
    ++i;
  }
  const std::string ini_path = dir + "pbx.ini";
  WriteFile(ini_path, ini);

  int32_t handle = DrvGetHandle();
  FUZZ_CHECK(handle >= 1 && handle <= VZ_MAX_HANDLES);
  Host host(dir);
  host.Init(handle, ini_path);

  size_t records = 0;
  while (i < lines.size()) {
    std::string_view directive = lines[i++];
    if (directive.substr(0, 2) != "%%") continue;
    std::string_view word = directive.substr(2);
    if (word == "init") {
      host.Init(handle, ini_path);
    } else if (word == "keep") {
      host.toggle_keep();
    } else if (word == "table") {
      std::vector<std::string_view> rows;
      while (i < lines.size() && lines[i].substr(0, 2) != "%%") {
        rows.push_back(lines[i++]);
      }
      WriteFile(dir + "TRUVCNVT.INT", TableFile(rows));
    } else if (word.substr(0, 3) == "run") {
      const bool dummy = word.find("dummy") != std::string_view::npos;
      host.Start();
      std::vector<std::string> record;
      auto flush = [&] {
        if (!record.empty() && records < kMaxRecords) {
          host.Line(handle, record);
          ++records;
        }
        record.clear();
      };
      while (i < lines.size() && lines[i].substr(0, 2) != "%%") {
        std::string_view line = lines[i++];
        if (line.empty()) {
          flush();
        } else if (record.size() < kMaxLinesPerRecord) {
          record.emplace_back(line);
        }
      }
      flush();
      host.End(dummy);
    }
  }

  // Leave no open store behind for the next iteration: a run that ended with
  // "dummy" kept its stores open.
  host.Start();
  host.End(false);
  DrvProcessClose(handle);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // Dates without a year are read against a fixed today.
  setenv("VORIZE_TODAY", "20260315", 1);
  static NoSyncPlatform* platform = new NoSyncPlatform();
  vorize::platform::SetForTesting(platform);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  const std::filesystem::path old_cwd = std::filesystem::current_path(ec);
  char pattern[] = "/tmp/vz_fuzz_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 0;
  const std::string dir = std::string(pattern) + "/";
  // The conversion table is opened by its bare name: from here.
  std::filesystem::current_path(pattern, ec);

  RunInput(std::string_view(
               static_cast<const char*>(static_cast<const void*>(data)), size),
           dir);

  std::filesystem::current_path(old_cwd, ec);
  std::filesystem::remove_all(pattern, ec);
  return 0;
}
