/*
 * Copies a host line, cut to 255 bytes, into the record's fixed line buffers.
 */
#include "parse/raw_record.h"

#include <cstring>

namespace vorize {

void RawRecord::SetLine(int32_t index, bool is_last, std::string_view text) {
  size_t n = text.size() < kMaxLength ? text.size() : kMaxLength;
  if (index < 0 || index >= count_) return;
  if (index < kMaxLine) {
    length_[index] = static_cast<uint8_t>(n);
    if (n != 0) std::memcpy(text_[index], text.data(), n);
  }
  // Even a line past the sixth reaches LastLine through this extra slot.
  if (is_last) {
    length_[kMaxLine] = static_cast<uint8_t>(n);
    if (n != 0) std::memcpy(text_[kMaxLine], text.data(), n);
  }
}

}  // namespace vorize
