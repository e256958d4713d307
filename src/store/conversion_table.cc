#include "store/conversion_table.h"

#include <algorithm>
#include <cstring>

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
// Prefixes are padded with blanks to the width of a key.
constexpr size_t kProbeWidth = table_record::kKeyCap;

// Hashes of runs of blanks and powers of the hash factor, by length: the
// hash of `t` followed by k blanks is HashProbe(t) * kPower[k] + kBlanks[k].
struct PaddingHashes {
  uint32_t power[kProbeWidth + 1];
  uint32_t blanks[kProbeWidth + 1];
};
constexpr PaddingHashes MakePaddingHashes() {
  PaddingHashes p{};
  p.power[0] = 1;
  p.blanks[0] = 0;
  for (size_t k = 1; k <= kProbeWidth; ++k) {
    p.power[k] = p.power[k - 1] * ConversionTable::kHashFactor;
    p.blanks[k] = p.blanks[k - 1] * ConversionTable::kHashFactor + ' ';
  }
  return p;
}
constexpr PaddingHashes kPadding = MakePaddingHashes();

}  // namespace

void ConversionTable::Load(platform::Platform& os,
                           const std::string& file_name) {
  // A table of an earlier run is dropped.
  buffer_.assign(table_record::kBufferSize, 0);
  index_.clear();
  loaded_ = true;

  platform::OpenResult in = OpenWithRetry(
      os, [&] { return os.OpenReadDenyWrite(file_name); }, kOpenAttempts,
      kOpenPauseMs);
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

uint32_t ConversionTable::HashProbe(std::string_view text) {
  uint32_t h = 0;
  for (char c : text) h = h * kHashFactor + static_cast<uint8_t>(c);
  return h;
}

size_t ConversionTable::Bucket(uint32_t hash) const {
  // The high bits of a multiplicative mix: the low bits of a polynomial hash
  // see only the low bits of the characters.
  return static_cast<size_t>((hash * 2654435769u) >> index_shift_);
}

void ConversionTable::BuildIndex() {
  index_.clear();
  padded_key_lengths_ = 0;
  int32_t n = count();
  if (n == 0) return;
  size_t buckets = 2;
  index_shift_ = 31;
  while (buckets < 2 * static_cast<size_t>(n)) {
    buckets <<= 1;
    --index_shift_;
  }
  index_.assign(buckets, 0);
  // File order: a key seen again later is skipped, so the first record of a
  // key stays its answer, as with the scan.
  for (int32_t i = 1; i <= n; ++i) {
    const uint8_t* key = record(i) + table_record::kKey;
    if (key[0] > table_record::kKeyCap) continue;  // equals no probe
    std::string_view text = GetText(key, table_record::kKeyCap);
    if (text.size() == kProbeWidth) {
      size_t length = text.find_last_not_of(' ') + 1;  // npos + 1 == 0
      padded_key_lengths_ |= uint32_t{1} << length;
    }
    size_t b = Bucket(HashProbe(text));
    while (index_[b] != 0 && !TextEquals(record(index_[b]) + table_record::kKey,
                                         table_record::kKeyCap, text)) {
      b = (b + 1) & (index_.size() - 1);
    }
    if (index_[b] == 0) index_[b] = i;
  }
}

int32_t ConversionTable::Find(std::string_view probe) const {
  probe = probe.substr(0, std::min(probe.size(), kMaxProbe));
  return FindPadded(probe, probe.size(), HashProbe(probe));
}

int32_t ConversionTable::FindPadded(std::string_view text, size_t width,
                                    uint32_t hash) const {
  if (index_.empty() || width > table_record::kKeyCap) return 0;
  for (size_t b = Bucket(hash); index_[b] != 0;
       b = (b + 1) & (index_.size() - 1)) {
    const uint8_t* key = record(index_[b]) + table_record::kKey;
    if (key[0] != width ||
        std::memcmp(key + 1, text.data(), text.size()) != 0) {
      continue;
    }
    const uint8_t* pad = key + 1 + text.size();
    const uint8_t* end = key + 1 + width;
    while (pad != end && *pad == ' ') ++pad;
    if (pad == end) return index_[b];
  }
  return 0;
}

int32_t ConversionTable::FindPaddedPrefix(std::string_view prefix,
                                          uint32_t hash) const {
  static_assert(kProbeWidth < 32, "a bit for every prefix length");
  if (prefix.empty() || prefix.size() > kProbeWidth ||
      (padded_key_lengths_ >> prefix.size() & 1u) == 0) {
    return 0;
  }
  const size_t blanks = kProbeWidth - prefix.size();
  return FindPadded(prefix, kProbeWidth,
                    hash * kPadding.power[blanks] + kPadding.blanks[blanks]);
}

}  // namespace vorize
