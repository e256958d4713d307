#include "store/pending_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "store/atomic_file.h"
#include "store/store_events.h"
#include "store/store_image.h"
#include "util/coding.h"
#include "util/field_text.h"
#include "util/io_error.h"

namespace vorize {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// A held part matches a caller within this many seconds either way.
constexpr int64_t kMatchWindowSeconds = 9;

bool WithinWindow(int64_t a, int64_t b) {
  return std::llabs(a - b) <= kMatchWindowSeconds;
}

}  // namespace

PendingStore::PendingStore(Kind kind, const StoreKeyLayout& layout)
    : kind_(kind),
      layout_(layout),
      store_id_(kind == Kind::kIncomingStages ? VZ_STORE_SV : VZ_STORE_OF) {
  if (kind == Kind::kIncomingStages) {
    entry_size_ = sv_entry::kSize;
    record_offset_ = sv_entry::kRecord;
    file_name_ = kIncomingStagesFile;
  } else {
    entry_size_ = of_entry::kSize;
    record_offset_ = of_entry::kRecord;
    file_name_ = kOverflowFile;
  }
}

int32_t PendingStore::slots() const {
  return static_cast<int32_t>(table_.size() / entry_size_);
}

void PendingStore::Load(platform::Platform& os, const std::string& dir) {
  // A table held from before is dropped unsaved.
  if (open_) Discard();
  const size_t table_size = (static_cast<size_t>(capacity_) + 1) * entry_size_;
  table_.assign(table_size + 1, 0);
  count_ = 0;
  open_ = true;
  BuildIndex();

  const std::string path = dir + file_name_;
  platform::OpenResult in = os.OpenSharedReadWrite(path);
  if (!in.file) {
    // A missing file is an empty store; one that is there but cannot be
    // opened (read-only, locked, not a file) is reported.
    if (in.status != platform::OpenStatus::kNotFound) {
      ReportDamage(os, path, VZ_DAMAGE_UNREADABLE);
    }
    return;
  }

  size_t got = 0;
  int read_error = in.file->Read(table_.data(), table_.size(), &got);
  int close_error = in.file->Close();
  table_[table_size] = 0;  // the probe byte past the table is no slot

  // The table has one byte more than the largest whole image, so a longer
  // file shows as a size that fits no count.
  int32_t damage = read_error != 0 ? VZ_DAMAGE_UNREADABLE
                                   : StoreImageDamage(table_.data(), got,
                                                      entry_size_, capacity_);
  if (damage != 0) ReportDamage(os, path, damage);

  if (read_error != 0 ||
      DecodeSigned32(table_.data() + store_header::kEntrySize) !=
          static_cast<int32_t>(entry_size_)) {
    std::fill(table_.begin(), table_.end(), 0);
  }
  // A count beyond what the table holds keeps the entries that fit (the
  // oldest ones, as saved); a negative count holds none.
  int32_t count = DecodeSigned32(table_.data() + store_header::kCount);
  if (count < 0) count = 0;
  if (count > slots() - 1) count = slots() - 1;
  count_ = count;
  BuildIndex();

  // The store stays open with what was read; the caller learns of the
  // failed close all the same.
  if (close_error != 0) {
    throw IoError(close_error, "cannot close " + path);
  }
}

void PendingStore::ReportInterrupted(platform::Platform& os,
                                     const std::string& dir) const {
  ReportDamage(os, dir + file_name_, VZ_DAMAGE_INTERRUPTED);
}

void PendingStore::ReportDamage(platform::Platform& os, const std::string& path,
                                int32_t reason) const {
  // The bytes are kept whether or not anyone listens: the next Save
  // replaces the file.
  std::string kept = KeepDamagedCopy(os, path);
  if (events_ != nullptr) events_->Damaged(store_id_, reason, path, kept);
}

void PendingStore::Save(platform::Platform& os, const std::string& dir) {
  // A closed store has no table: the file of an earlier run stays as it is.
  if (!open_) return;
  // The image: the header as loaded, then the entries oldest first.
  std::vector<uint8_t> image((static_cast<size_t>(count_) + 1) * entry_size_);
  std::memcpy(image.data(), table_.data(), entry_size_);
  EncodeSigned32(image.data() + store_header::kCount, count_);
  EncodeSigned32(image.data() + store_header::kEntrySize,
                 static_cast<int32_t>(entry_size_));
  uint8_t* to = image.data() + entry_size_;
  for (uint32_t s = oldest_; s != 0; s = newer_[s], to += entry_size_) {
    std::memcpy(to, slot(static_cast<int32_t>(s)), entry_size_);
  }
  // Throws with the store still open and its entries in place.
  WriteFileAtomically(os, dir + file_name_, image.data(), image.size());
  Close();
}

void PendingStore::Discard() {
  if (open_) {
    for (uint32_t s = oldest_; s != 0; s = newer_[s]) {
      Drop(VZ_DROP_DISCARDED, slot(static_cast<int32_t>(s)));
    }
  }
  Close();
}

void PendingStore::Close() {
  open_ = false;
  count_ = 0;
  table_.clear();
  table_.shrink_to_fit();
  for (std::vector<uint32_t>* v :
       {&older_, &newer_, &free_, &bucket_, &chain_, &hash_}) {
    v->clear();
    v->shrink_to_fit();
  }
  indexed_.clear();
  indexed_.shrink_to_fit();
  oldest_ = newest_ = 0;
  bucket_mask_ = 0;
}

void PendingStore::Drop(int32_t reason, const uint8_t* entry) const {
  if (events_ != nullptr) events_->Dropped(store_id_, reason, entry, entry_size_);
}

void PendingStore::ReportUnused(const uint8_t* entry) const {
  Drop(VZ_DROP_UNUSED, entry);
}

void PendingStore::Put(const uint8_t* entry) {
  if (!open_) return;
  int32_t limit = slots() - 1;  // the capacity at Load
  if (limit < 1) return;        // no slot besides the header
  const uint8_t* rec = entry + record_offset_;
  uint32_t hash = 0;
  const bool keyed = KeyHash(rec, &hash);
  if (keyed) {
    // Every entry with the key goes, oldest first.
    while (uint32_t s = FindOldest(rec, hash)) {
      Drop(VZ_DROP_REPLACED, slot(static_cast<int32_t>(s)));
      Unlink(s);
    }
  }
  if (count_ >= limit) {
    Drop(VZ_DROP_EVICTED, slot(static_cast<int32_t>(oldest_)));
    Unlink(oldest_);  // the oldest goes
  }
  uint32_t s = free_.back();
  free_.pop_back();
  std::memcpy(slot(static_cast<int32_t>(s)), entry, entry_size_);
  Append(s);
  ++count_;
  if (keyed) {
    // The newest entry ends its chain, which so stays oldest first.
    hash_[s] = hash;
    indexed_[s] = 1;
    chain_[s] = 0;
    uint32_t* link = &bucket_[hash & bucket_mask_];
    while (*link != 0) link = &chain_[*link];
    *link = s;
  }
}

bool PendingStore::Take(uint8_t* entry) {
  if (!open_) return false;
  const uint8_t* rec = entry + record_offset_;
  uint32_t hash = 0;
  if (!KeyHash(rec, &hash)) return false;
  uint32_t s = FindOldest(rec, hash);
  if (s == 0) return false;
  uint8_t* stored = slot(static_cast<int32_t>(s));
  bool matches = TimeMatches(stored, entry);
  if (matches) {
    std::memcpy(entry, stored, entry_size_);
  } else {
    Drop(VZ_DROP_UNMATCHED, stored);
  }
  Unlink(s);
  return matches;
}

const uint8_t* PendingStore::entry(int32_t i) const {
  if (!open_ || i < 1 || i > count_) return nullptr;
  uint32_t s = oldest_;
  while (--i > 0) s = newer_[s];
  return table_.data() + static_cast<size_t>(s) * entry_size_;
}

int64_t PendingStore::StartSecondOf(const uint8_t* rec) const {
  return static_cast<int64_t>(DecodeFixed16(rec + layout_.start_minute)) * 60 +
         rec[layout_.start_second];
}

bool PendingStore::KeyHash(const uint8_t* rec, uint32_t* hash) const {
  const uint8_t* group = rec + layout_.trunk_group;
  const uint8_t* trunk = rec + layout_.trunk;
  if (group[0] > layout_.trunk_group_cap || trunk[0] > layout_.trunk_cap) {
    return false;
  }
  // FNV-1a over the two texts, each with its length.
  uint32_t h = 2166136261u;
  for (const uint8_t* field : {group, trunk}) {
    for (size_t i = 0; i <= field[0]; ++i) h = (h ^ field[i]) * 16777619u;
  }
  *hash = h;
  return true;
}

uint32_t PendingStore::FindOldest(const uint8_t* rec, uint32_t hash) {
  for (uint32_t s = bucket_[hash & bucket_mask_]; s != 0; s = chain_[s]) {
    if (hash_[s] == hash && SameKey(slot(static_cast<int32_t>(s)) +
                                        record_offset_,
                                    rec)) {
      return s;
    }
  }
  return 0;
}

bool PendingStore::HoldsKeyOf(const uint8_t* record) {
  uint32_t hash = 0;
  return open_ && KeyHash(record, &hash) && FindOldest(record, hash) != 0;
}

void PendingStore::BuildIndex() {
  const size_t n = static_cast<size_t>(slots());  // the capacity, plus one
  older_.assign(n, 0);
  newer_.assign(n, 0);
  chain_.assign(n, 0);
  hash_.assign(n, 0);
  indexed_.assign(n, 0);
  oldest_ = newest_ = 0;
  // Twice as many chains as slots, at least, and a power of two.
  size_t buckets = 1;
  while (buckets < 2 * n) buckets *= 2;
  bucket_.assign(buckets, 0);
  bucket_mask_ = static_cast<uint32_t>(buckets - 1);
  free_.clear();
  free_.reserve(n);
  for (uint32_t s = static_cast<uint32_t>(n) - 1;
       s > static_cast<uint32_t>(count_); --s) {
    free_.push_back(s);
  }
  // Loaded entries, oldest first, each at the end of its chain.
  std::vector<uint32_t> last(buckets, 0);
  for (uint32_t s = 1; s <= static_cast<uint32_t>(count_); ++s) {
    Append(s);
    uint32_t hash = 0;
    if (!KeyHash(slot(static_cast<int32_t>(s)) + record_offset_, &hash)) {
      continue;
    }
    hash_[s] = hash;
    indexed_[s] = 1;
    uint32_t b = hash & bucket_mask_;
    (last[b] == 0 ? bucket_[b] : chain_[last[b]]) = s;
    last[b] = s;
  }
}

void PendingStore::Append(uint32_t s) {
  older_[s] = newest_;
  newer_[s] = 0;
  if (newest_ != 0) {
    newer_[newest_] = s;
  } else {
    oldest_ = s;
  }
  newest_ = s;
}

void PendingStore::Unlink(uint32_t s) {
  (older_[s] != 0 ? newer_[older_[s]] : oldest_) = newer_[s];
  (newer_[s] != 0 ? older_[newer_[s]] : newest_) = older_[s];
  if (indexed_[s] != 0) {
    uint32_t* link = &bucket_[hash_[s] & bucket_mask_];
    while (*link != s) link = &chain_[*link];
    *link = chain_[s];
    indexed_[s] = 0;
  }
  free_.push_back(s);
  --count_;
}

bool PendingStore::SameKey(const uint8_t* ra, const uint8_t* rb) const {
  return FieldsEqual(ra + layout_.trunk_group, rb + layout_.trunk_group,
                     layout_.trunk_group_cap) &&
         FieldsEqual(ra + layout_.trunk, rb + layout_.trunk, layout_.trunk_cap);
}

bool PendingStore::TimeMatches(const uint8_t* stored,
                               const uint8_t* probe) const {
  const uint8_t* held = stored + record_offset_;
  int64_t caller_start = StartSecondOf(probe + record_offset_);
  if (kind_ == Kind::kIncomingStages) {
    // Only the stored start is reduced to a time of day; there is no
    // wrap-around at midnight.
    return WithinWindow(caller_start, StartSecondOf(held) % kSecondsPerDay);
  }
  // Overflow segment: same ORG and TER texts, untrimmed, and the held
  // segment's end near the caller's start. The end is reduced alone, with
  // the remainder taking the sign of a negative sum.
  if (!FieldsEqual(stored + of_entry::kOrg, probe + of_entry::kOrg,
                   of_entry::kOrgCap) ||
      !FieldsEqual(stored + of_entry::kTer, probe + of_entry::kTer,
                   of_entry::kTerCap)) {
    return false;
  }
  int64_t end = StartSecondOf(held) + DecodeSigned32(held + layout_.duration) +
                DecodeFixed16(held + layout_.wait_time);
  return WithinWindow(caller_start, end % kSecondsPerDay);
}

}  // namespace vorize
