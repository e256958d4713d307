#include "parse/call_record.h"

#include <cstring>

namespace vorize {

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
