/*
 * Decides how the tool behaves on a terminal: whether a stream is one, whether colours apply, and
 * a progress line on stderr. ProgressLine writes only when it was wanted and stderr is a terminal.
 * Update rewrites the line in place at most once every 250 ms; Clear erases it only if something
 * was drawn, which `shown_` records.
 */
#include "vorize/terminal.h"

#include <unistd.h>

#include <cstdlib>

namespace vorize {
namespace tool {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

// A non-empty NO_COLOR or TERM set to "dumb" turns colours off; otherwise colours follow whether
// the stream is a terminal.
bool ColorsOn(std::FILE* stream) {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string(term) == "dumb") return false;
  return IsTerminal(stream);
}

// `last_` starts equal to `start_`, so updates in the first 250 ms draw nothing.
ProgressLine::ProgressLine(bool wanted)
    : enabled_(wanted && IsTerminal(stderr)),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void ProgressLine::Update(uint64_t records, uint64_t bytes_read,
                          uint64_t total_bytes) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  // Most calls return here, which keeps a call per record cheap.
  if (now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  double rate = seconds > 0 ? static_cast<double>(records) / seconds : 0.0;
  // "\r" goes back to the start of the line and "\033[K" erases to its end, so a shorter line
  // leaves no leftover characters.
  std::fprintf(stderr, "\r\033[K%llu raw records, %.0f/s",
               static_cast<unsigned long long>(records), rate);
  if (total_bytes > 0) {
    std::fprintf(stderr, ", %.0f%% of the input",
                 100.0 * static_cast<double>(bytes_read) /
                     static_cast<double>(total_bytes));
  }
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::Clear() {
  // Without this guard, Clear would write escape codes even when no line was drawn.
  if (!shown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace tool
}  // namespace vorize
