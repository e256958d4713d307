#include "parse/call_record.h"

#include <cstring>

namespace vorize {

void SetText(uint8_t* field, size_t cap, std::string_view text) {
  size_t n = text.size() < cap ? text.size() : cap;
  field[0] = static_cast<uint8_t>(n);
  if (n != 0) std::memcpy(field + 1, text.data(), n);
}

bool TextEquals(const uint8_t* field, size_t cap, std::string_view text) {
  if (field[0] != text.size() || field[0] > cap) return false;
  return text.empty() || std::memcmp(field + 1, text.data(), text.size()) == 0;
}

bool FieldsEqual(const uint8_t* a, const uint8_t* b, size_t cap) {
  // A declared length above the capacity equals nothing, not even itself:
  // such a text was never made by the driver.
  if (a[0] != b[0] || a[0] > cap) return false;
  return std::memcmp(a + 1, b + 1, a[0]) == 0;
}

void DeliverRecord(uint8_t* records, int32_t* record_count) {
  // The count only ever grows; it wraps like the host's 32-bit integer.
  uint32_t count = static_cast<uint32_t>(*record_count) + 1u;
  *record_count = ToSigned32(count);
  if (*record_count >= 1 && *record_count <= record::kSlotCount && count != 1) {
    std::memmove(records + static_cast<size_t>(count - 1) * record::kSlotSize,
                 records, record::kSize);
  }
}

}  // namespace vorize
