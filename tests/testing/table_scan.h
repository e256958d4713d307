// The conversion table's answer found the slow way, by a linear scan over the
// entries: what the table's hash index is checked against.
#ifndef VORIZE_TESTS_TESTING_TABLE_SCAN_H_
#define VORIZE_TESTS_TESTING_TABLE_SCAN_H_

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "store/conversion_table.h"
#include "util/field_text.h"

namespace vorize {
namespace testing {

// ConversionTable::Find by a scan: the first entry whose key equals `probe`
// cut to 80 characters, or 0.
inline int32_t FindByScan(const ConversionTable& table,
                          std::string_view probe) {
  probe = probe.substr(0, std::min<size_t>(probe.size(), 80));
  const int32_t n = table.count();
  for (int32_t i = 1; i <= n; ++i) {
    if (TextEquals(table.record(i) + table_record::kKey, table_record::kKeyCap,
                   probe)) {
      return i;
    }
  }
  return 0;
}

}  // namespace testing
}  // namespace vorize

#endif  // VORIZE_TESTS_TESTING_TABLE_SCAN_H_
