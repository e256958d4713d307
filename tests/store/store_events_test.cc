// What the stores and the table tell the event sink: every held entry that
// leaves a store without going on, and every side file that cannot be read
// as written, with a copy of a damaged store file kept beside it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "store/conversion_table.h"
#include "store/pending_store.h"
#include "store/store_events.h"
#include "store/store_image.h"
#include "store_fixtures.h"
#include "testing/fake_platform.h"
#include "vorize/vorize.h"

namespace vorize {
namespace testing {
namespace {

// One event as the sink received it. Record copies the entry bytes and both texts out of the
// VzEvent so the test can check them after the callback returns.
struct Seen {
  int32_t kind;
  int32_t reason;
  int32_t store;
  Bytes entry;
  std::string file;
  std::string kept_as;
};

// Texts arrive with a length byte first. A null pointer reads as "<null>", so a missing text is
// told apart from an empty one.
std::string LengthPrefixed(const uint8_t* text) {
  return text == nullptr ? "<null>" : AsString(text + 1, text[0]);
}

// The sink callback. The context is the fixture's vector. The entry is copied only when present,
// and the file texts are read only for damage events.
void VZ_CALL Record(void* context, const VzEvent* e) {
  auto* seen = static_cast<std::vector<Seen>*>(context);
  Seen s{e->kind, e->reason, e->store, {}, {}, {}};
  if (e->entry != nullptr) s.entry.assign(e->entry, e->entry + e->entry_size);
  if (e->kind == VZ_EVENT_DAMAGED) {
    s.file = LengthPrefixed(e->file);
    s.kept_as = LengthPrefixed(e->kept_as);
  }
  seen->push_back(s);
}

class StoreEventsTest : public ::testing::Test {
 protected:
  StoreEventsTest() {
    // One channel serves all three sources, so seen_ holds their events in the order they were
    // raised.
    events_.Set(&Record, &seen_);
    sv_.set_events(&events_);
    of_.set_events(&events_);
    table_.set_events(&events_);
  }
  std::string SvPath() const { return dir_.File("PROC.SV"); }

  FakePlatform fake_;
  TempDir dir_;
  std::vector<Seen> seen_;
  EventChannel events_;
  PendingStore sv_{PendingStore::Kind::kIncomingStages,
                   record::kStoreKeyLayout};
  PendingStore of_{PendingStore::Kind::kOverflow, record::kStoreKeyLayout};
  ConversionTable table_;
};

TEST_F(StoreEventsTest, EachDropIsReportedWithTheEntryAsStored) {
  // Capacity 2. Trace: a2 replaces a; b fills the store; c evicts a2, the oldest. The probe is 10
  // s after b, so b is found and dropped as unmatched. Discard then drops c.
  sv_.set_capacity(2);
  sv_.Load(fake_, dir_.path());
  Bytes a = SvEntry("1", "1", {10, 0, 0}, "111");
  Bytes a2 = SvEntry("1", "1", {10, 5, 0}, "112");
  Bytes b = SvEntry("1", "2", {11, 0, 0});
  Bytes c = SvEntry("1", "3", {12, 0, 0});
  sv_.Put(a.data());
  sv_.Put(a2.data());  // replaces a
  sv_.Put(b.data());
  sv_.Put(c.data());  // full: a2 goes
  Bytes probe = SvEntry("1", "2", {11, 0, 10});
  EXPECT_FALSE(sv_.Take(probe.data()));  // ten seconds off: b goes
  sv_.Discard();                         // c goes

  ASSERT_EQ(4u, seen_.size());
  const struct {
    int32_t reason;
    const Bytes* entry;
  } want[] = {{VZ_DROP_REPLACED, &a},
              {VZ_DROP_EVICTED, &a2},
              {VZ_DROP_UNMATCHED, &b},
              {VZ_DROP_DISCARDED, &c}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(VZ_EVENT_DROPPED, seen_[i].kind) << i;
    EXPECT_EQ(want[i].reason, seen_[i].reason) << i;
    EXPECT_EQ(VZ_STORE_SV, seen_[i].store) << i;
    EXPECT_EQ(*want[i].entry, seen_[i].entry) << i;
  }
}

TEST_F(StoreEventsTest, SavingAndMatchingReportNothing) {
  of_.Load(fake_, dir_.path());
  Bytes seg = OfEntry("1", "1", {10, 0, 0}, 60, 0);
  of_.Put(seg.data());
  Bytes probe = OfEntry("1", "1", {10, 1, 5}, 0, 0);
  // The probe at 10:01:05 is 5 s past the segment's end of 10:01:00. A matching Take passes the
  // entry on and raises no event.
  EXPECT_TRUE(of_.Take(probe.data()));
  of_.Put(seg.data());
  of_.Save(fake_, dir_.path());
  of_.Load(fake_, dir_.path());
  of_.Save(fake_, dir_.path());
  EXPECT_TRUE(seen_.empty());
}

// Over random operations every entry is accounted for: loaded + put =
// passed on by matching takes + reported dropped + still held.
TEST_F(StoreEventsTest, EveryEntryIsAccountedFor) {
  std::mt19937 rng(20261212);
  for (int round = 0; round < 40; ++round) {
    PendingStore& store = round % 2 == 0 ? sv_ : of_;
    const bool sv = &store == &sv_;
    // A small random capacity from 1 to 12, so evictions and over-capacity files come up often.
    store.set_capacity(static_cast<uint16_t>(1 + rng() % 12));
    auto random_entry = [&] {
      std::string trunk = std::to_string(rng() % 6);
      TimeOfDay t{10, 0, static_cast<int>(rng() % 30)};
      return sv ? SvEntry("1", trunk, t)
                : OfEntry("1", trunk, t, 0, 0, rng() % 4 == 0 ? "X" : "ORG");
    };
    // A file with duplicate keys to start from, sometimes.
    std::vector<Bytes> file_entries;
    if (rng() % 2 == 0) {
      for (auto i = rng() % 6; i > 0; --i) file_entries.push_back(random_entry());
    }
    const std::string path = dir_.File(store.file_name());
    // Up to five random entries with repeated keys. More than the capacity makes Load report count
    // damage and keep only what fits.
    WriteFileBytes(path, StoreImage(store.entry_size(),
                                    static_cast<int32_t>(file_entries.size()),
                                    file_entries));
    seen_.clear();
    store.Load(fake_, dir_.path());
    // Counted after Load, so entries clamped away from a damaged file do not count as loaded.
    int64_t in = store.count();
    int64_t passed = 0;
    for (int op = 0; op < 200; ++op) {
      Bytes e = random_entry();
      if (rng() % 2 == 0) {
        store.Put(e.data());
        ++in;
      } else if (store.Take(e.data())) {
        ++passed;
      }
    }
    int64_t held = store.count();
    if (rng() % 2 == 0) {
      store.Discard();
    } else {
      store.Save(fake_, dir_.path());
    }
    // A file holding more entries than the capacity is damaged; the
    // entries the store took from it are what was loaded.
    int64_t dropped = 0;
    int64_t discarded = 0;
    for (const Seen& s : seen_) {
      ASSERT_EQ(store.store_id(), s.store);
      if (s.kind == VZ_EVENT_DAMAGED) {
        EXPECT_EQ(VZ_DAMAGE_COUNT, s.reason);
        continue;
      }
      ASSERT_EQ(VZ_EVENT_DROPPED, s.kind);
      ASSERT_EQ(store.entry_size(), s.entry.size());
      ++(s.reason == VZ_DROP_DISCARDED ? discarded : dropped);
    }
    EXPECT_EQ(in, passed + dropped + held) << "round " << round;
    // Save reports nothing. Discard reports every held entry as discarded.
    EXPECT_TRUE(discarded == 0 || discarded == held) << "round " << round;
  }
}

TEST_F(StoreEventsTest, DamagedStoreFilesAreReportedAndKept) {
  const Bytes entry = SvEntry("1", "1", {10, 0, 0});
  const std::string whole = StoreImage(211, 1, {entry});
  const struct {
    const char* what;
    std::string image;
    int32_t reason;
    // Like the header tests: a count above the capacity is clamped, and a count larger than the
    // file's contents is kept with zero-filled entries.
    int32_t count_after;  // what the store holds, as before
  } cases[] = {
      {"empty file", "", VZ_DAMAGE_ENTRY_SIZE, 0},
      {"foreign entry size", StoreImage(211, 1, {entry}, 0, 241),
       VZ_DAMAGE_ENTRY_SIZE, 0},
      {"negative count", StoreImage(211, -1, {entry}), VZ_DAMAGE_COUNT, 0},
      {"count above the capacity", StoreImage(211, 101, {entry}),
       VZ_DAMAGE_COUNT, 100},
      {"shorter than its count", StoreImage(211, 2, {entry}), VZ_DAMAGE_SIZE,
       2},
      {"a stray byte at the end", whole + "x", VZ_DAMAGE_SIZE, 1},
      {"a cut entry", whole.substr(0, whole.size() - 1), VZ_DAMAGE_SIZE, 1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    seen_.clear();
    const std::string path = dir.File("PROC.SV");
    WriteFileBytes(path, c.image);
    sv_.Load(fake_, dir.path());
    EXPECT_EQ(c.count_after, sv_.count()) << c.what;
    ASSERT_EQ(1u, seen_.size()) << c.what;
    EXPECT_EQ(VZ_EVENT_DAMAGED, seen_[0].kind);
    EXPECT_EQ(c.reason, seen_[0].reason) << c.what;
    EXPECT_EQ(VZ_STORE_SV, seen_[0].store);
    EXPECT_TRUE(seen_[0].entry.empty());
    EXPECT_EQ(path, seen_[0].file);
    EXPECT_EQ(path + ".damaged", seen_[0].kept_as) << c.what;
    // The copy is byte for byte. The store file itself is only replaced by a later Save.
    EXPECT_EQ(c.image, ReadFileBytes(path + ".damaged")) << c.what;
    EXPECT_EQ(c.image, ReadFileBytes(path)) << "the file stays until a save";
    sv_.Discard();
  }
}

TEST_F(StoreEventsTest, WholeAndMissingFilesAreNoDamage) {
  sv_.Load(fake_, dir_.path());  // missing
  sv_.Put(SvEntry("1", "1", {10, 0, 0}).data());
  sv_.Save(fake_, dir_.path());
  sv_.Load(fake_, dir_.path());  // whole, one entry
  EXPECT_EQ(1, sv_.count());
  // A missing folder is not damage. The only event is the discard of the entry held from the
  // previous Load.
  sv_.Load(fake_, dir_.path() + "no-such-folder/");
  EXPECT_EQ(1u, seen_.size());  // only the entry discarded by the reload
  EXPECT_EQ(VZ_DROP_DISCARDED, seen_[0].reason);
  EXPECT_EQ((std::vector<std::string>{"PROC.SV"}), ListDir(dir_.path()));
}

TEST_F(StoreEventsTest, CopiesNeverOverwriteEarlierOnes) {
  for (int run = 1; run <= 3; ++run) {
    // One to three 'x' bytes are too short for a header, so each run's file is damaged. Each copy
    // takes the next free suffix instead of replacing an earlier one.
    WriteFileBytes(SvPath(), std::string(static_cast<size_t>(run), 'x'));
    sv_.Load(fake_, dir_.path());
    sv_.Save(fake_, dir_.path());
  }
  ASSERT_EQ(3u, seen_.size());
  EXPECT_EQ(SvPath() + ".damaged", seen_[0].kept_as);
  EXPECT_EQ(SvPath() + ".damaged.2", seen_[1].kept_as);
  EXPECT_EQ(SvPath() + ".damaged.3", seen_[2].kept_as);
  EXPECT_EQ("x", ReadFileBytes(SvPath() + ".damaged"));
  EXPECT_EQ("xxx", ReadFileBytes(SvPath() + ".damaged.3"));
}

TEST_F(StoreEventsTest, UnreadableFileIsReportedEvenWithoutACopy) {
  WriteFileBytes(SvPath(), StoreImage(211, 0, {}));
  // The store file cannot be opened at all; nor can a copy be read.
  fake_.open_hook = [](const std::string&, const std::string& path,
                       int* error) {
    if (path.find(".damaged") != std::string::npos) {
      return platform::OpenStatus::kOk;
    }
    *error = 13;
    return platform::OpenStatus::kAccessDenied;
  };
  sv_.Load(fake_, dir_.path());
  EXPECT_TRUE(sv_.is_open());
  ASSERT_EQ(1u, seen_.size());
  EXPECT_EQ(VZ_DAMAGE_UNREADABLE, seen_[0].reason);
  EXPECT_EQ("", seen_[0].kept_as);
  EXPECT_EQ((std::vector<std::string>{"PROC.SV"}), ListDir(dir_.path()));
}

TEST_F(StoreEventsTest, FailedCopyLeavesNoStump) {
  WriteFileBytes(SvPath(), std::string(500, 'x'));
  // The copy's first write fails after 100 of the 500 bytes. The partial copy is removed and
  // kept_as stays empty.
  fake_.fail_write_at = fake_.writes + 1;
  fake_.fail_write_partial = 100;
  sv_.Load(fake_, dir_.path());
  ASSERT_EQ(1u, seen_.size());
  EXPECT_EQ(VZ_DAMAGE_ENTRY_SIZE, seen_[0].reason);
  EXPECT_EQ("", seen_[0].kept_as);
  EXPECT_EQ((std::vector<std::string>{"PROC.SV"}), ListDir(dir_.path()));
}

// Builds a table file: a 26-byte header whose first two bytes hold the count, then one 26-byte
// blank record per pair. Each record has the key length at byte 0 and the value length at byte 17.
Bytes TableImage(int16_t count, const std::vector<std::pair<uint8_t, uint8_t>>&
                                    lengths) {
  Bytes image(26, 0);
  EncodeFixed16(image.data(), static_cast<uint16_t>(count));
  for (auto [key_len, value_len] : lengths) {
    Bytes rec(26, ' ');
    rec[0] = key_len;
    rec[17] = value_len;
    image.insert(image.end(), rec.begin(), rec.end());
  }
  return image;
}

TEST_F(StoreEventsTest, DamagedTablesAreReportedWithoutACopy) {
  const struct {
    const char* what;
    Bytes image;
    int32_t reason;  // 0: no event
  } cases[] = {
      {"empty file", {}, 0},
      {"whole", TableImage(2, {{16, 3}, {16, 8}}), 0},
      {"longer than its count", TableImage(1, {{16, 3}, {99, 99}}), 0},
      {"negative count", TableImage(-1, {}), VZ_DAMAGE_COUNT},
      {"count above 500", TableImage(501, {}), VZ_DAMAGE_COUNT},
      {"shorter than its count", TableImage(3, {{16, 3}}), VZ_DAMAGE_SIZE},
      {"a cut header", Bytes{1}, VZ_DAMAGE_SIZE},
      {"an over-long key", TableImage(2, {{16, 3}, {17, 3}}),
       VZ_DAMAGE_LENGTH},
      {"an over-long value", TableImage(1, {{16, 9}}), VZ_DAMAGE_LENGTH},
  };
  for (const auto& c : cases) {
    seen_.clear();
    const std::string path = dir_.File("TRUVCNVT.INT");
    WriteFileBytes(path, AsString(c.image.data(), c.image.size()));
    table_.Load(fake_, path);
    if (c.reason == 0) {
      EXPECT_TRUE(seen_.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(1u, seen_.size()) << c.what;
    EXPECT_EQ(VZ_EVENT_DAMAGED, seen_[0].kind);
    EXPECT_EQ(VZ_STORE_TABLE, seen_[0].store);
    EXPECT_EQ(c.reason, seen_[0].reason) << c.what;
    EXPECT_EQ(path, seen_[0].file);
    EXPECT_EQ("", seen_[0].kept_as);
    // Tables are reported but never copied, so the directory still holds only the table file.
    EXPECT_EQ((std::vector<std::string>{"TRUVCNVT.INT"}), ListDir(dir_.path()));
  }
  seen_.clear();
  // A missing table, like an empty one, is no damage.
  table_.Load(fake_, dir_.File("missing.INT"));
  EXPECT_TRUE(seen_.empty());
}

TEST(StoreImageTest, ClassifiesImagesAsLoadDoes) {
  Bytes header(211, 0);
  EncodeSigned32(&header[4], 211);
  // Arguments are data, length, entry size and capacity. A header alone with count 0 is whole.
  // Fewer than five bytes lack the entry size's low byte and count as foreign.
  EXPECT_EQ(0, StoreImageDamage(header.data(), header.size(), 211, 100));
  EXPECT_EQ(VZ_DAMAGE_ENTRY_SIZE, StoreImageDamage(header.data(), 3, 211, 100));
  EXPECT_EQ(VZ_DAMAGE_ENTRY_SIZE, StoreImageDamage(nullptr, 0, 211, 100));
  EncodeSigned32(&header[0], 101);
  // A count of 101 against a capacity of 100 is count damage, the same case that Load clamps.
  EXPECT_EQ(VZ_DAMAGE_COUNT, StoreImageDamage(header.data(), 211, 211, 100));
  EXPECT_EQ(0, TableImageDamage(nullptr, 0));
}

}  // namespace
}  // namespace testing
}  // namespace vorize
