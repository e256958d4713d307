// What the tool does differently on a terminal: a progress line while a run
// goes on, colours in check's drawing.
#ifndef VORIZE_TOOLS_VORIZE_TERMINAL_H_
#define VORIZE_TOOLS_VORIZE_TERMINAL_H_

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vorize {
namespace tool {

// True when `stream` is a terminal and NO_COLOR is not set (for colours).
bool ColorsOn(std::FILE* stream);
bool IsTerminal(std::FILE* stream);

// One line on stderr, rewritten in place at most a few times a second:
// records read, records per second and, when the input's size is known, how
// far through it the run is. Does nothing unless stderr is a terminal.
class ProgressLine {
 public:
  // `wanted` false (--quiet) shows nothing.
  explicit ProgressLine(bool wanted);
  // Cheap to call for every record.
  void Update(uint64_t records, uint64_t bytes_read, uint64_t total_bytes);
  // Removes the line.
  void Clear();

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_TERMINAL_H_
