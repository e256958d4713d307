// Raw records from printouts: files or standard input read as a stream, a
// line at a time, cut into raw records of a fixed number of lines. Memory
// stays constant however long the input is.
#ifndef VORIZE_TOOLS_VORIZE_RAW_INPUT_H_
#define VORIZE_TOOLS_VORIZE_RAW_INPUT_H_

#include <cstdint>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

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

struct RawRecordText {
  std::string file;         // display name of the input
  uint64_t first_line = 0;  // line numbers within that input, from 1
  uint64_t last_line = 0;
  std::vector<std::string> lines;
  // False for the lines left over at the end of an input that do not make
  // a whole raw record; they are never given to the driver.
  bool complete = true;
};

// Compiles a --skip pattern (POSIX extended). An empty pattern skips nothing
// and leaves *skip as it is. False with *error set for a bad pattern.
bool CompileSkipPattern(const std::string& pattern, std::regex* skip,
                        std::string* error);

// Blank lines (nothing but characters of code 0 to 32), form feeds and lines
// that match the skip pattern belong to no raw record; a raw record does not
// run on from one input into the next.
class RawInput {
 public:
  // REQUIRES: lines_per_record >= 1. `skip` may be null; it must outlive this.
  RawInput(std::vector<InputFile> files, int lines_per_record,
           const std::regex* skip);

  // The next raw record. False at the end of the input, and on a read
  // error with *error set.
  bool Next(RawRecordText* record, std::string* error);

  uint64_t bytes_read() const { return bytes_read_; }
  // The summed size of the inputs when they are all regular files, else 0.
  uint64_t total_bytes() const { return total_bytes_; }
  // True when some input is a pipe, terminal or the like, whose records may
  // arrive one by one as an exchange prints them.
  bool live() const { return live_; }

 private:
  bool OpenNext(std::string* error);

  std::vector<InputFile> files_;
  size_t next_file_ = 0;
  int lines_per_record_;
  const std::regex* skip_;
  std::unique_ptr<std::ifstream> file_stream_;
  std::istream* in_ = nullptr;
  std::string name_;
  uint64_t line_number_ = 0;
  std::string line_;
  uint64_t bytes_read_ = 0;
  uint64_t total_bytes_ = 0;
  bool live_ = false;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_RAW_INPUT_H_
