// The number conversion of an outgoing call: its extension reassigned by the
// longest prefix of its party text that the conversion table knows.
#ifndef VORIZE_PARSE_NUMBER_CONVERSION_H_
#define VORIZE_PARSE_NUMBER_CONVERSION_H_

#include <cstdint>
#include <string_view>

#include "store/conversion_table.h"

namespace vorize {

// Longest-prefix reassignment of an outgoing call's extension by its party
// text; see the driver documentation. `record` is a 184-byte call record.
void ConvertNumber(const ConversionTable& table, uint8_t* record,
                   std::string_view party_text);

}  // namespace vorize

#endif  // VORIZE_PARSE_NUMBER_CONVERSION_H_
