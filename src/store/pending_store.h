// A fixed-capacity table of fixed-size entries keyed by the trunk group and
// trunk of the call record inside each entry, kept in memory during a run and
// saved as its byte image (a header record, then the entries oldest first).
// Two instances: PROC.SV (211-byte entries) and PROC.OF (241-byte entries).
//
// In memory an entry stays in the slot it was put in; a list threads the
// entries oldest first, and a hash index over their keys leads a lookup
// straight to the oldest entry with a key, so neither a lookup nor the
// eviction of the oldest entry costs more with a fuller store.
#ifndef VORIZE_STORE_PENDING_STORE_H_
#define VORIZE_STORE_PENDING_STORE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "vorize/vorize.h"

namespace vorize {

class EventChannel;

// Layout of the two entry kinds.
namespace sv_entry {
constexpr size_t kStatus = 0;  // text[1]
constexpr size_t kStatusCap = 1;
constexpr size_t kParty = 2;  // text[24]
constexpr size_t kPartyCap = 24;
constexpr size_t kRecord = 27;  // call record, 184 bytes
constexpr size_t kSize = 211;
static_assert(kParty == kStatus + 1 + kStatusCap, "layout");
static_assert(kRecord == kParty + 1 + kPartyCap, "layout");
static_assert(kSize == kRecord + 184, "layout");
static_assert(kSize == VZ_SV_ENTRY_SIZE && kRecord == VZ_SV_RECORD_OFFSET,
              "public header");
}  // namespace sv_entry

namespace of_entry {
constexpr size_t kOrg = 0;  // text[24]
constexpr size_t kOrgCap = 24;
constexpr size_t kTer = 25;  // text[24]
constexpr size_t kTerCap = 24;
constexpr size_t kDate = 50;  // text[6]
constexpr size_t kDateCap = 6;
constexpr size_t kRecord = 57;  // call record, 184 bytes
constexpr size_t kSize = 241;
static_assert(kTer == kOrg + 1 + kOrgCap, "layout");
static_assert(kDate == kTer + 1 + kTerCap, "layout");
static_assert(kRecord == kDate + 1 + kDateCap, "layout");
static_assert(kSize == kRecord + 184, "layout");
static_assert(kSize == VZ_OF_ENTRY_SIZE && kRecord == VZ_OF_RECORD_OFFSET,
              "public header");
}  // namespace of_entry

// Header record of a store file.
namespace store_header {
constexpr size_t kCount = 0;      // int32
constexpr size_t kEntrySize = 4;  // int32
constexpr size_t kReserved = 8;   // to the end of the slot, carried as loaded
}  // namespace store_header

// Where the fields a store reads lie in the call record its entries carry:
// the key (trunk group and trunk, texts of the given capacities) and the
// times a Take compares (start minute int16, start second byte, duration
// int32, wait time int16). The store's creator fills it from the record
// layout.
struct StoreKeyLayout {
  size_t trunk_group;
  size_t trunk_group_cap;
  size_t trunk;
  size_t trunk_cap;
  size_t start_minute;
  size_t start_second;
  size_t duration;
  size_t wait_time;
};

// The stores' file names in the run directory.
constexpr char kIncomingStagesFile[] = "PROC.SV";
constexpr char kOverflowFile[] = "PROC.OF";

class PendingStore {
 public:
  enum class Kind { kIncomingStages /* PROC.SV */, kOverflow /* PROC.OF */ };

  PendingStore(Kind kind, const StoreKeyLayout& layout);

  size_t entry_size() const { return entry_size_; }
  const std::string& file_name() const { return file_name_; }
  // VZ_STORE_SV or VZ_STORE_OF, as the event sink names the store.
  int32_t store_id() const { return store_id_; }

  // Where dropped entries and damaged files are reported; nullptr reports
  // nothing. The channel must outlive the store's use of it.
  void set_events(EventChannel* events) { events_ = events; }

  // Capacity in entries; takes effect at the next Load.
  void set_capacity(uint16_t capacity) { capacity_ = capacity; }
  uint16_t capacity() const { return capacity_; }

  // Load, ReportInterrupted and Save reach the files through `os`.
  //
  // Opens the store from `dir` + file name; a missing, unreadable or foreign
  // file gives an empty store. A header count below 0 gives an empty store;
  // one above the capacity keeps the first `capacity` entries. Entries of a
  // store still open are discarded first (reported). A file that cannot be
  // taken whole is copied aside and reported as damaged before its entries
  // are used. Throws IoError when closing the file fails; the store is open
  // with what was read then.
  void Load(platform::Platform& os, const std::string& dir);
  // Reports the file `dir` + file name as possibly not matching the other
  // store's (the save of the pair was interrupted), copied aside as for
  // damage. Its entries are used as they are.
  void ReportInterrupted(platform::Platform& os, const std::string& dir) const;
  // Writes the table image to `dir` + file name and closes the store. A store
  // that is not open writes nothing. Throws IoError on failure; the store
  // then stays open with its entries and the previous file stays whole.
  void Save(platform::Platform& os, const std::string& dir);
  // Closes and empties the store without writing it; every entry it held is
  // reported as discarded, oldest first.
  void Discard();

  // Removes every entry with the new entry's key (reported as replaced),
  // drops the oldest when full (reported as evicted), appends `entry`
  // (entry_size() bytes). Does nothing while closed.
  void Put(const uint8_t* entry);
  // Finds the first entry with the key of `entry`; removes it; answers true
  // and copies it over `entry` only when its time matches (otherwise it is
  // reported as unmatched). False while closed.
  bool Take(uint8_t* entry);
  // True when the store is open and holds an entry with the key of the
  // call record `record`: a Take would find one.
  bool HoldsKeyOf(const uint8_t* record);
  // Reports an entry that a matching Take passed on but that went on in no
  // call.
  void ReportUnused(const uint8_t* entry) const;

  bool is_open() const { return open_; }
  int32_t count() const { return count_; }
  // Entry i, 1 <= i <= count(); slot 0 is the header. nullptr for any other
  // i or while closed.
  const uint8_t* entry(int32_t i) const;

 private:
  void Close();
  void Drop(int32_t reason, const uint8_t* entry) const;
  // Keeps a copy of the damaged file `path` and reports it.
  void ReportDamage(platform::Platform& os, const std::string& path,
                    int32_t reason) const;
  // Keys of two call records.
  bool SameKey(const uint8_t* ra, const uint8_t* rb) const;
  // StartMinute * 60 + StartSecond of the call record at `rec`, unreduced.
  int64_t StartSecondOf(const uint8_t* rec) const;
  bool TimeMatches(const uint8_t* stored, const uint8_t* probe) const;
  // The hash of the key of the call record `rec`; false for a key that
  // equals no other (a length byte above its field).
  bool KeyHash(const uint8_t* rec, uint32_t* hash) const;
  // The oldest entry's slot with the key of the call record `rec` (of hash
  // `hash`), 0 if there is none.
  uint32_t FindOldest(const uint8_t* rec, uint32_t hash);
  // Threads the entries of slots 1..count_ as loaded, oldest first.
  void BuildIndex();
  // Makes slot `s` the newest entry.
  void Append(uint32_t s);
  // Takes slot `s` out of the list and the index and frees it.
  void Unlink(uint32_t s);
  // Slots of the table, header included: the capacity at Load, plus one.
  int32_t slots() const;
  uint8_t* slot(int32_t i) {
    return table_.data() + static_cast<size_t>(i) * entry_size_;
  }

  Kind kind_;
  StoreKeyLayout layout_;
  int32_t store_id_;
  EventChannel* events_ = nullptr;
  size_t entry_size_;
  size_t record_offset_;
  std::string file_name_;
  uint16_t capacity_ = 100;
  bool open_ = false;
  int32_t count_ = 0;
  // (capacity + 1) * entry size while open, and one byte more, which tells
  // a file longer than the table at Load. Slot 0 is the header as loaded;
  // slots 1..capacity hold the entries, in no particular order.
  std::vector<uint8_t> table_;

  // By slot (index 0 unused; 0 means none): the list, oldest first ...
  std::vector<uint32_t> older_;
  std::vector<uint32_t> newer_;
  uint32_t oldest_ = 0;
  uint32_t newest_ = 0;
  std::vector<uint32_t> free_;  // slots without an entry
  // ... and the index: chains of slots by key hash, each oldest first. An
  // entry whose key equals nothing is in no chain.
  std::vector<uint32_t> bucket_;  // first slot of each chain
  std::vector<uint32_t> chain_;   // next slot in the same chain
  std::vector<uint32_t> hash_;    // key hash of each indexed slot
  std::vector<uint8_t> indexed_;  // 1 when the slot is in a chain
  uint32_t bucket_mask_ = 0;
};

}  // namespace vorize

#endif  // VORIZE_STORE_PENDING_STORE_H_
