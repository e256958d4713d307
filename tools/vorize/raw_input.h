// Raw records from printouts: files or standard input read in large blocks,
// cleaned of printer noise and framed into raw records, either by line count
// or by a pattern that matches a record's first line. Memory stays constant
// however long the input is.
#ifndef VORIZE_TOOLS_VORIZE_RAW_INPUT_H_
#define VORIZE_TOOLS_VORIZE_RAW_INPUT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vorize/pattern.h"

namespace vorize {
namespace tool {

struct InputFile {
  std::string name;  // as the user gave it; "-" is standard input
  std::string
      path;  // what to open (absolute, so a change of directory is harmless)
};

// The name that messages use for an input.
std::string DisplayName(const InputFile& file);

// Checks that every input exists, is no directory and can be opened for
// reading; otherwise *error says which and why.
bool CheckInputs(const std::vector<InputFile>& files, std::string* error);

// A line that belongs to no raw record by rule: blank, or matched by skip.
struct PassedLine {
  uint64_t number = 0;
  bool skipped = false;  // false: blank
  std::string text;
};

struct RawRecordText {
  enum Frame {
    kRecord,      // a whole raw record, for the driver
    kCutByEnd,    // the input ended before the record had all its lines
    kCutByStart,  // a record start came before the record had all its lines
    kStray,       // one line that is no record start and inside no record
    kCutByHeader,  // a header line came before the record had all its lines
    kHeader,       // one header line: in no record, its fields carried on
  };
  Frame frame = kRecord;
  std::string file;         // display name of the input
  size_t input = 0;         // which input, counted from 0
  uint64_t first_line = 0;  // line numbers within that input, from 1
  uint64_t last_line = 0;
  std::vector<std::string> lines;
  // kCutByStart, kCutByHeader: the line that cut it short.
  uint64_t cut_at = 0;
  // With RawInput::KeepPassedLines: the blank and skipped lines read since
  // the previous item.
  std::vector<PassedLine> passed;

  bool complete() const { return frame == kRecord; }
};

// Removes printer control bytes from `line`: C0 characters other than tab
// and form feed, and whole escape sequences (ESC "[" ... final byte, or ESC
// and the one character after it). Bytes 0x80-0xFF stay. Returns whether
// anything was removed.
bool StripControls(std::string* line);

struct Framing {
  int lines = 1;                          // lines per raw record, >= 1
  const Pattern* skip = nullptr;          // may be null or inactive
  const Pattern* record_start = nullptr;  // may be null or inactive
  // Page headers: a matching line belongs to no raw record, ends one in
  // progress and comes out as a kHeader item of its own.
  const Pattern* header = nullptr;  // may be null or inactive
  bool strip_controls = true;
  // Lines read before framing starts (not blank, not skipped) that are
  // dropped: check's trial of shifted framings.
  int shift = 0;
};

// Blank lines (nothing but characters of code 0 to 32), form feeds and lines
// that match the skip pattern belong to no raw record; a raw record does not
// run on from one input into the next. With a record-start pattern, a
// matching line always begins a raw record, which takes the next lines - 1
// lines; a line that neither starts nor continues a record is stray.
class RawInput {
 public:
  // The patterns must outlive this.
  RawInput(std::vector<InputFile> files, const Framing& framing);
  ~RawInput();

  // check's drawing wants the blank and skipped lines too.
  void KeepPassedLines() { keep_passed_ = true; }

  // The next raw record or framing fault. False at the end of the input,
  // and on a read error with *error set.
  bool Next(RawRecordText* record, std::string* error);

  uint64_t bytes_read() const { return bytes_read_; }
  // The summed size of the inputs when they are all regular files, else 0.
  uint64_t total_bytes() const { return total_bytes_; }
  // True when some input is a pipe, terminal or the like, whose records may
  // arrive one by one as an exchange prints them.
  bool live() const { return live_; }
  // Lines from which printer control bytes were removed.
  uint64_t lines_cleaned() const { return lines_cleaned_; }

 private:
  bool OpenNext(std::string* error);
  // The next line of the current input into line_; false at its end.
  bool ReadLine(std::string* error, bool* failed);
  void AddLine(RawRecordText* record, size_t* count);
  void Begin(RawRecordText* record);
  bool Finish(RawRecordText* record, size_t count, RawRecordText::Frame frame);
  enum class Held { kNone, kStart, kHeader };
  // Keeps the line just read for the next call and ends *record, cut short
  // by it.
  bool Hold(Held held, RawRecordText* record, size_t count);

  std::vector<InputFile> files_;
  size_t next_file_ = 0;
  Framing framing_;
  bool keep_passed_ = false;
  int fd_ = -1;
  bool own_fd_ = false;
  std::string name_;
  uint64_t line_number_ = 0;
  std::string line_;
  // A record start or header line that ended the record before it, waiting
  // to be read again.
  Held held_ = Held::kNone;
  uint64_t held_number_ = 0;
  std::string held_line_;
  int shift_left_ = 0;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0;  // unread bytes of buffer_: [begin_, end_)
  size_t end_ = 0;
  bool eof_ = false;
  uint64_t bytes_read_ = 0;
  uint64_t total_bytes_ = 0;
  uint64_t lines_cleaned_ = 0;
  bool live_ = false;
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_RAW_INPUT_H_
