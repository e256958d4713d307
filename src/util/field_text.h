// Length-prefixed text fields inside binary layouts: one length byte, then a
// fixed capacity of character bytes. Only the first `length` characters
// count; the bytes behind them carry no meaning and are copied along.
#ifndef VORIZE_UTIL_FIELD_TEXT_H_
#define VORIZE_UTIL_FIELD_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/coding.h"

namespace vorize {

// The text of the field of capacity `cap` at `field`. A length byte above the
// capacity yields only the capacity's characters; comparisons must use
// TextEquals/FieldsEqual, which see the declared length.
inline std::string_view GetText(const uint8_t* field, size_t cap) {
  size_t n = field[0] <= cap ? field[0] : cap;
  return std::string_view(AsChars(field + 1), n);
}

// Stores `text` cut to `cap`: length byte and characters; the bytes behind
// the new length keep what they held.
inline void SetText(uint8_t* field, size_t cap, std::string_view text) {
  size_t n = text.size() < cap ? text.size() : cap;
  field[0] = static_cast<uint8_t>(n);
  if (n != 0) std::memcpy(field + 1, text.data(), n);
}

// True iff the field declares the length of `text` and holds its bytes. A
// declared length above the capacity equals no text, and nothing past the
// capacity is read.
inline bool TextEquals(const uint8_t* field, size_t cap,
                       std::string_view text) {
  size_t n = field[0];
  return n <= cap && n == text.size() &&
         (n == 0 || std::memcmp(field + 1, text.data(), n) == 0);
}

// True iff two fields of capacity `cap` hold the same text: same declared
// length, same bytes. A length byte above the capacity equals nothing, not
// even a copy of itself: no such text was made by the driver.
inline bool FieldsEqual(const uint8_t* a, const uint8_t* b, size_t cap) {
  size_t n = a[0];
  return n <= cap && n == b[0] && (n == 0 || std::memcmp(a + 1, b + 1, n) == 0);
}

}  // namespace vorize

#endif  // VORIZE_UTIL_FIELD_TEXT_H_
