// The lines of one raw record, copied out of the host's line list once per
// call into fixed buffers, so that no host pointer is held and no field read
// can leave the copy.
#ifndef VORIZE_PARSE_RAW_RECORD_H_
#define VORIZE_PARSE_RAW_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorize {

class RawRecord {
 public:
  static constexpr int kMaxLine = 6;  // configured lines are 1..6
  static constexpr size_t kMaxLength = 255;

  // Number of lines the host said the record has (0 or more).
  int32_t count() const { return count_; }
  // Starts a new record of `count` lines (a negative count means none), every
  // line empty until SetLine stores it.
  void set_count(int32_t count) {
    count_ = count < 0 ? 0 : count;
    std::memset(length_, 0, sizeof length_);
  }

  // Line `number` (1..6); the empty text when the record has no such line
  // (lines past the count are never stored, so they stay empty).
  std::string_view Line(int number) const {
    unsigned index = static_cast<unsigned>(number) - 1u;
    if (index >= static_cast<unsigned>(kMaxLine)) return {};
    return std::string_view(text_[index], length_[index]);
  }
  // The record's last line, Get(count - 1); empty for a record of no lines.
  std::string_view LastLine() const {
    return std::string_view(text_[kMaxLine], length_[kMaxLine]);
  }

  // Stores line `index` (0-based, below count()): 0..5 as lines 1..6, and
  // `is_last` marks it as the last line too. Longer texts are cut to 255.
  void SetLine(int32_t index, bool is_last, std::string_view text);

 private:
  int32_t count_ = 0;
  uint8_t length_[kMaxLine + 1] = {};
  char text_[kMaxLine + 1][kMaxLength] = {};
};

}  // namespace vorize

#endif  // VORIZE_PARSE_RAW_RECORD_H_
