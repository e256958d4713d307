// The number conversion table "TRUVCNVT.INT": 26-byte records, a header with
// the entry count, then (key text[16], value text[8]) entries in file order.
#ifndef VORIZE_STORE_CONVERSION_TABLE_H_
#define VORIZE_STORE_CONVERSION_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vorize {

class EventChannel;

namespace table_record {
constexpr size_t kCount = 0;  // header: int16 entry count
constexpr size_t kKey = 0;    // text[16]
constexpr size_t kKeyCap = 16;
constexpr size_t kValue = 17;  // text[8]
constexpr size_t kValueCap = 8;
constexpr size_t kSize = 26;
constexpr int32_t kCapacity = 500;  // entries; the buffer holds 501 records
constexpr size_t kBufferSize = (kCapacity + 1) * kSize;  // 13,026 bytes
static_assert(kValue == kKey + 1 + kKeyCap, "layout");
static_assert(kSize == kValue + 1 + kValueCap, "layout");
}  // namespace table_record

constexpr const char kConversionTableFile[] = "TRUVCNVT.INT";

class ConversionTable {
 public:
  // Where a damaged table file is reported; nullptr reports nothing.
  void set_events(EventChannel* events) { events_ = events; }

  // Loads `file_name` (a bare name by default) through `os`, retrying a file
  // held by a writer. A missing file gives an empty table. A file that cannot
  // be read whole is reported as damaged and used as far as it goes. Throws
  // IoError when closing the file fails; the table is loaded with what was
  // read then.
  void Load(platform::Platform& os,
            const std::string& file_name = kConversionTableFile);
  void Release();
  bool loaded() const { return loaded_; }

  // Record number (1..count) of the first entry whose key equals `probe`
  // (same declared length, same bytes; a key whose length byte exceeds 16
  // equals nothing), or 0. Only the first 80 characters of `probe` count.
  int32_t Find(std::string_view probe) const;
  // Find for `text` followed by blanks up to `width` characters (at least
  // text's own), without the padded text at hand: `hash` is its HashProbe.
  int32_t FindPadded(std::string_view text, size_t width, uint32_t hash) const;
  // Find for `prefix` (at most kKeyCap characters) followed by blanks up to
  // the width of a key; `hash` is HashProbe(prefix). Answers 0 at once when
  // no key is a padded prefix of that length.
  int32_t FindPaddedPrefix(std::string_view prefix, uint32_t hash) const;

  // The hash of a probe, polynomial in its characters so that the hash of a
  // text followed by blanks follows from the text's own: HashProbe(t + c) ==
  // HashProbe(t) * kHashFactor + c.
  static constexpr uint32_t kHashFactor = 16777619u;
  static uint32_t HashProbe(std::string_view text);

  // The header's entry count, 0 when it is negative, 500 when it is above.
  int32_t count() const;
  // Record i, 0 <= i <= 500; nullptr for any other i or while not loaded.
  const uint8_t* record(int32_t i) const;

 private:
  void BuildIndex();
  size_t Bucket(uint32_t hash) const;

  EventChannel* events_ = nullptr;
  bool loaded_ = false;
  std::vector<uint8_t> buffer_;  // 501 records
  // Open-addressing hash over the keys of entries 1..count whose declared
  // length is at most 16: each bucket holds the record number of the first
  // entry of a key, or 0 when empty. Numbers rather than pointers keep a
  // copied table sound.
  std::vector<int32_t> index_;
  int index_shift_ = 0;  // 32 - log2(buckets)
  // Bit n is set when some key, of the full width, is n characters followed
  // by blanks (its last character not a blank): a padded prefix of n
  // characters, the last not a blank, can only meet such a key.
  uint32_t padded_key_lengths_ = 0;
};

}  // namespace vorize

#endif  // VORIZE_STORE_CONVERSION_TABLE_H_
