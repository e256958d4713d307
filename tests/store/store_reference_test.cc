// The pending-call stores against a plain model of what they must do: a list
// of entries oldest first, searched from the oldest up. Both get the same
// random operations (loads of files with duplicate keys, length bytes above
// their fields and zero-filled entries; puts, takes, saves and discards) and
// must give the same answers, report the same events in the same order and
// save the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "parse/call_record.h"
#include "store/pending_store.h"
#include "store/store_events.h"
#include "store_fixtures.h"
#include "testing/fake_platform.h"
#include "util/field_text.h"
#include "vorize/vorize.h"

namespace vorize {
namespace testing {
namespace {

// One event as the channel reported it, with the entry bytes copied out so they outlive the
// callback; equality compares every field, entry bytes included.
struct Event {
  int32_t kind;
  int32_t reason;
  int32_t store;
  Bytes entry;
  bool operator==(const Event& o) const {
    return kind == o.kind && reason == o.reason && store == o.store &&
           entry == o.entry;
  }
};

// Channel callback whose context is the std::vector<Event> the test collects into. An event with
// no entry is stored with an empty byte vector, while every model event carries its entry's bytes.
void VZ_CALL Record(void* context, const VzEvent* e) {
  Bytes entry;
  if (e->entry != nullptr) entry.assign(e->entry, e->entry + e->entry_size);
  static_cast<std::vector<Event>*>(context)->push_back(
      {e->kind, e->reason, e->store, entry});
}

// Start time in seconds from the minute and second fields: minute 601, second 30 gives 601 * 60 +
// 30 = 36090.
int64_t StartSecond(const uint8_t* rec) {
  return int64_t{DecodeFixed16(rec + record::kStartMinute)} * 60 +
         rec[record::kStartSecond];
}

// The model: the store as a scan over its entries, oldest first.
class Model {
 public:
  // Incoming stages use the sv_entry layout and any other kind the of_entry one. The entry size,
  // the record's offset inside an entry and the store number put on events all follow from that
  // choice.
  explicit Model(PendingStore::Kind kind)
      : sv_(kind == PendingStore::Kind::kIncomingStages),
        size_(sv_ ? sv_entry::kSize : of_entry::kSize),
        rec_(sv_ ? sv_entry::kRecord : of_entry::kRecord),
        store_(sv_ ? VZ_STORE_SV : VZ_STORE_OF) {}

  // The store as opened from a file image of at most capacity + 1 slots.
  void Load(const std::string& image, size_t capacity) {
    // Entries still held from before are reported as discarded, then the new image replaces them.
    Discard();
    capacity_ = capacity;
    // Slot 0 holds the header and slots 1..capacity the entries. An image shorter than the table
    // leaves the rest zero and a longer one is cut, so a header count above capacity cannot read
    // past the table.
    Bytes table((capacity + 1) * size_, 0);
    std::copy(image.begin(),
              image.begin() + static_cast<std::ptrdiff_t>(
                                  std::min(image.size(), table.size())),
              table.begin());
    // A header whose entry size does not match this layout empties the whole table, header
    // included, so the count reads as 0 and a later Save writes zero reserved bytes.
    if (DecodeSigned32(&table[store_header::kEntrySize]) !=
        static_cast<int32_t>(size_)) {
      std::fill(table.begin(), table.end(), 0);
    }
    int32_t count = DecodeSigned32(&table[store_header::kCount]);
    // The count is clamped to 0..capacity: with capacity 3, a count of 7 loads 3 entries and a
    // count of -2 loads none.
    count = std::max(0, std::min(count, static_cast<int32_t>(capacity)));
    // The header is kept whole so Save writes its reserved bytes back unchanged.
    header_.assign(table.begin(), table.begin() + static_cast<long>(size_));
    for (int32_t i = 1; i <= count; ++i) {
      auto at = table.begin() + static_cast<long>(i * size_);
      entries_.emplace_back(at, at + static_cast<long>(size_));
    }
    open_ = true;
  }

  // Writes the live count and the layout's entry size into the kept header, then emits the header
  // and the entries oldest first. The model is closed and emptied without any events, unlike
  // Discard.
  std::string Save() {
    EncodeSigned32(&header_[store_header::kCount],
                   static_cast<int32_t>(entries_.size()));
    EncodeSigned32(&header_[store_header::kEntrySize],
                   static_cast<int32_t>(size_));
    std::string image = AsString(header_.data(), size_);
    for (const Bytes& e : entries_) image += AsString(e.data(), size_);
    open_ = false;
    entries_.clear();
    return image;
  }

  void Discard() {
    for (const Bytes& e : entries_) Drop(VZ_DROP_DISCARDED, e);
    entries_.clear();
    open_ = false;
  }

  // Nothing happens while closed or at capacity 0. Every entry with the new key is removed and
  // reported replaced, oldest first; only then, if the model is still full, is the oldest entry
  // evicted. With capacity 3 holding A, B and C, putting D evicts A and leaves B, C, D; putting a
  // new B instead replaces B and leaves A, C, B.
  void Put(const Bytes& entry) {
    if (!open_ || capacity_ < 1) return;
    for (size_t i = 0; i < entries_.size();) {
      if (SameKey(entries_[i], entry)) {
        Drop(VZ_DROP_REPLACED, entries_[i]);
        entries_.erase(entries_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    if (entries_.size() >= capacity_) {
      Drop(VZ_DROP_EVICTED, entries_.front());
      entries_.erase(entries_.begin());
    }
    entries_.push_back(entry);
  }

  // Only the oldest entry with the probe's key is looked at, and it is removed either way. On a
  // time match it is copied into the probe and true is returned; otherwise it is reported
  // unmatched and false is returned, and later entries with that key stay. No key match, or a
  // closed model, returns false with the probe untouched and no event.
  bool Take(Bytes* entry) {
    if (!open_) return false;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!SameKey(entries_[i], *entry)) continue;
      bool matches = TimeMatches(entries_[i], *entry);
      if (matches) {
        *entry = entries_[i];
      } else {
        Drop(VZ_DROP_UNMATCHED, entries_[i]);
      }
      entries_.erase(entries_.begin() + static_cast<long>(i));
      return matches;
    }
    return false;
  }

  const std::vector<Bytes>& entries() const { return entries_; }
  std::vector<Event> events;

 private:
  void Drop(int32_t reason, const Bytes& entry) {
    events.push_back({VZ_EVENT_DROPPED, reason, store_, entry});
  }
  bool SameKey(const Bytes& a, const Bytes& b) const {
    const uint8_t* ra = a.data() + rec_;
    const uint8_t* rb = b.data() + rec_;
    return FieldsEqual(ra + record::kTrunkGroup, rb + record::kTrunkGroup,
                       record::kTrunkGroupCap) &&
           FieldsEqual(ra + record::kTrunk, rb + record::kTrunk,
                       record::kTrunkCap);
  }
  // For the sv_entry layout the start times compare directly. Overflow entries also need equal ORG
  // and TER texts, and their stored time is start plus duration plus wait. Stored 36050 s with
  // duration 100 and wait 2 gives 36152, which matches a probe at 36150.
  bool TimeMatches(const Bytes& stored, const Bytes& probe) const {
    const uint8_t* held = stored.data() + rec_;
    int64_t caller = StartSecond(probe.data() + rec_);
    int64_t at = StartSecond(held);
    if (!sv_) {
      if (!FieldsEqual(&stored[of_entry::kOrg], &probe[of_entry::kOrg],
                       of_entry::kOrgCap) ||
          !FieldsEqual(&stored[of_entry::kTer], &probe[of_entry::kTer],
                       of_entry::kTerCap)) {
        return false;
      }
      at += DecodeSigned32(held + record::kDuration) +
            DecodeFixed16(held + record::kWaitTime);
    }
    // Only the stored time is reduced modulo a day. A stored start at minute 2040 (600 plus 1440)
    // counts as minute 600, while a probe at minute 2040 stays above 86400 and is never within 9
    // seconds.
    return std::llabs(caller - at % 86400) <= 9;
  }

  // True for the sv_entry layout. size_ and rec_ are the entry size and the record's offset within
  // an entry, and store_ is the store number carried on events.
  bool sv_;
  size_t size_;
  size_t rec_;
  int32_t store_;
  // Capacity from the last Load; it is 0 before any load, which makes Put do nothing.
  size_t capacity_ = 0;
  bool open_ = false;
  // Header bytes from the last Load, reused by Save.
  Bytes header_;
  // Held entries oldest first; index i is the store's entry i + 1.
  std::vector<Bytes> entries_;
};

// Entries from a few keys, with bytes past every length that differ, length
// bytes above their fields, and now and then an entry of zeros.
class EntryMaker {
 public:
  EntryMaker(PendingStore::Kind kind, std::mt19937* rng)
      : sv_(kind == PendingStore::Kind::kIncomingStages), rng_(rng) {}

  // One entry in 12 is all zeros. The rest start as random bytes, so whatever lies past each
  // text's length differs between entries. Each then gets a key, a start at minute 600 to 602
  // (plus 1440 one time in 8) and a second from 0 to 59. Overflow entries also get a duration of
  // -5 to 124, a wait of 0 to 2, an ORG of B one time in 4 and A otherwise, and a TER of T.
  Bytes Make() {
    const size_t size = sv_ ? sv_entry::kSize : of_entry::kSize;
    Bytes e(size, 0);
    if (Pick(12) == 0) return e;  // zero-filled: an empty key
    for (uint8_t& b : e) b = static_cast<uint8_t>((*rng_)());
    uint8_t* rec = &e[sv_ ? sv_entry::kRecord : of_entry::kRecord];
    Key(rec + record::kTrunkGroup, record::kTrunkGroupCap);
    Key(rec + record::kTrunk, record::kTrunkCap);
    // Start times that fall within the window of one another now and then.
    EncodeFixed16(rec + record::kStartMinute,
                  static_cast<uint16_t>(600 + Pick(3) + 1440 * (Pick(8) == 0)));
    rec[record::kStartSecond] = static_cast<uint8_t>(Pick(60));
    if (!sv_) {
      EncodeSigned32(rec + record::kDuration,
                     static_cast<int32_t>(Pick(130)) - 5);
      EncodeFixed16(rec + record::kWaitTime, static_cast<uint16_t>(Pick(3)));
      PutRawText(&e[of_entry::kOrg], Pick(4) == 0 ? "B" : "A");
      PutRawText(&e[of_entry::kTer], "T");
    }
    return e;
  }

  // An image of `count` entries (a header count of `count`) with
  // duplicate keys likely.
  std::string File(int32_t count) {
    std::vector<Bytes> entries;
    for (int32_t i = 0; i < count; ++i) entries.push_back(Make());
    const size_t size = sv_ ? sv_entry::kSize : of_entry::kSize;
    return StoreImage(size, count, entries, static_cast<uint8_t>(Pick(256)));
  }

  // A value in 0..n-1 by remainder, drawn from the generator shared with Make; n must not be 0.
  uint32_t Pick(uint32_t n) { return static_cast<uint32_t>((*rng_)() % n); }

 private:
  // A text of one of a few values; the bytes past its length stay random.
  void Key(uint8_t* field, size_t cap) {
    static const char* const kTexts[] = {"", "1", "2", "01", "123456"};
    // Choices 0 to 4 pick a text, so each text comes 1 time in 7. Choices 5 and 6 set a length
    // from cap + 1 up to 250, which needs cap below 250.
    uint32_t k = Pick(7);
    if (k < 5) {
      std::string_view text = kTexts[k];
      field[0] = static_cast<uint8_t>(text.size());
      std::memcpy(field + 1, text.data(), text.size());
    } else {
      // Above the capacity: equal to nothing, whatever the bytes.
      field[0] = static_cast<uint8_t>(cap + 1 + Pick(static_cast<uint32_t>(250 - cap)));
    }
  }

  bool sv_;
  std::mt19937* rng_;
};

// One seeded generator drives both the entries and the choice of operations, so each seed replays
// the same 6000 steps. The fake platform is installed for the whole run, and the store's file
// lives in a fresh temporary directory.
void RunAgainstModel(PendingStore::Kind kind, uint32_t seed) {
  FakePlatform platform;
  TempDir dir;
  std::mt19937 rng(seed);
  EntryMaker maker(kind, &rng);
  std::vector<Event> seen;
  EventChannel events;
  events.Set(&Record, &seen);
  PendingStore store(kind, record::kStoreKeyLayout);
  store.set_events(&events);
  Model model(kind);
  const std::string path = dir.File(store.file_name());

  // Compares held entries in order, model index i against the store's 1-based entry i + 1.
  auto same_entries = [&](int step) {
    ASSERT_EQ(static_cast<int32_t>(model.entries().size()), store.count())
        << "step " << step;
    for (size_t i = 0; i < model.entries().size(); ++i) {
      const uint8_t* e = store.entry(static_cast<int32_t>(i + 1));
      ASSERT_NE(nullptr, e) << "step " << step;
      ASSERT_EQ(model.entries()[i], Bytes(e, e + store.entry_size()))
          << "step " << step << ", entry " << i + 1;
    }
  };
  // Both sides open the same bytes at the same capacity; the store reads them from its file in the
  // directory.
  auto load = [&](const std::string& image, uint16_t capacity) {
    WriteFileBytes(path, image);
    store.set_capacity(capacity);
    store.Load(platform, dir.path());
    model.Load(image, capacity);
  };

  const uint16_t kCapacities[] = {1, 3, 8, 100};
  load(maker.File(0), 100);
  // Out of each 100 draws: 45 are puts, 49 takes, 1 a save and reopen, 3 loads of a fresh file,
  // and 2 discards followed by a load of up to 8 entries at capacity 8.
  for (int step = 0; step < 6000; ++step) {
    uint32_t op = maker.Pick(100);
    if (op < 45) {
      Bytes e = maker.Make();
      store.Put(e.data());
      model.Put(e);
    } else if (op < 94) {
      Bytes probe = maker.Make();
      Bytes probe_copy = probe;
      // Comparing the probes checks both that a matched entry is written into the probe and that a
      // failed take leaves it alone.
      bool got = store.Take(probe.data());
      ASSERT_EQ(model.Take(&probe_copy), got) << "step " << step;
      ASSERT_EQ(probe_copy, probe) << "step " << step;
    } else if (op < 95) {
      // Saved, then opened again, maybe with another capacity that holds
      // what was saved (a file with more is damaged, which the model does
      // not know).
      const uint32_t held = static_cast<uint32_t>(store.count());
      store.Save(platform, dir.path());
      std::string want = model.Save();
      ASSERT_EQ(want, ReadFileBytes(path)) << "step " << step;
      // The capacity is redrawn until it holds what was saved; 100 is at least any count held, so
      // the loop ends.
      uint16_t capacity = kCapacities[maker.Pick(4)];
      while (capacity < held) capacity = kCapacities[maker.Pick(4)];
      load(want, capacity);
    } else if (op < 98) {
      uint16_t capacity = kCapacities[maker.Pick(4)];
      // The header count ranges over 0..capacity.
      load(maker.File(static_cast<int32_t>(maker.Pick(capacity + 1u))),
           capacity);
    } else {
      store.Discard();
      model.Discard();
      load(maker.File(static_cast<int32_t>(maker.Pick(9))), 8);
    }
    // Events are compared on each step, in order, then cleared; entries are compared on every 16th
    // step and once at the end.
    ASSERT_EQ(model.events.size(), seen.size())
        << "step " << step << ", operation " << op << ", first event "
        << (seen.empty() ? -1 : seen[0].kind) << "/"
        << (seen.empty() ? -1 : seen[0].reason);
    for (size_t i = 0; i < seen.size(); ++i) {
      ASSERT_TRUE(model.events[i] == seen[i])
          << "step " << step << ", event " << i << ": reason "
          << seen[i].reason << ", model " << model.events[i].reason;
    }
    seen.clear();
    model.events.clear();
    if (step % 16 == 0) same_entries(step);
    // An ASSERT inside the lambdas returns only from the lambda, so this check is what stops the
    // run.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The last save must give the same bytes as the model's.
  same_entries(-1);
  store.Save(platform, dir.path());
  EXPECT_EQ(model.Save(), ReadFileBytes(path));
}

// Stops at the first seed with a fatal failure, since an ASSERT in RunAgainstModel returns only
// from that function.
TEST(StoreAgainstModel, IncomingStages) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    RunAgainstModel(PendingStore::Kind::kIncomingStages, seed);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(StoreAgainstModel, OverflowSegments) {
  for (uint32_t seed : {4u, 5u, 6u}) {
    RunAgainstModel(PendingStore::Kind::kOverflow, seed);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace testing
}  // namespace vorize
