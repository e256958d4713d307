// Builders of store entries and table files for the store tests.
#ifndef VORIZE_TESTS_STORE_STORE_FIXTURES_H_
#define VORIZE_TESTS_STORE_STORE_FIXTURES_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "parse/call_record.h"
#include "store/pending_store.h"
#include "util/coding.h"

namespace vorize {
namespace testing {

using Bytes = std::vector<uint8_t>;

// A length byte and the characters, exactly as given (no capacity check):
// tests write damaged fields on purpose.
inline void PutRawText(uint8_t* field, std::string_view text) {
  field[0] = static_cast<uint8_t>(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

struct TimeOfDay {
  int h, m, s;
};

inline void PutStart(uint8_t* rec, TimeOfDay t) {
  EncodeFixed16(rec + record::kStartMinute,
                static_cast<uint16_t>(t.h * 60 + t.m));
  rec[record::kStartSecond] = static_cast<uint8_t>(t.s);
}

// A PROC.SV entry with key (group, trunk), start time, status and party.
inline Bytes SvEntry(std::string_view group, std::string_view trunk,
                     TimeOfDay start, std::string_view party = "",
                     char status = '1') {
  Bytes e(sv_entry::kSize, 0);
  PutRawText(&e[sv_entry::kStatus], std::string_view(&status, 1));
  PutRawText(&e[sv_entry::kParty], party);
  uint8_t* rec = &e[sv_entry::kRecord];
  PutRawText(rec + record::kTrunkGroup, group);
  PutRawText(rec + record::kTrunk, trunk);
  PutStart(rec, start);
  return e;
}

// A PROC.OF entry with key, start, duration, wait and the ORG/TER texts.
inline Bytes OfEntry(std::string_view group, std::string_view trunk,
                     TimeOfDay start, int32_t duration, uint16_t wait,
                     std::string_view org = "ORG", std::string_view ter = "TER",
                     std::string_view date = "260315") {
  Bytes e(of_entry::kSize, 0);
  PutRawText(&e[of_entry::kOrg], org);
  PutRawText(&e[of_entry::kTer], ter);
  PutRawText(&e[of_entry::kDate], date);
  uint8_t* rec = &e[of_entry::kRecord];
  PutRawText(rec + record::kTrunkGroup, group);
  PutRawText(rec + record::kTrunk, trunk);
  PutStart(rec, start);
  EncodeSigned32(rec + record::kDuration, duration);
  EncodeFixed16(rec + record::kWaitTime, wait);
  return e;
}

// A store file image: header (count, entry size, reserved bytes) + entries.
inline std::string StoreImage(size_t entry_size, int32_t count,
                              const std::vector<Bytes>& entries,
                              uint8_t reserved_fill = 0,
                              int32_t size_field = -1) {
  Bytes header(entry_size, reserved_fill);
  EncodeSigned32(&header[store_header::kCount], count);
  EncodeSigned32(
      &header[store_header::kEntrySize],
      size_field < 0 ? static_cast<int32_t>(entry_size) : size_field);
  std::string image(header.begin(), header.end());
  for (const Bytes& e : entries) image.append(e.begin(), e.end());
  return image;
}

inline std::string AsString(const uint8_t* p, size_t n) {
  return std::string(AsChars(p), n);
}

// The names of the files in `dir`, sorted.
inline std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing
}  // namespace vorize

#endif  // VORIZE_TESTS_STORE_STORE_FIXTURES_H_
