// Comparing and filling length-prefixed fields of stored bytes. The store
// layer sits below the parser, so it keeps its own inline forms of these
// rules; they agree with TextEquals and FieldsEqual of the call record.
#ifndef VORIZE_STORE_FIELD_TEXT_H_
#define VORIZE_STORE_FIELD_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/coding.h"

namespace vorize {
namespace store_internal {

// True iff the field of capacity `cap` declares the length of `text` and
// holds its bytes. A declared length above the capacity equals no text, and
// nothing past the capacity is read.
inline bool FieldHolds(const uint8_t* field, size_t cap,
                       std::string_view text) {
  size_t n = field[0];
  return n <= cap && n == text.size() &&
         (n == 0 || std::memcmp(field + 1, text.data(), n) == 0);
}

// True iff two fields of capacity `cap` hold the same text: same declared
// length, same bytes. A field whose length byte exceeds the capacity equals
// nothing, not even a copy of itself.
inline bool SameFieldText(const uint8_t* a, const uint8_t* b, size_t cap) {
  size_t n = a[0];
  return n <= cap && n == b[0] && (n == 0 || std::memcmp(a + 1, b + 1, n) == 0);
}

// Stores `text` cut to `cap` as length byte and characters; the bytes past
// the new length keep what they held.
inline void PutFieldText(uint8_t* field, size_t cap, std::string_view text) {
  size_t n = text.size() < cap ? text.size() : cap;
  field[0] = static_cast<uint8_t>(n);
  if (n != 0) std::memcpy(field + 1, text.data(), n);
}

}  // namespace store_internal
}  // namespace vorize

#endif  // VORIZE_STORE_FIELD_TEXT_H_
