// Our INI reader. It answers what GetPrivateProfileStringA answers on Windows
// for the same plain file, so that one INI file means one layout everywhere:
//
//  - CR, LF and CRLF each end a line; there is no limit on a line's length.
//  - A line whose first non-blank character is "[" is a section header; its
//    name runs to the first "]" (or the end of the line) and is trimmed of
//    blanks and tabs. Only the first section of a name is searched.
//  - A line whose first non-blank character is ";" is a comment.
//  - Any other line is a key if it holds "=": the key name (trimmed) before
//    the first "=", the value after it, trimmed of blanks, tabs and vertical
//    tabs, then stripped of one outer pair of matching quotes. The first key
//    of a name wins; keys before the first section cannot be reached.
//  - Names compare case-insensitively (ASCII only); the caller's names are
//    trimmed of blanks (code 32) only, so a tab in them makes the lookup fail.
//  - A missing file, section or key gives the default without its trailing
//    blanks. A value is cut to kMaxValue characters (last error 234).
//
// The file is scanned once per call, a byte at a time, without keeping more
// than the first kMaxValue + 2 characters of the wanted value: a huge file, a
// binary file or a line of any length costs time in proportion to its size
// and a bounded amount of memory.

#include "platform/profile_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace vorize {
namespace platform {
namespace {

// What a 2048-character value buffer holds, less its terminator.
constexpr size_t kMaxValue = 2047;
// Key names handed out by ReadProfileKeys are cut to this many characters.
constexpr size_t kMaxKeyName = 2047;
// Bytes read from the file at a time.
constexpr size_t kChunkSize = 64 * 1024;

// Blank as the file's syntax knows it (names, values, line starts).
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

char FoldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// The caller's section and key names lose their blanks (code 32 only).
std::string_view TrimCallerName(std::string_view name) {
  size_t begin = 0;
  size_t end = name.size();
  while (begin < end && name[begin] == ' ') ++begin;
  while (end > begin && name[end - 1] == ' ') --end;
  return name.substr(begin, end - begin);
}

// Collects a name from the file whose leading blanks were already skipped,
// keeping at most `cap` characters. A name longer than the cap once trimmed
// is marked as overflowing: it cannot equal a wanted name of `cap`
// characters. Blanks past the cap are either trailing (trimmed away) or
// followed by a non-blank character, which marks the overflow.
class NameCollector {
 public:
  void Reset(size_t cap) {
    cap_ = cap;
    kept_.clear();
    overflow_ = false;
  }
  void Add(char c) {
    if (kept_.size() < cap_) {
      kept_.push_back(c);
    } else if (!IsBlank(c)) {
      overflow_ = true;
    }
  }
  std::string_view Trimmed() const {
    std::string_view name(kept_);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    return name;
  }
  bool Matches(std::string_view wanted) const {
    return !overflow_ && EqualsIgnoringCase(Trimmed(), wanted);
  }

 private:
  size_t cap_ = 0;
  std::string kept_;
  bool overflow_ = false;
};

// Collects a value whose leading blanks were already skipped: its first
// characters and where its last non-blank character stands, which is all the
// trimming, the quote rule and the cut need.
class ValueCollector {
 public:
  void Add(char c) {
    // One character more than the cut for the opening quote, one for the
    // closing quote's place.
    if (kept_.size() < kMaxValue + 2) kept_.push_back(c);
    ++length_;
    if (!IsBlank(c)) {
      trimmed_length_ = length_;
      last_ = c;
    }
  }

  // The value as Windows copies it into the caller's buffer.
  ProfileRead Result() const {
    ProfileRead read;
    size_t begin = 0;
    size_t length = trimmed_length_;
    if (length >= 2 && (last_ == '"' || last_ == '\'') && kept_[0] == last_) {
      begin = 1;
      length -= 2;
    }
    if (length > kMaxValue) {
      length = kMaxValue;
      read.last_error = kWinErrorMoreData;
    }
    read.value = kept_.substr(begin, length);
    // The caller receives a zero-terminated text: a NUL byte ends it.
    size_t nul = read.value.find('\0');
    if (nul != std::string::npos) read.value.resize(nul);
    return read;
  }

 private:
  std::string kept_;
  size_t length_ = 0;          // characters seen
  size_t trimmed_length_ = 0;  // up to and including the last non-blank one
  char last_ = 0;              // the last non-blank character
};

// Scans a file's bytes for one section and either one key's value (lookup)
// or all its key names (listing). Feed() takes the file in pieces and tells
// when the answer is known; Finish() ends a last line without a line end.
class ProfileScanner {
 public:
  // `key` is the key to look up; nullptr lists the section's keys instead.
  ProfileScanner(std::string_view section, const std::string_view* key)
      : section_(section), listing_(key == nullptr) {
    if (key != nullptr) key_ = *key;
  }

  // Returns false once nothing more of the file can change the answer.
  bool Feed(const char* data, size_t n) {
    for (size_t i = 0; i < n && !done_; ++i) Step(data[i]);
    return !done_;
  }

  void Finish() {
    if (!done_) EndLine();
  }

  bool found() const { return found_; }
  ProfileRead value() const { return value_.Result(); }
  const std::vector<std::string>& keys() const { return keys_; }

 private:
  enum class State {
    kLineStart,   // before the line's first non-blank character
    kHeaderLead,  // after "[", skipping blanks
    kHeaderName,  // inside "[...]"
    kKeyName,     // before the "="
    kValueLead,   // after the "=" of the wanted key, skipping blanks
    kValue,       // the wanted key's value
    kSkip,        // nothing more on this line matters
  };

  void Step(char c) {
    if (IsLineEnd(c)) {
      EndLine();
      return;
    }
    switch (state_) {
      case State::kLineStart:
        if (IsBlank(c)) return;
        if (c == '[') {
          state_ = State::kHeaderLead;
        } else if (!in_section_ || c == ';') {
          state_ = State::kSkip;
        } else {
          name_.Reset(listing_ ? kMaxKeyName : key_.size());
          state_ = State::kKeyName;
          StepKeyName(c);
        }
        return;
      case State::kHeaderLead:
        if (IsBlank(c)) return;
        name_.Reset(section_.size());
        state_ = State::kHeaderName;
        StepHeaderName(c);
        return;
      case State::kHeaderName:
        StepHeaderName(c);
        return;
      case State::kKeyName:
        StepKeyName(c);
        return;
      case State::kValueLead:
        if (IsBlank(c)) return;
        state_ = State::kValue;
        value_.Add(c);
        return;
      case State::kValue:
        value_.Add(c);
        return;
      case State::kSkip:
        return;
    }
  }

  void StepHeaderName(char c) {
    if (c == ']') {
      EndHeader();
      state_ = State::kSkip;
    } else {
      name_.Add(c);
    }
  }

  void StepKeyName(char c) {
    if (c != '=') {
      name_.Add(c);
      return;
    }
    state_ = State::kSkip;
    if (listing_) {
      AddListedKey(name_.Trimmed());
    } else if (name_.Matches(key_)) {
      found_ = true;
      state_ = State::kValueLead;
    }
  }

  void EndLine() {
    switch (state_) {
      case State::kHeaderLead:
        name_.Reset(section_.size());
        EndHeader();
        break;
      case State::kHeaderName:
        EndHeader();
        break;
      case State::kValueLead:
      case State::kValue:
        done_ = true;  // the first key of the name wins
        break;
      default:
        break;  // a key line without "=" is no key
    }
    state_ = State::kLineStart;
  }

  void EndHeader() {
    if (in_section_) {
      done_ = true;  // a later section of the same name is not searched
    } else if (name_.Matches(section_)) {
      in_section_ = true;
    }
  }

  void AddListedKey(std::string_view name) {
    for (const std::string& seen : keys_) {
      if (EqualsIgnoringCase(seen, name)) return;  // only the first is read
    }
    keys_.emplace_back(name);
  }

  const std::string_view section_;
  std::string_view key_;
  const bool listing_;
  State state_ = State::kLineStart;
  bool in_section_ = false;
  bool done_ = false;
  bool found_ = false;
  NameCollector name_;
  ValueCollector value_;
  std::vector<std::string> keys_;
};

// The Windows error for a profile file that cannot be opened.
uint32_t OpenError(const std::string& file, int error) {
  switch (error) {
    case ENOENT: {
      // Windows tells a missing folder from a missing file.
      size_t slash = file.find_last_of('/');
      if (slash == std::string::npos) return kWinErrorFileNotFound;
      std::string folder = slash == 0 ? "/" : file.substr(0, slash);
      struct stat st;
      if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return kWinErrorFileNotFound;
      }
      return kWinErrorPathNotFound;
    }
    case ENOTDIR:
      return kWinErrorPathNotFound;
    default:
      return kWinErrorAccessDenied;
  }
}

// Runs `scanner` over `file`. Returns 0, or the Windows error when the file
// cannot be read; only a regular file is read (a directory, device or pipe
// gives access denied, as opening a directory does on Windows).
uint32_t Scan(const std::string& file, ProfileScanner* scanner) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return OpenError(file, errno);
  uint32_t error = 0;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = kWinErrorAccessDenied;
  } else {
    std::string buffer(kChunkSize, '\0');
    for (;;) {
      ssize_t got = ::read(fd, &buffer[0], buffer.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        error = kWinErrorAccessDenied;
        break;
      }
      if (got == 0) {
        scanner->Finish();
        break;
      }
      if (!scanner->Feed(buffer.data(), static_cast<size_t>(got))) break;
    }
  }
  ::close(fd);
  return error;
}

}  // namespace

ProfileRead ReadProfileString(const std::string& file,
                              const std::string& section,
                              const std::string& key,
                              const std::string& default_value) {
  std::string_view wanted_key = TrimCallerName(key);
  ProfileScanner scanner(TrimCallerName(section), &wanted_key);
  uint32_t error = Scan(file, &scanner);
  if (error == 0 && scanner.found()) return scanner.value();

  ProfileRead read;
  read.last_error = error != 0 ? error : kWinErrorFileNotFound;
  std::string_view fallback(default_value);
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  read.value.assign(fallback.substr(0, kMaxValue));
  return read;
}

std::vector<std::string> ReadProfileKeys(const std::string& file,
                                         const std::string& section) {
  ProfileScanner scanner(TrimCallerName(section), nullptr);
  if (Scan(file, &scanner) != 0) return {};
  return scanner.keys();
}

}  // namespace platform
}  // namespace vorize
