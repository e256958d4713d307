#include "store/conversion_table.h"

#include <algorithm>

#include "parse/call_record.h"
#include "platform/platform.h"
#include "store/open_retry.h"
#include "store/store_events.h"
#include "store/store_image.h"
#include "util/coding.h"
#include "util/field_text.h"
#include "util/io_error.h"
#include "util/text.h"

namespace vorize {
namespace {

// A writer holds the file for a moment at most: about half a second of tries.
constexpr int kOpenAttempts = 50;
constexpr uint32_t kOpenPauseMs = 10;

// A probe is cut to this many characters before it is compared.
constexpr size_t kMaxProbe = 80;
// ConvertNumber looks at this much of the party text.
constexpr size_t kMaxPartyText = 24;
// Prefixes are padded with blanks to the width of a key.
constexpr size_t kProbeWidth = table_record::kKeyCap;

// FNV-1a over the text; the length is part of the key through the bytes seen.
size_t HashText(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char c : text) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  h ^= static_cast<uint32_t>(text.size());
  h *= 16777619u;
  return h;
}

}  // namespace

void ConversionTable::Load(const std::string& file_name) {
  // A table of an earlier run is dropped.
  buffer_.assign(table_record::kBufferSize, 0);
  index_.clear();
  loaded_ = true;

  platform::Platform& os = platform::Current();
  platform::OpenResult in =
      OpenWithRetry([&] { return os.OpenReadDenyWrite(file_name); },
                    kOpenAttempts, kOpenPauseMs);
  if (!in.file) {
    // The table is empty for the whole run; only a missing file is no news.
    if (in.status != platform::OpenStatus::kNotFound && events_ != nullptr) {
      events_->Damaged(VZ_STORE_TABLE, VZ_DAMAGE_UNREADABLE, file_name, "");
    }
    return;
  }

  size_t got = 0;
  // A read error keeps whatever arrived; the rest stays zero.
  int read_error = in.file->Read(buffer_.data(), buffer_.size(), &got);
  int close_error = in.file->Close();
  // The driver never writes the table, so no copy is kept.
  int32_t damage = read_error != 0 ? VZ_DAMAGE_UNREADABLE
                                   : TableImageDamage(buffer_.data(), got);
  if (damage != 0 && events_ != nullptr) {
    events_->Damaged(VZ_STORE_TABLE, damage, file_name, "");
  }
  BuildIndex();
  if (close_error != 0) {
    throw IoError(close_error, "cannot close " + file_name);
  }
}

void ConversionTable::Release() {
  loaded_ = false;
  buffer_.clear();
  buffer_.shrink_to_fit();
  index_.clear();
}

int32_t ConversionTable::count() const {
  if (!loaded_) return 0;
  int32_t n = DecodeFixed16(buffer_.data() + table_record::kCount);
  if (n >= 0x8000) n -= 0x10000;  // signed 16-bit
  return std::clamp<int32_t>(n, 0, table_record::kCapacity);
}

const uint8_t* ConversionTable::record(int32_t i) const {
  if (!loaded_ || i < 0 || i > table_record::kCapacity) return nullptr;
  return buffer_.data() + static_cast<size_t>(i) * table_record::kSize;
}

size_t ConversionTable::Bucket(std::string_view key) const {
  return HashText(key) & (index_.size() - 1);
}

void ConversionTable::BuildIndex() {
  index_.clear();
  int32_t n = count();
  if (n == 0) return;
  size_t buckets = 1;
  while (buckets < 2 * static_cast<size_t>(n)) buckets <<= 1;
  index_.assign(buckets, 0);
  // File order: a key seen again later is skipped, so the first record of a
  // key stays its answer, as with the scan.
  for (int32_t i = 1; i <= n; ++i) {
    const uint8_t* key = record(i) + table_record::kKey;
    if (key[0] > table_record::kKeyCap) continue;  // equals no probe
    std::string_view text = GetText(key, table_record::kKeyCap);
    size_t b = Bucket(text);
    while (index_[b] != 0 && !TextEquals(record(index_[b]) + table_record::kKey,
                                         table_record::kKeyCap, text)) {
      b = (b + 1) & (index_.size() - 1);
    }
    if (index_[b] == 0) index_[b] = i;
  }
}

int32_t ConversionTable::Find(std::string_view probe) const {
  probe = probe.substr(0, std::min(probe.size(), kMaxProbe));
  if (index_.empty() || probe.size() > table_record::kKeyCap) return 0;
  for (size_t b = Bucket(probe); index_[b] != 0;
       b = (b + 1) & (index_.size() - 1)) {
    if (TextEquals(record(index_[b]) + table_record::kKey,
                   table_record::kKeyCap, probe)) {
      return index_[b];
    }
  }
  return 0;
}

int32_t ConversionTable::FindByScan(std::string_view probe) const {
  probe = probe.substr(0, std::min(probe.size(), kMaxProbe));
  int32_t n = count();
  for (int32_t i = 1; i <= n; ++i) {
    if (TextEquals(record(i) + table_record::kKey, table_record::kKeyCap,
                   probe)) {
      return i;
    }
  }
  return 0;
}

void ConvertNumber(const ConversionTable& table, uint8_t* record,
                   std::string_view party_text) {
  if (!table.loaded()) return;
  std::string_view prefix =
      Trim(party_text.substr(0, std::min(party_text.size(), kMaxPartyText)));
  uint8_t* extension = record + record::kExtension;
  while (!prefix.empty()) {
    // The prefix padded with blanks to the key width; a longer one stays as
    // it is and can only meet a key of its own declared length.
    char padded[kMaxPartyText];
    size_t width = std::max(prefix.size(), kProbeWidth);
    std::copy(prefix.begin(), prefix.end(), padded);
    std::fill(padded + prefix.size(), padded + width, ' ');
    int32_t found = table.Find(std::string_view(padded, width));
    if (found != 0) {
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
    prefix.remove_suffix(1);
  }
}

}  // namespace vorize
