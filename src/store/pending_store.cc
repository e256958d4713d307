#include "store/pending_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "parse/call_record.h"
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

constexpr char kIncomingStagesFile[] = "PROC.SV";
constexpr char kOverflowFile[] = "PROC.OF";

// StartMinute * 60 + StartSecond of the call record at `rec`, unreduced.
int64_t StartSecondOf(const uint8_t* rec) {
  return static_cast<int64_t>(DecodeFixed16(rec + record::kStartMinute)) * 60 +
         rec[record::kStartSecond];
}

bool WithinWindow(int64_t a, int64_t b) {
  return std::llabs(a - b) <= kMatchWindowSeconds;
}

}  // namespace

PendingStore::PendingStore(Kind kind)
    : kind_(kind),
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

void PendingStore::Load(const std::string& dir) {
  // A table held from before is dropped unsaved.
  if (open_) Discard();
  const size_t table_size = (static_cast<size_t>(capacity_) + 1) * entry_size_;
  table_.assign(table_size + 1, 0);
  count_ = 0;
  open_ = true;

  const std::string path = dir + file_name_;
  platform::OpenResult in = platform::Current().OpenSharedReadWrite(path);
  if (!in.file) {
    // A missing file is an empty store; one that is there but cannot be
    // opened (read-only, locked, not a file) is reported.
    if (in.status != platform::OpenStatus::kNotFound) {
      ReportDamage(path, VZ_DAMAGE_UNREADABLE);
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
  if (damage != 0) ReportDamage(path, damage);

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

  // The store stays open with what was read; the caller learns of the
  // failed close all the same.
  if (close_error != 0) {
    throw IoError(close_error, "cannot close " + path);
  }
}

void PendingStore::ReportDamage(const std::string& path, int32_t reason) const {
  // The bytes are kept whether or not anyone listens: the next Save
  // replaces the file.
  std::string kept = KeepDamagedCopy(path);
  if (events_ != nullptr) events_->Damaged(store_id_, reason, path, kept);
}

void PendingStore::Save(const std::string& dir) {
  // A closed store has no table: the file of an earlier run stays as it is.
  if (!open_) return;
  EncodeSigned32(table_.data() + store_header::kCount, count_);
  EncodeSigned32(table_.data() + store_header::kEntrySize,
                 static_cast<int32_t>(entry_size_));
  // Throws with the store still open and its entries in place.
  WriteFileAtomically(dir + file_name_, table_.data(),
                      (static_cast<size_t>(count_) + 1) * entry_size_);
  Close();
}

void PendingStore::Discard() {
  if (open_) {
    for (int32_t i = 1; i <= count_; ++i) Drop(VZ_DROP_DISCARDED, slot(i));
  }
  Close();
}

void PendingStore::Close() {
  open_ = false;
  count_ = 0;
  table_.clear();
  table_.shrink_to_fit();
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
  for (int32_t i = 1; i <= count_;) {
    if (SameKey(slot(i), entry)) {
      Drop(VZ_DROP_REPLACED, slot(i));
      RemoveSlot(i);
    } else {
      ++i;
    }
  }
  if (count_ < limit) {
    ++count_;
  } else {
    Drop(VZ_DROP_EVICTED, slot(1));
    RemoveSlot(1);  // the oldest goes
    ++count_;
  }
  std::memcpy(slot(count_), entry, entry_size_);
}

bool PendingStore::Take(uint8_t* entry) {
  if (!open_) return false;
  for (int32_t i = 1; i <= count_; ++i) {
    uint8_t* stored = slot(i);
    if (!SameKey(stored, entry)) continue;
    bool matches = TimeMatches(stored, entry);
    if (matches) {
      std::memcpy(entry, stored, entry_size_);
    } else {
      Drop(VZ_DROP_UNMATCHED, stored);
    }
    RemoveSlot(i);
    return matches;
  }
  return false;
}

const uint8_t* PendingStore::entry(int32_t i) const {
  if (!open_ || i < 1 || i > count_) return nullptr;
  return table_.data() + static_cast<size_t>(i) * entry_size_;
}

bool PendingStore::SameKey(const uint8_t* a, const uint8_t* b) const {
  const uint8_t* ra = a + record_offset_;
  const uint8_t* rb = b + record_offset_;
  return FieldsEqual(ra + record::kTrunkGroup, rb + record::kTrunkGroup,
                     record::kTrunkGroupCap) &&
         FieldsEqual(ra + record::kTrunk, rb + record::kTrunk,
                     record::kTrunkCap);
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
  int64_t end = StartSecondOf(held) + DecodeSigned32(held + record::kDuration) +
                DecodeFixed16(held + record::kWaitTime);
  return WithinWindow(caller_start, end % kSecondsPerDay);
}

void PendingStore::RemoveSlot(int32_t i) {
  if (i < count_) {
    std::memmove(slot(i), slot(i + 1),
                 static_cast<size_t>(count_ - i) * entry_size_);
  }
  --count_;
}

}  // namespace vorize
