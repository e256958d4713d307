/*
 * A test platform that forwards to the native one while counting calls, pinning the date,
 * recording sleeps and injecting faults. Every call first goes through Enter, which counts it and
 * runs the fault hook. Each open also goes through Wrap, where open_hook may fail it; any file the
 * open returns is wrapped, so its writes, flushes and closes are counted on the owning fake and
 * the numbered one fails. Construction installs the fake as the current platform, and destruction
 * puts back the one it replaced.
 */
#include "testing/fake_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vorize {
namespace testing {
namespace {

// Counts writes and closes through the owning fake and fails where told.
class FaultyFile final : public platform::File {
 public:
  FaultyFile(std::unique_ptr<platform::File> inner, FakePlatform* owner)
      : inner_(std::move(inner)), owner_(owner) {}

  int Read(uint8_t* buffer, size_t n, size_t* bytes_read) override {
    return inner_->Read(buffer, n, bytes_read);
  }
  // The write counter spans every file opened through this platform. At the numbered write,
  // min(fail_write_partial, n) bytes still reach the file before the error returns: a partial of
  // 10 on a 4-byte write writes all 4 bytes and still fails.
  int Write(const uint8_t* data, size_t n) override {
    ++owner_->writes;
    if (owner_->fail_write_at != 0 && owner_->writes == owner_->fail_write_at) {
      size_t partial =
          owner_->fail_write_partial < n ? owner_->fail_write_partial : n;
      if (partial != 0) inner_->Write(data, partial);
      return owner_->fail_write_error;
    }
    return inner_->Write(data, n);
  }
  // The numbered flush fails without reaching the file; when not durable, every other flush
  // succeeds without reaching it.
  int Sync() override {
    ++owner_->syncs;
    if (owner_->fail_sync_at != 0 && owner_->syncs == owner_->fail_sync_at)
      return owner_->fail_sync_error;
    return owner_->durable ? inner_->Sync() : 0;
  }
  // A second close returns 0 and is not counted. The inner file is closed before the numbered
  // close reports its error, so a failed close still releases the file.
  int Close() override {
    if (closed_) return 0;
    closed_ = true;
    ++owner_->closes;
    int result = inner_->Close();
    if (owner_->fail_close_at != 0 && owner_->closes == owner_->fail_close_at)
      return owner_->fail_close_error;
    return result;
  }

 private:
  std::unique_ptr<platform::File> inner_;
  FakePlatform* owner_;
  bool closed_ = false;
};

}  // namespace

// previous_ holds whatever platform was current before, so fakes can nest.
FakePlatform::FakePlatform()
    : native_(platform::Native()), previous_(&platform::Current()) {
  platform::SetForTesting(this);
}

// The call is counted before the fault hook runs, so a call that throws from it still counts.
void FakePlatform::Enter() {
  ++calls;
  if (fault) fault();
}

// When the replaced platform was the native one, null is passed rather than the native platform
// itself.
FakePlatform::~FakePlatform() {
  platform::SetForTesting(previous_ == &native_ ? nullptr : previous_);
}

platform::ProfileRead FakePlatform::GetProfileString(const std::string& file,
                                                     const std::string& section,
                                                     const std::string& key,
                                                     const std::string& def) {
  Enter();
  ++profile_reads;
  if (profile_reader) return profile_reader(file, section, key, def);
  return native_.GetProfileString(file, section, key, def);
}

bool FakePlatform::WriteProfileString(const std::string& file,
                                      const std::string& section,
                                      const std::string& key,
                                      const std::string& value, int* error) {
  Enter();
  ++profile_writes;
  // The writer sees only the error slot, not the file, section, key or value.
  if (profile_writer) return profile_writer(error);
  return native_.WriteProfileString(file, section, key, value, error);
}

// Counted, but always done natively whatever durable says.
void FakePlatform::FlushProfile(const std::string& file) {
  Enter();
  ++profile_flushes;
  native_.FlushProfile(file);
}

std::vector<std::string> FakePlatform::GetProfileKeys(
    const std::string& file, const std::string& section) {
  Enter();
  return native_.GetProfileKeys(file, section);
}

platform::OpenResult FakePlatform::Wrap(
    const char* what, const std::string& path,
    platform::OpenResult (platform::Platform::*open)(const std::string&)) {
  Enter();
  ++opens;
  if (open_hook) {
    int error = 0;
    // A hook answer other than kOk fails the open with that status and error and no file; the
    // native open is then never tried.
    platform::OpenStatus status = open_hook(what, path, &error);
    if (status != platform::OpenStatus::kOk) {
      platform::OpenResult failed;
      failed.status = status;
      failed.error = error;
      return failed;
    }
  }
  platform::OpenResult result = (native_.*open)(path);
  // Only a file that actually opened is wrapped.
  if (result.file)
    result.file.reset(new FaultyFile(std::move(result.file), this));
  return result;
}

platform::OpenResult FakePlatform::OpenSharedReadWrite(
    const std::string& path) {
  return Wrap("shared", path, &platform::Platform::OpenSharedReadWrite);
}
platform::OpenResult FakePlatform::OpenReadDenyWrite(const std::string& path) {
  return Wrap("deny-write", path, &platform::Platform::OpenReadDenyWrite);
}
platform::OpenResult FakePlatform::CreateNew(const std::string& path) {
  return Wrap("create-new", path, &platform::Platform::CreateNew);
}
platform::OpenResult FakePlatform::CreateOrTruncate(const std::string& path) {
  return Wrap("create", path, &platform::Platform::CreateOrTruncate);
}
platform::OpenResult FakePlatform::LockForReplace(const std::string& path) {
  return Wrap("lock", path, &platform::Platform::LockForReplace);
}

// The hook sees every call, including the ones then failed. replace_calls counts in-use answers
// too, so fail_replace_at numbers every call. In-use answers come before the numbered fault and
// return 32 with in_use set, without touching either file.
int FakePlatform::ReplaceFile(const std::string& from, const std::string& to,
                              bool* in_use) {
  Enter();
  ++replace_calls;
  if (replace_hook) replace_hook(from, to);
  if (replace_in_use > 0) {
    --replace_in_use;
    *in_use = true;
    return 32;
  }
  if (fail_replace_at != 0 && replace_calls == fail_replace_at) {
    *in_use = false;
    return fail_replace_error;
  }
  // When not durable, this is a plain std::rename that returns errno on failure.
  if (!durable) {
    *in_use = false;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  return native_.ReplaceFile(from, to, in_use);
}

int FakePlatform::RemoveFile(const std::string& path) {
  Enter();
  return native_.RemoveFile(path);
}

uint32_t FakePlatform::ProcessId() {
  Enter();
  return native_.ProcessId();
}

// Only recorded; nothing waits.
void FakePlatform::Sleep(uint32_t milliseconds) {
  Enter();
  sleeps.push_back(milliseconds);
}

platform::CivilDate FakePlatform::LocalToday() {
  Enter();
  return today;
}

// mkdtemp replaces the X's with a unique suffix and creates the directory; the trailing slash lets
// File append a name.
TempDir::TempDir() {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / "vorize-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  const char* made = ::mkdtemp(buf.data());
  path_ = std::string(made != nullptr ? made : buf.data()) + "/";
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// A missing or unreadable file reads as an empty string.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace testing
}  // namespace vorize
