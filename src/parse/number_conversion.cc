#include "parse/number_conversion.h"

#include <algorithm>

#include "parse/call_record.h"
#include "util/coding.h"
#include "util/field_text.h"
#include "util/text.h"

namespace vorize {
namespace {

// The conversion looks at this much of the party text.
constexpr size_t kMaxPartyText = 24;
// Prefixes are probed padded with blanks to the width of a key.
constexpr size_t kProbeWidth = table_record::kKeyCap;

}  // namespace

void ConvertNumber(const ConversionTable& table, uint8_t* record,
                   std::string_view party_text) {
  if (!table.loaded()) return;
  std::string_view prefix =
      Trim(party_text.substr(0, std::min(party_text.size(), kMaxPartyText)));
  uint8_t* extension = record + record::kExtension;
  // Every prefix is probed padded with blanks to the key width; a longer one
  // stays as it is and can only meet a key of its own declared length (none
  // is longer than the width). The hashes of all prefixes come from one pass.
  if (prefix.size() > kProbeWidth) prefix = prefix.substr(0, kProbeWidth);
  uint32_t hashes[kProbeWidth + 1];
  hashes[0] = 0;
  for (size_t i = 0; i < prefix.size(); ++i) {
    hashes[i + 1] = hashes[i] * ConversionTable::kHashFactor +
                    static_cast<uint8_t>(prefix[i]);
  }
  for (; !prefix.empty(); prefix.remove_suffix(1)) {
    int32_t found = table.FindPaddedPrefix(prefix, hashes[prefix.size()]);
    if (found == 0) continue;
    const uint8_t* value = table.record(found) + table_record::kValue;
    // A value that is already the extension is no conversion; a shorter
    // prefix may still give another one.
    if (!FieldsEqual(value, extension, table_record::kValueCap)) {
      SetText(record + record::kPrevExtension, record::kPrevExtensionCap,
              GetText(extension, record::kExtensionCap));
      SetText(extension, record::kExtensionCap,
              GetText(value, table_record::kValueCap));
      EncodeFixed32(
          record + record::kFlags,
          DecodeFixed32(record + record::kFlags) | record::kFlagConverted);
      return;
    }
  }
}

}  // namespace vorize
