/*
 * Reads the inputs one after another through a single 256 KiB buffer with plain read calls, splits
 * them at newlines and frames the cleaned lines into RawRecordText items. Next drives everything:
 * it opens inputs on demand through OpenNext, pulls lines with ReadLine, drops blank, skipped and
 * shifted lines, and builds records with Begin, AddLine and Finish. A record-start or header line
 * that cuts a record short is kept by Hold and replayed at the start of the following Next call,
 * so no line is lost between calls. The line strings of a record are reused from call to call.
 */
#include "vorize/raw_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "vorize/paths.h"

namespace vorize {
namespace tool {
namespace {

namespace fs = std::filesystem;

// 1 << 18 is 262144 bytes per read call; a line longer than this is assembled over several reads.
constexpr size_t kReadBuffer = 1 << 18;
constexpr unsigned char kEscape = 0x1B;

// The name "-" stands for standard input; its path is never opened.
bool IsStdin(const InputFile& f) { return f.name == "-"; }

// Takes the form feeds out of `line` and answers whether anything but
// characters of code 0 to 32 is left.
bool CleanLine(std::string* line) {
  // The memchr test lets the common line without form feeds skip the erase pass.
  if (std::memchr(line->data(), '\f', line->size()) != nullptr) {
    line->erase(std::remove(line->begin(), line->end(), '\f'), line->end());
  }
  // Most lines answer at their first character.
  return std::any_of(line->begin(), line->end(), [](char c) {
    // Space is code 32, so a line of only spaces, tabs and other C0 bytes counts as blank.
    return static_cast<unsigned char>(c) > 32;
  });
}

// The index of the first byte below 0x20 in `s` from `i` on, or its size.
// Eight bytes at a time: a word has such a byte exactly when subtracting
// 0x20 from every byte borrows into a byte that was below 0x80.
size_t FindControl(const std::string& s, size_t i) {
  // kOnes * 0x20 puts 0x20 in every byte. For byte 0x0A, subtracting 0x20 borrows and sets its
  // high bit, and ~w keeps that bit because 0x0A is below 0x80, so the test fires; for byte 0xA0
  // the high bit is set but ~w clears it.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  const size_t n = s.size();
  // The word test only says that the block holds such a byte; the loop below finds which one, and
  // also covers the last bytes that do not fill a word.
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (((w - kOnes * 0x20) & ~w & kHigh) != 0) break;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(s[i]) < 0x20) return i;
  }
  return n;
}

}  // namespace

bool StripControls(std::string* line) {
  std::string& s = *line;
  const size_t n = s.size();
  // Nearly every line has no control byte but tabs and form feeds, and is
  // left as it is.
  size_t first = FindControl(s, 0);
  // Tabs and form feeds are kept, so the search for the first byte to remove steps past them.
  while (first < n && (s[first] == '\t' || s[first] == '\f')) {
    first = FindControl(s, first + 1);
  }
  // With nothing to remove the string is not written at all.
  if (first == n) return false;
  // Bytes before `first` are already in place; out is the write position of the in-place
  // compaction.
  size_t out = first;
  for (size_t i = first; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 || c == '\t' || c == '\f') {
      s[out++] = s[i];
      continue;
    }
    // Any other C0 byte is dropped on its own.
    if (c != kEscape) continue;
    // For "\x1b[1;31mX" the scan skips "1;31", stops at the final "m", and the loop's ++i steps
    // past it, so "X" is kept; an unterminated sequence drops the rest of the line.
    if (i + 1 < n && s[i + 1] == '[') {
      // A control sequence runs to its final byte, "@" to "~".
      i += 2;
      while (i < n && (s[i] < '@' || s[i] > '~')) ++i;
    } else {
      ++i;  // ESC and the one character after it
    }
  }
  const bool changed = out != n;
  s.resize(out);
  return changed;
}

std::string DisplayName(const InputFile& file) {
  return IsStdin(file) ? std::string("standard input") : file.name;
}

// Standard input needs no file check; every other input must pass CheckReadableFile.
bool CheckInputs(const std::vector<InputFile>& files, std::string* error) {
  int stdin_count = 0;
  for (const InputFile& f : files) {
    if (IsStdin(f)) {
      // A second "-" is refused, because standard input can be read through only once.
      if (++stdin_count > 1) {
        *error = "standard input ('-') can be named only once";
        return false;
      }
      continue;
    }
    std::string why;
    switch (CheckReadableFile(f.path, &why)) {
      case FileCheck::kOk:
      case FileCheck::kNotRegular:  // a pipe or a device reads as well
        continue;
      case FileCheck::kDirectory:
        *error = "cannot read input '" + f.name + "': it is a directory";
        return false;
      case FileCheck::kMissing:
      case FileCheck::kUnreadable:
        // A missing or unreadable file falls through to the shared message carrying the reason in
        // why.
        break;
    }
    *error = "cannot read input '" + f.name + "': " + why;
    return false;
  }
  return true;
}

RawInput::RawInput(std::vector<InputFile> files, const Framing& framing)
    : files_(std::move(files)),
      framing_(framing),
      shift_left_(framing.shift),
      buffer_(new char[kReadBuffer]) {
  // At least one line per record, so that count == want in Next can be reached.
  if (framing_.lines < 1) framing_.lines = 1;
  // Inactive skip and start patterns become null, so Next tests only the pointer; the header is
  // kept and its active() is checked in Next.
  if (framing_.skip != nullptr && !framing_.skip->active())
    framing_.skip = nullptr;
  if (framing_.record_start != nullptr && !framing_.record_start->active())
    framing_.record_start = nullptr;
  // Sums the sizes of the inputs and marks the run live as soon as one input has no size.
  for (const InputFile& f : files_) {
    std::error_code ec;
    if (IsStdin(f)) {
      struct stat st;
      // Standard input redirected from a regular file has a size and does not make the run live.
      if (::fstat(0, &st) == 0 && S_ISREG(st.st_mode)) {
        total_bytes_ += static_cast<uint64_t>(st.st_size);
      } else {
        live_ = true;
      }
    } else if (const uintmax_t size = fs::file_size(f.path, ec); !ec) {
      total_bytes_ += size;  // a regular file: anything else has no size
    } else {
      live_ = true;
    }
  }
  // Once any input is live the sum means nothing, so total_bytes reports 0.
  if (live_) total_bytes_ = 0;
}

RawInput::~RawInput() {
  if (own_fd_) ::close(fd_);
}

// Resets the buffer and end-of-file state for the new input and restarts its line numbers. At the
// end of the list it returns false with *error untouched, which Next takes as the end of all
// input. Standard input uses descriptor 0 without owning it, so it is never closed.
bool RawInput::OpenNext(std::string* error) {
  if (own_fd_) ::close(fd_);
  fd_ = -1;
  own_fd_ = false;
  begin_ = end_ = 0;
  eof_ = false;
  if (next_file_ >= files_.size()) return false;
  const InputFile& f = files_[next_file_++];
  name_ = DisplayName(f);
  line_number_ = 0;
  if (IsStdin(f)) {
    fd_ = 0;
    return true;
  }
  fd_ = ::open(f.path.c_str(), O_RDONLY);
  if (fd_ < 0) {
    *error = "cannot read input '" + f.name + "': " + std::strerror(errno);
    return false;
  }
  own_fd_ = true;
  return true;
}

// Appends buffer bytes to line_ up to the next newline, refilling the buffer as needed; the
// newline is not kept in line_ but is counted in bytes_read_.
bool RawInput::ReadLine(std::string* error, bool* failed) {
  line_.clear();
  for (;;) {
    if (begin_ < end_) {
      const char* start = buffer_.get() + begin_;
      const void* nl = std::memchr(start, '\n', end_ - begin_);
      if (nl != nullptr) {
        const size_t len =
            static_cast<size_t>(static_cast<const char*>(nl) - start);
        line_.append(start, len);
        begin_ += len + 1;
        bytes_read_ += len + 1;
        return true;
      }
      // No newline in the buffer: the partial line is kept and the next read continues it.
      line_.append(start, end_ - begin_);
      bytes_read_ += end_ - begin_;
      begin_ = end_;
    }
    // At end of file an empty line_ means the input is over; a last line without its newline is
    // returned once.
    if (eof_) return !line_.empty();  // a last line without its line end
    ssize_t got = ::read(fd_, buffer_.get(), kReadBuffer);
    if (got < 0) {
      // A read interrupted by a signal is simply retried.
      if (errno == EINTR) continue;
      *error = "reading input '" + name_ + "' failed after line " +
               std::to_string(line_number_) + ": " + std::strerror(errno);
      *failed = true;
      return false;
    }
    begin_ = 0;
    end_ = static_cast<size_t>(got);
    // A read of 0 bytes marks end of file; the loop goes round to return through the eof_ check.
    if (got == 0) eof_ = true;
  }
}

// next_file_ has already been advanced by OpenNext, so the current input is next_file_ - 1.
void RawInput::Begin(RawRecordText* record) {
  record->file = name_;
  record->input = next_file_ - 1;
  record->first_line = line_number_;
}

// Reuses strings left in record->lines by earlier records; *count is how many of them hold this
// record's lines.
void RawInput::AddLine(RawRecordText* record, size_t* count) {
  if (*count < record->lines.size()) {
    record->lines[*count].assign(line_);
  } else {
    record->lines.push_back(line_);
  }
  ++*count;
  record->last_line = line_number_;
}

// Cuts off strings left over from a longer earlier record. Always true, so that Next can return
// its result directly.
bool RawInput::Finish(RawRecordText* record, size_t count,
                      RawRecordText::Frame frame) {
  record->lines.resize(count);
  record->frame = frame;
  return true;
}

// The swap keeps the cutting line without copying it; its number is saved because line_number_ is
// restored from it when the line is replayed.
bool RawInput::Hold(Held held, RawRecordText* record, size_t count) {
  held_ = held;
  held_number_ = line_number_;
  held_line_.swap(line_);
  record->cut_at = line_number_;
  return Finish(record, count,
                held == Held::kHeader ? RawRecordText::kCutByHeader
                                      : RawRecordText::kCutByStart);
}

bool RawInput::Next(RawRecordText* record, std::string* error) {
  error->clear();
  record->passed.clear();
  record->frame = RawRecordText::kRecord;
  const size_t want = static_cast<size_t>(framing_.lines);
  size_t count = 0;
  // Replays a held line first: a held header comes out alone as kHeader, a held start opens the
  // new record, which is already complete when a record has one line.
  if (held_ != Held::kNone) {
    const Held held = held_;
    held_ = Held::kNone;
    line_.swap(held_line_);
    line_number_ = held_number_;
    Begin(record);
    AddLine(record, &count);
    if (held == Held::kHeader) {
      return Finish(record, count, RawRecordText::kHeader);
    }
    if (count == want) return Finish(record, count, RawRecordText::kRecord);
  }
  for (;;) {
    // Inputs are opened lazily; a false OpenNext here is either the end of all inputs or an open
    // failure with *error set.
    if (fd_ < 0 && !OpenNext(error)) return false;
    bool failed = false;
    if (!ReadLine(error, &failed)) {
      if (failed) return false;
      // Closing at an input's end makes the next pass open the following input, so no record runs
      // on from one input into the next.
      if (own_fd_) ::close(fd_);
      fd_ = -1;
      own_fd_ = false;
      // The end of an input cuts the record short.
      if (count > 0) return Finish(record, count, RawRecordText::kCutByEnd);
      continue;
    }
    ++line_number_;
    // Drops the carriage return of CRLF line ends before cleaning.
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (framing_.strip_controls && StripControls(&line_)) ++lines_cleaned_;
    const bool blank = !CleanLine(&line_);
    // The header test comes before the skip pattern and the shift, so a header line is never
    // skipped or dropped as shift.
    if (!blank && framing_.header != nullptr && framing_.header->active() &&
        framing_.header->Search(line_)) {
      // The header ends the record before it, which is cut short.
      if (count > 0) return Hold(Held::kHeader, record, count);
      Begin(record);
      AddLine(record, &count);
      return Finish(record, count, RawRecordText::kHeader);
    }
    // Blank and skipped lines go into passed only when KeepPassedLines was called; the flag is
    // true for skipped lines.
    if (blank || (framing_.skip != nullptr && framing_.skip->Search(line_))) {
      if (keep_passed_)
        record->passed.push_back(PassedLine{line_number_, !blank, line_});
      continue;
    }
    if (shift_left_ > 0) {
      --shift_left_;
      continue;
    }
    if (framing_.record_start != nullptr) {
      const bool start = framing_.record_start->Search(line_);
      // This line begins the next record; the one before is cut short.
      if (start && count > 0) return Hold(Held::kStart, record, count);
      // With a start pattern, a line that neither starts a record nor continues one comes out
      // alone as kStray.
      if (!start && count == 0) {
        Begin(record);
        AddLine(record, &count);
        return Finish(record, count, RawRecordText::kStray);
      }
    }
    if (count == 0) Begin(record);
    AddLine(record, &count);
    if (count == want) return Finish(record, count, RawRecordText::kRecord);
  }
}

}  // namespace tool
}  // namespace vorize
