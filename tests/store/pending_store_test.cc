/*
 * Tests PendingStore, a store of fixed-size entries that it reads from and writes to one file
 * named after its kind, put after a directory text. Each test calls Load to open the store, then
 * Put and Take on entries built by fixture helpers, and ends with Save or Discard. The file starts
 * with a header as long as one entry: a signed 32-bit count at offset 0 and the entry size at
 * offset 4. The entries follow, oldest first. Take looks up an entry by key and then checks the
 * time: a ten-second window for incoming stages, and the end of the segment plus ORG and TER for
 * overflow. The failure tests use FakePlatform hooks to make opens, writes, closes and replaces
 * fail, and they check what stays on disk.
 */
#include "store/pending_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "store/atomic_file.h"
#include "store_fixtures.h"
#include "testing/fake_platform.h"
#include "util/io_error.h"

namespace vorize {
namespace testing {
namespace {

class PendingStoreTest : public ::testing::Test {
 protected:
  std::string SvPath() const { return dir_.File("PROC.SV"); }
  std::string OfPath() const { return dir_.File("PROC.OF"); }

  // The fake records sleeps, write and close counters and replace calls, and its hooks inject
  // failures. Its counters are never reset between cases, so the failure tests add to the current
  // values.
  FakePlatform fake_;
  TempDir dir_;
  // Both stores start closed. Until Load is called, Put, Take and Save do nothing (see
  // ClosedStoreDoesNothing).
  PendingStore sv_{PendingStore::Kind::kIncomingStages,
                   record::kStoreKeyLayout};
  PendingStore of_{PendingStore::Kind::kOverflow, record::kStoreKeyLayout};
};

TEST_F(PendingStoreTest, KindsAndNames) {
  // The two kinds differ only in entry size and file name. The header of each file takes one
  // entry's size, so an empty file is 211 or 241 bytes.
  EXPECT_EQ(211u, sv_.entry_size());
  EXPECT_EQ("PROC.SV", sv_.file_name());
  EXPECT_EQ(241u, of_.entry_size());
  EXPECT_EQ("PROC.OF", of_.file_name());
}

// The directory text is a plain prefix: no separator is inserted.
TEST_F(PendingStoreTest, FileNameIsPlainPrefix) {
  // No file exists under this prefix, so Load opens an empty store. Save then creates the files by
  // joining the prefix and the name directly.
  sv_.Load(fake_, dir_.path() + "DATA");
  of_.Load(fake_, dir_.path() + "DATA");
  sv_.Save(fake_, dir_.path() + "DATA");
  of_.Save(fake_, dir_.path() + "DATA");
  EXPECT_EQ((std::vector<std::string>{"DATAPROC.OF", "DATAPROC.SV"}),
            ListDir(dir_.path()));
}

TEST_F(PendingStoreTest, EmptyStoreSavesHeaderOnly) {
  sv_.Load(fake_, dir_.path());
  EXPECT_TRUE(sv_.is_open());
  EXPECT_EQ(0, sv_.count());
  Bytes probe = SvEntry("1", "2", {10, 0, 0});
  EXPECT_FALSE(sv_.Take(probe.data()));
  sv_.Save(fake_, dir_.path());
  EXPECT_FALSE(sv_.is_open());

  // With count 0 the file is just the header: all zero bytes except the entry size.
  std::string expected(211, '\0');
  expected[4] = '\xD3';  // 211
  EXPECT_EQ(expected, ReadFileBytes(SvPath()));
}

// Pins both entry layouts by literal file offsets.
TEST_F(PendingStoreTest, GoldenBytes) {
  sv_.Load(fake_, dir_.path());
  Bytes sv = SvEntry("12", "345", {10, 2, 3}, "0301", 'A');
  sv_.Put(sv.data());
  sv_.Save(fake_, dir_.path());

  // The file holds a header plus one entry. Each text is a length byte followed by its characters,
  // and the bytes after the text stay zero.
  std::string want(2 * 211, '\0');
  want[0] = 1;       // count
  want[4] = '\xD3';  // entry size 211
  want.replace(211 + 0, 2,
               "\x01"
               "A");
  want.replace(211 + 2, 5,
               "\x04"
               "0301");
  want.replace(211 + 45, 3,
               "\x02"
               "12");  // TrunkGroup
  want.replace(211 + 52, 4,
               "\x03"
               "345");                        // Trunk
  // StartMinute is a little-endian 16-bit value followed by a second byte. For {10, 2, 3} this
  // gives 10*60+2 = 602 = 0x025A, then 3.
  want.replace(211 + 59, 3, "\x5A\x02\x03");  // minute 602, second 3
  EXPECT_EQ(want, ReadFileBytes(SvPath()));

  of_.Load(fake_, dir_.path());
  Bytes of = OfEntry("7", "8", {0, 0, 1}, -2, 0x0102, "O", "T", "260315");
  of_.Put(of.data());
  of_.Save(fake_, dir_.path());

  std::string want_of(2 * 241, '\0');
  want_of[0] = 1;
  want_of[4] = '\xF1';  // 241
  want_of.replace(241 + 0, 2,
                  "\x01"
                  "O");
  want_of.replace(241 + 25, 2,
                  "\x01"
                  "T");
  want_of.replace(241 + 50, 7,
                  "\x06"
                  "260315");
  want_of.replace(241 + 75, 2,
                  "\x01"
                  "7");
  want_of.replace(241 + 82, 2,
                  "\x01"
                  "8");
  // The start uses the same layout as the incoming-stage start: minute 0 written as two bytes,
  // then second 1.
  want_of.replace(241 + 89, 3, std::string("\x00\x00\x01", 3));
  want_of.replace(241 + 92, 4, "\xFE\xFF\xFF\xFF");  // Duration -2
  want_of.replace(241 + 96, 2, "\x02\x01");          // WaitTime 0x0102
  EXPECT_EQ(want_of, ReadFileBytes(OfPath()));
}

// A file written by another build loads and saves back unchanged: reserved
// header bytes and the bytes behind every text's length are carried.
TEST_F(PendingStoreTest, RoundTripIsByteExact) {
  // Each entry is filled with random bytes and the reserved header bytes with 0xA5. Nothing is
  // valid text, so the test shows that Load keeps raw bytes and does not rebuild fields.
  for (PendingStore::Kind kind :
       {PendingStore::Kind::kIncomingStages, PendingStore::Kind::kOverflow}) {
    PendingStore store(kind, record::kStoreKeyLayout);
    std::mt19937 rng(7);
    std::vector<Bytes> entries;
    for (int i = 0; i < 3; ++i) {
      Bytes e(store.entry_size());
      for (uint8_t& b : e) b = static_cast<uint8_t>(rng());
      entries.push_back(e);
    }
    std::string image = StoreImage(store.entry_size(), 3, entries, 0xA5);
    std::string path = dir_.File(store.file_name());
    WriteFileBytes(path, image);

    store.Load(fake_, dir_.path());
    ASSERT_EQ(3, store.count());
    store.Save(fake_, dir_.path());
    EXPECT_EQ(image, ReadFileBytes(path)) << store.file_name();

    // A second Load and Save of the file the store itself wrote must also give the same bytes.
    store.Load(fake_, dir_.path());
    store.Save(fake_, dir_.path());
    EXPECT_EQ(image, ReadFileBytes(path)) << store.file_name();
  }
}

TEST_F(PendingStoreTest, SaveLoadSaveGivesSameFile) {
  sv_.Load(fake_, dir_.path());
  for (int i = 0; i < 5; ++i) {
    Bytes e = SvEntry("G", std::to_string(i), {1, 2, i}, "555");
    sv_.Put(e.data());
  }
  sv_.Save(fake_, dir_.path());
  std::string first = ReadFileBytes(SvPath());
  // Five entries plus the header make six blocks of 211 bytes.
  EXPECT_EQ(6u * 211, first.size());
  sv_.Load(fake_, dir_.path());
  EXPECT_EQ(5, sv_.count());
  sv_.Save(fake_, dir_.path());
  EXPECT_EQ(first, ReadFileBytes(SvPath()));
}

// --- Put ---------------------------------------------------------------------

TEST_F(PendingStoreTest, PutReplacesSameKeyAndAppends) {
  sv_.Load(fake_, dir_.path());
  Bytes a = SvEntry("1", "1", {1, 0, 0}, "a");
  Bytes b = SvEntry("1", "2", {1, 0, 0}, "b");
  Bytes a2 = SvEntry("1", "1", {2, 0, 0}, "a2");
  sv_.Put(a.data());
  sv_.Put(b.data());
  sv_.Put(a2.data());
  ASSERT_EQ(2, sv_.count());
  // Entries are numbered from 1. Putting a2 removes a, which has the same trunk group and trunk,
  // and appends a2 at the end, so b moves up to slot 1.
  EXPECT_EQ(AsString(b.data(), 211), AsString(sv_.entry(1), 211));
  EXPECT_EQ(AsString(a2.data(), 211), AsString(sv_.entry(2), 211));
}

TEST_F(PendingStoreTest, PutRemovesEveryDuplicateOfALoadedFile) {
  // Three entries share key 1/1, and Put removes every one of them, not just the first it finds.
  WriteFileBytes(
      SvPath(),
      StoreImage(211, 4,
                 {SvEntry("1", "1", {1, 0, 0}), SvEntry("1", "1", {1, 0, 1}),
                  SvEntry("9", "9", {1, 0, 2}), SvEntry("1", "1", {1, 0, 3})}));
  sv_.Load(fake_, dir_.path());
  Bytes e = SvEntry("1", "1", {5, 0, 0}, "new");
  sv_.Put(e.data());
  ASSERT_EQ(2, sv_.count());
  EXPECT_EQ(AsString(SvEntry("9", "9", {1, 0, 2}).data(), 211),
            AsString(sv_.entry(1), 211));
  EXPECT_EQ(AsString(e.data(), 211), AsString(sv_.entry(2), 211));
}

TEST_F(PendingStoreTest, FullStoreDropsOldest) {
  sv_.Load(fake_, dir_.path());
  std::vector<Bytes> put;
  // The capacity is 100. The 101st Put drops put[0], the oldest, so slot 1 now holds put[1] and
  // slot 100 holds put[100].
  for (int i = 0; i < 101; ++i) {
    put.push_back(SvEntry("G", std::to_string(i), {0, 0, 0}));
    sv_.Put(put.back().data());
  }
  ASSERT_EQ(100, sv_.count());
  EXPECT_EQ(AsString(put[1].data(), 211), AsString(sv_.entry(1), 211));
  EXPECT_EQ(AsString(put[100].data(), 211), AsString(sv_.entry(100), 211));
  // entry() returns null for an index past count.
  EXPECT_EQ(nullptr, sv_.entry(101));
}

// --- keys
// ----------------------------------------------------------------------

TEST_F(PendingStoreTest, KeysCompareByLengthAndBytes) {
  // The key is the trunk group and the trunk, compared as length plus exact bytes. No case
  // folding, no leading-zero handling and no trimming, so "12" differs from "012", "A1" from "a1"
  // and "1 " from "1".
  struct Case {
    const char* stored_group;
    const char* stored_trunk;
    const char* probe_group;
    const char* probe_trunk;
    bool same;
  } cases[] = {
      {"12", "1", "12", "1", true},  {"12", "1", "012", "1", false},
      {"A1", "1", "a1", "1", false}, {"1", "12", "1", "012", false},
      {"1", "", "1", "", true},      {"1 ", "1", "1", "1", false},  // untrimmed
  };
  for (const Case& c : cases) {
    sv_.Load(fake_, dir_.path());
    Bytes stored = SvEntry(c.stored_group, c.stored_trunk, {10, 0, 0});
    sv_.Put(stored.data());
    Bytes probe = SvEntry(c.probe_group, c.probe_trunk, {10, 0, 0});
    EXPECT_EQ(c.same, sv_.Take(probe.data()))
        << c.stored_group << "/" << c.stored_trunk << " vs " << c.probe_group
        << "/" << c.probe_trunk;
    // A matching Take removes the entry. A miss leaves the stored one.
    EXPECT_EQ(c.same ? 0 : 1, sv_.count());
    // Discard closes the store, so the next case's Load starts empty.
    sv_.Discard();
  }
}

// A length byte above the capacity equals no key, even identical bytes, and
// nothing past the field is compared.
TEST_F(PendingStoreTest, OverlongLengthByteMatchesNothing) {
  Bytes bad = SvEntry("1", "1", {10, 0, 0});
  // A length byte of 255 goes past the field's capacity. The probe is a byte-for-byte copy, yet
  // its key still matches nothing.
  bad[sv_entry::kRecord + record::kTrunkGroup] = 255;
  WriteFileBytes(SvPath(), StoreImage(211, 1, {bad}));
  sv_.Load(fake_, dir_.path());
  Bytes probe = bad;
  EXPECT_FALSE(sv_.Take(probe.data()));
  EXPECT_EQ(1, sv_.count());
  Bytes good = SvEntry("1", "1", {10, 0, 0});
  // Put finds no duplicate of the bad key, so both entries stay.
  sv_.Put(good.data());  // removes nothing
  EXPECT_EQ(2, sv_.count());

  Bytes of_bad = OfEntry("1", "1", {10, 0, 0}, 0, 0);
  // The overflow key (trunk group and trunk) is valid and is found, so the stored entry is
  // removed. ORG then fails to compare, so Take still returns false.
  of_bad[of_entry::kOrg] = 255;
  WriteFileBytes(OfPath(), StoreImage(241, 1, {of_bad}));
  of_.Load(fake_, dir_.path());
  Bytes of_probe = of_bad;
  EXPECT_FALSE(of_.Take(of_probe.data()));  // key found, ORG equals nothing
  EXPECT_EQ(0, of_.count());
}

// A loaded file with two entries of one key: the older one is found first.
TEST_F(PendingStoreTest, TakeFindsOlderDuplicateFirst) {
  WriteFileBytes(SvPath(),
                 StoreImage(211, 2,
                            {SvEntry("1", "1", {10, 0, 0}, "older"),
                             SvEntry("1", "1", {11, 0, 0}, "newer")}));
  sv_.Load(fake_, dir_.path());
  // The probe is 5 seconds after the older entry, which falls inside the window. Take copies the
  // found entry over the probe, which is how the party text is read back here.
  Bytes probe = SvEntry("1", "1", {10, 0, 5});
  ASSERT_TRUE(sv_.Take(probe.data()));
  EXPECT_EQ("older", GetText(&probe[sv_entry::kParty], 24));
  probe = SvEntry("1", "1", {11, 0, 0});
  ASSERT_TRUE(sv_.Take(probe.data()));
  EXPECT_EQ("newer", GetText(&probe[sv_entry::kParty], 24));
  EXPECT_EQ(0, sv_.count());
}

TEST_F(PendingStoreTest, TakeWithoutKeyChangesNothing) {
  sv_.Load(fake_, dir_.path());
  Bytes stored = SvEntry("1", "1", {10, 0, 0});
  sv_.Put(stored.data());
  Bytes probe = SvEntry("1", "2", {10, 0, 0});
  Bytes before = probe;
  EXPECT_FALSE(sv_.Take(probe.data()));
  // On a miss the caller's buffer is left unchanged.
  EXPECT_EQ(before, probe);
  EXPECT_EQ(1, sv_.count());
}

// --- time windows
// --------------------------------------------------------------

struct SvTimeCase {
  const char* name;
  // Minutes, not hours and minutes, so values past 1439 are possible.
  int stored_minute;  // raw StartMinute, may exceed a day
  int stored_second;
  int caller_minute;
  int caller_second;
  bool match;
};

TEST_F(PendingStoreTest, IncomingStageTimeWindow) {
  // A match needs the caller start within 9 seconds of the stored start. The stored start is
  // reduced modulo one day and the caller start is not. Example: stored 1440 min 2 s is 86,402 s,
  // reduced to 2. A caller at 0 min 5 s is 3 s away and matches, but a caller at 1440 min 5 s is
  // 86,405 s and does not.
  const SvTimeCase cases[] = {
      {"same second", 600, 0, 600, 0, true},
      {"9 s later", 600, 0, 600, 9, true},
      {"10 s later", 600, 0, 600, 10, false},
      {"9 s earlier", 600, 0, 599, 51, true},
      {"10 s earlier", 600, 0, 599, 50, false},
      {"no wrap at midnight", 1439, 58, 0, 3, false},
      {"stored start reduced", 1440, 2, 0, 5, true},
      {"caller start not reduced", 0, 2, 1440, 5, false},
      // 65535 * 60 + 255 = 3,932,355, reduced 44,355 = 735 min 255 s.
      {"largest raw start", 65535, 255, 735, 255, true},
      {"largest raw start, 10 s off", 65535, 255, 735, 245, false},
  };
  for (const SvTimeCase& c : cases) {
    sv_.Load(fake_, dir_.path());
    Bytes stored = SvEntry("1", "1", {0, 0, 0}, "held", '3');
    // PutStart writes the raw minute and second into the record part of the entry, so the
    // out-of-range minutes in the cases above can be stored.
    PutStart(&stored[sv_entry::kRecord], {0, c.stored_minute, c.stored_second});
    sv_.Put(stored.data());
    Bytes probe =
        SvEntry("1", "1", {0, c.caller_minute, c.caller_second}, "", 0);
    Bytes before = probe;
    EXPECT_EQ(c.match, sv_.Take(probe.data())) << c.name;
    // On a match the probe becomes the stored entry, including party "held" and the '3'. On a miss
    // it keeps its own bytes.
    EXPECT_EQ(c.match ? stored : before, probe) << c.name;
    EXPECT_EQ(0, sv_.count()) << c.name << ": the found entry goes either way";
    sv_.Discard();
  }
}

struct OfTimeCase {
  const char* name;
  TimeOfDay stored_start;
  int32_t duration;
  uint16_t wait;
  TimeOfDay caller_start;
  const char* caller_org;
  const char* caller_ter;
  bool match;
};

TEST_F(PendingStoreTest, OverflowSegmentMatch) {
  // The stored segment ends at start + duration + wait. For example, 10:00:00 + 120 + 30 ends at
  // 10:02:30, and a caller within 9 s of that end matches. An end past midnight is reduced into
  // the day: 23:59:40 + 30 ends at 00:00:10. ORG and TER must match as exact length-prefixed text.
  const OfTimeCase cases[] = {
      {"ends after midnight",
       {23, 59, 40},
       30,
       0,
       {0, 0, 10},
       "ORG",
       "TER",
       true},
      {"end 10:02:30, +9",
       {10, 0, 0},
       120,
       30,
       {10, 2, 39},
       "ORG",
       "TER",
       true},
      {"end 10:02:30, +10",
       {10, 0, 0},
       120,
       30,
       {10, 2, 40},
       "ORG",
       "TER",
       false},
      {"end 10:02:30, -30",
       {10, 0, 0},
       120,
       30,
       {10, 2, 0},
       "ORG",
       "TER",
       false},
      {"end 10:02:30, -9",
       {10, 0, 0},
       120,
       30,
       {10, 2, 21},
       "ORG",
       "TER",
       true},
      {"other TER", {10, 0, 0}, 0, 0, {10, 0, 0}, "ORG", "TEX", false},
      {"other ORG", {10, 0, 0}, 0, 0, {10, 0, 0}, "ORX", "TER", false},
      {"ORG with trailing blank",
       {10, 0, 0},
       0,
       0,
       {10, 0, 0},
       "ORG ",
       "TER",
       false},
      {"TER with leading blank",
       {10, 0, 0},
       0,
       0,
       {10, 0, 0},
       "ORG",
       " TER",
       false},
      // A negative end keeps its sign: -5, not 86,395.
      {"negative end near 0", {0, 0, 5}, -10, 0, {0, 0, 0}, "ORG", "TER", true},
      {"negative end far", {0, 0, 5}, -20, 0, {0, 0, 0}, "ORG", "TER", false},
      {"negative end not wrapped",
       {0, 0, 0},
       -5,
       0,
       {23, 59, 55},
       "ORG",
       "TER",
       false},
      {"extreme duration",
       {0, 0, 0},
       INT32_MIN,
       65535,
       {0, 0, 0},
       "ORG",
       "TER",
       false},
      {"extreme duration max",
       {0, 0, 0},
       INT32_MAX,
       65535,
       {0, 0, 0},
       "ORG",
       "TER",
       false},
  };
  for (const OfTimeCase& c : cases) {
    of_.Load(fake_, dir_.path());
    Bytes stored =
        OfEntry("5", "6", c.stored_start, c.duration, c.wait, "ORG", "TER");
    of_.Put(stored.data());
    // The caller's own duration and wait are zero, so only its start, ORG and TER decide the
    // match.
    Bytes probe =
        OfEntry("5", "6", c.caller_start, 0, 0, c.caller_org, c.caller_ter, "");
    Bytes before = probe;
    EXPECT_EQ(c.match, of_.Take(probe.data())) << c.name;
    EXPECT_EQ(c.match ? stored : before, probe) << c.name;
    EXPECT_EQ(0, of_.count()) << c.name;
    of_.Discard();
  }
}

// --- lifecycle
// -------------------------------------------------------------------

TEST_F(PendingStoreTest, ClosedStoreDoesNothing) {
  // The store was never loaded. Save must leave this unrelated content in place and must not
  // create PROC.OF.
  WriteFileBytes(SvPath(), "earlier run");
  Bytes e = SvEntry("1", "1", {0, 0, 0});
  sv_.Put(e.data());
  EXPECT_FALSE(sv_.Take(e.data()));
  EXPECT_EQ(0, sv_.count());
  sv_.Save(fake_, dir_.path());
  EXPECT_EQ("earlier run", ReadFileBytes(SvPath()));
  of_.Save(fake_, dir_.path());
  EXPECT_FALSE(FileExists(OfPath()));
}

TEST_F(PendingStoreTest, DiscardDropsEntriesWithoutWriting) {
  WriteFileBytes(SvPath(), StoreImage(211, 1, {SvEntry("1", "1", {0, 0, 0})}));
  std::string before = ReadFileBytes(SvPath());
  sv_.Load(fake_, dir_.path());
  Bytes e = SvEntry("2", "2", {0, 0, 0});
  sv_.Put(e.data());
  // Discard drops both the loaded entry and the Put one, and it closes the store, so the later
  // Save leaves the file as it was.
  sv_.Discard();
  EXPECT_FALSE(sv_.is_open());
  EXPECT_EQ(0, sv_.count());
  EXPECT_FALSE(sv_.Take(e.data()));
  sv_.Save(fake_, dir_.path());
  EXPECT_EQ(before, ReadFileBytes(SvPath()));
}

TEST_F(PendingStoreTest, LoadReplacesEntriesOfAnOpenStore) {
  sv_.Load(fake_, dir_.path());
  Bytes e = SvEntry("1", "1", {0, 0, 0});
  sv_.Put(e.data());
  sv_.Load(fake_, dir_.path());  // no file: empty
  EXPECT_EQ(0, sv_.count());
}

// --- damaged files
// ---------------------------------------------------------------

// Exercises a loaded store so that the sanitizers see every slot in use;
// saves it when `save` (saves flush to the device, so not every round).
void Exercise(platform::Platform& os, PendingStore& store,
              const std::string& dir, bool save) {
  // Every slot from 1 to count must be reachable, and the count must stay within 0 and the
  // capacity of 100, whatever the file held.
  ASSERT_TRUE(store.is_open());
  ASSERT_GE(store.count(), 0);
  ASSERT_LE(store.count(), 100);
  for (int32_t i = 1; i <= store.count(); ++i)
    ASSERT_NE(nullptr, store.entry(i));
  bool sv = store.entry_size() == sv_entry::kSize;
  Bytes e = sv ? SvEntry("", "", {0, 0, 0})
               : OfEntry("", "", {0, 0, 0}, 0, 0, "", "", "");
  // These calls run with an empty key so that lookup walks every loaded slot. The Put adds one
  // entry, unless it replaces one with an empty key.
  store.Take(e.data());
  store.Put(e.data());
  int32_t count = store.count();
  if (!save) {
    store.Discard();
    return;
  }
  store.Save(os, dir);
  // The saved file must be exactly the header plus the current count of entries.
  EXPECT_EQ((static_cast<size_t>(count) + 1) * store.entry_size(),
            ReadFileBytes(dir + store.file_name()).size());
}

TEST_F(PendingStoreTest, EveryTruncationLoads) {
  for (PendingStore::Kind kind :
       {PendingStore::Kind::kIncomingStages, PendingStore::Kind::kOverflow}) {
    PendingStore store(kind, record::kStoreKeyLayout);
    size_t size = store.entry_size();
    std::vector<Bytes> entries;
    for (int i = 0; i < 2; ++i) {
      entries.push_back(kind == PendingStore::Kind::kIncomingStages
                            ? SvEntry("1", std::to_string(i), {0, 0, i})
                            : OfEntry("1", std::to_string(i), {0, 0, i}, 1, 1));
    }
    // Two valid entries, with the reserved header bytes filled with 0x11.
    std::string image = StoreImage(size, 2, entries, 0x11);
    TempDir work;
    std::string path = work.File(store.file_name());
    // Every prefix of the image is tried, from an empty file to the whole file.
    for (size_t len = 0; len <= image.size(); ++len) {
      WriteFileBytes(path, image.substr(0, len));
      store.Load(fake_, work.path());
      // Without the entry-size field's low byte the file is foreign (the
      // sizes fit one byte, the zero-filled rest completes them); with it,
      // the count stands and the missing slots are zero-filled entries.
      EXPECT_EQ(len >= 5 ? 2 : 0, store.count()) << len;
      // Saves at whole records and at the first length that keeps the
      // header (saves flush to the device, which is slow).
      Exercise(fake_, store, work.path(), len % size == 0 || len == 5);
    }
  }
}

TEST_F(PendingStoreTest, RandomBytesLoad) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    PendingStore store(round % 2 == 0 ? PendingStore::Kind::kIncomingStages
                                      : PendingStore::Kind::kOverflow,
                       record::kStoreKeyLayout);
    // Random sizes up to 103 entries' worth of bytes. A random count is then usually clamped or
    // padded.
    Bytes image(rng() % (store.entry_size() * 103));
    for (uint8_t& b : image) b = static_cast<uint8_t>(rng());
    if (round % 3 != 0 && image.size() >= 8) {
      // Mostly valid headers, so that the entries are used.
      EncodeSigned32(&image[store_header::kEntrySize],
                     static_cast<int32_t>(store.entry_size()));
    }
    WriteFileBytes(dir_.File(store.file_name()),
                   AsString(image.data(), image.size()));
    store.Load(fake_, dir_.path());
    Exercise(fake_, store, dir_.path(), round % 10 == 0);
  }
}

TEST_F(PendingStoreTest, HeaderCountsAndSizes) {
  struct Case {
    const char* name;
    int32_t count;
    // -1 keeps the store's own size. Any other value writes that number into the header, which
    // marks the file as foreign.
    int32_t size_field;  // -1: the right one
    int entries_in_file;
    int32_t want_count;
  } cases[] = {
      {"count -1", -1, -1, 3, 0},
      {"count INT32_MIN", INT32_MIN, -1, 3, 0},
      {"count 101", 101, -1, 102, 100},
      {"count 100000", 100000, -1, 5, 100},
      {"count beyond the file", 4, -1, 2, 4},
      {"PROC.OF entry size", 1, 241, 1, 0},
      {"entry size 0", 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> entries;
    for (int i = 0; i < c.entries_in_file; ++i) {
      entries.push_back(SvEntry("G", std::to_string(i), {0, 0, 0}));
    }
    WriteFileBytes(SvPath(),
                   StoreImage(211, c.count, entries, 0x22, c.size_field));
    std::string before = ReadFileBytes(SvPath());
    sv_.Load(fake_, dir_.path());
    EXPECT_EQ(c.want_count, sv_.count()) << c.name;
    // Load only reads: even a damaged file stays as it was until Save.
    EXPECT_EQ(before, ReadFileBytes(SvPath())) << c.name << ": untouched";
    // Clamped: the oldest entries, in file order.
    for (int32_t i = 1; i <= sv_.count() && i <= c.entries_in_file; ++i) {
      ASSERT_EQ(AsString(entries[static_cast<size_t>(i - 1)].data(), 211),
                AsString(sv_.entry(i), 211))
          << c.name << " entry " << i;
    }
    sv_.Save(fake_, dir_.path());
    std::string after = ReadFileBytes(SvPath());
    ASSERT_EQ((static_cast<size_t>(c.want_count) + 1) * 211, after.size())
        << c.name;
    // A foreign file's reserved bytes are not ours to carry.
    EXPECT_EQ(c.size_field < 0 ? '\x22' : '\0', after[8]) << c.name;
  }
}

// --- failures
// --------------------------------------------------------------------

TEST_F(PendingStoreTest, LockedFileLoadsEmptyWithoutRetry) {
  WriteFileBytes(SvPath(), StoreImage(211, 1, {SvEntry("1", "1", {0, 0, 0})}));
  // Every open reports a sharing violation. Load then opens an empty store instead of failing, and
  // does not sleep or retry.
  fake_.open_hook = [](const std::string&, const std::string&, int* error) {
    *error = 32;
    return platform::OpenStatus::kSharingViolation;
  };
  sv_.Load(fake_, dir_.path());
  EXPECT_TRUE(sv_.is_open());
  EXPECT_EQ(0, sv_.count());
  EXPECT_TRUE(fake_.sleeps.empty());  // no retry loop
}

TEST_F(PendingStoreTest, CloseFailureAtLoadIsReported) {
  WriteFileBytes(SvPath(), StoreImage(211, 1, {SvEntry("1", "1", {0, 0, 0})}));
  // Fails the next close, the one that ends Load's read. Load throws, but the entry it already
  // read stays loaded and the store stays open.
  fake_.fail_close_at = fake_.closes + 1;
  try {
    sv_.Load(fake_, dir_.path());
    FAIL() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(5, e.code());
  }
  EXPECT_TRUE(sv_.is_open());
  EXPECT_EQ(1, sv_.count());
}

// A save that fails part-way leaves the previous file whole, reports the
// system's code, leaves no temporary file and keeps the store open.
TEST_F(PendingStoreTest, FailedSaveKeepsPreviousFile) {
  struct Case {
    const char* name;
    // Write failures can cut a write short: `partial` bytes are written before the error.
    int write_at;  // relative to the writes so far; 0 = none
    size_t partial;
    int close_at;  // relative to the closes so far; 0 = none
    int want_code;
  } cases[] = {
      {"disk full at once", 1, 0, 0, 28},
      {"disk full part-way", 1, 300, 0, 28},
      {"close fails", 0, 0, 1, 5},
  };
  for (const Case& c : cases) {
    WriteFileBytes(SvPath(),
                   StoreImage(211, 1, {SvEntry("1", "1", {0, 0, 0})}));
    std::string before = ReadFileBytes(SvPath());
    sv_.Load(fake_, dir_.path());
    for (int i = 0; i < 3; ++i) {
      Bytes e = SvEntry("2", std::to_string(i), {0, 0, 0});
      sv_.Put(e.data());
    }
    // The relative positions are turned into absolute indexes on the fake's running counters,
    // which keep counting across cases.
    fake_.fail_write_at = c.write_at == 0 ? 0 : fake_.writes + c.write_at;
    fake_.fail_write_partial = c.partial;
    fake_.fail_close_at = c.close_at == 0 ? 0 : fake_.closes + c.close_at;
    try {
      sv_.Save(fake_, dir_.path());
      ADD_FAILURE() << c.name << ": no IoError";
    } catch (const IoError& e) {
      EXPECT_EQ(c.want_code, e.code()) << c.name;
    }
    // Save writes elsewhere first, so a failure leaves PROC.SV as loaded and the temporary file is
    // removed.
    EXPECT_EQ(before, ReadFileBytes(SvPath())) << c.name;
    EXPECT_EQ(std::vector<std::string>{"PROC.SV"}, ListDir(dir_.path()))
        << c.name;
    EXPECT_TRUE(sv_.is_open()) << c.name;
    // One loaded entry plus three Puts. The failed Save keeps them all, so the retry below writes
    // 5*211 bytes.
    EXPECT_EQ(4, sv_.count()) << c.name;

    fake_.fail_write_at = 0;
    fake_.fail_close_at = 0;
    sv_.Save(fake_, dir_.path());  // the retry at the next end succeeds
    EXPECT_EQ(5u * 211, ReadFileBytes(SvPath()).size()) << c.name;
  }
}

TEST_F(PendingStoreTest, SaveIntoMissingDirectoryReportsError) {
  // A missing directory still opens an empty store. The error surfaces only when Save creates its
  // file.
  sv_.Load(fake_, dir_.path() + "missing/");
  try {
    sv_.Save(fake_, dir_.path() + "missing/");
    FAIL() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(ENOENT, e.code());
  }
  EXPECT_TRUE(sv_.is_open());
}

// Another process holding the file open: retried, then written in place.
TEST_F(PendingStoreTest, FileInUseIsWrittenInPlace) {
  struct Case {
    int in_use;
    int want_replace_calls;
    size_t want_sleeps;
  } cases[] = {
      {1, 2, 1},
      {atomic_file::kReplaceAttempts - 1, atomic_file::kReplaceAttempts,
       atomic_file::kReplaceAttempts - 1},
      {1000, atomic_file::kReplaceAttempts, atomic_file::kReplaceAttempts - 1},
  };
  for (const Case& c : cases) {
    WriteFileBytes(SvPath(), StoreImage(211, 2,
                                        {SvEntry("1", "1", {0, 0, 0}),
                                         SvEntry("1", "2", {0, 0, 0})}));
    sv_.Load(fake_, dir_.path());
    Bytes e = SvEntry("3", "3", {0, 0, 0});
    sv_.Put(e.data());
    fake_.replace_in_use = c.in_use;
    fake_.replace_calls = 0;
    fake_.sleeps.clear();
    sv_.Save(fake_, dir_.path());
    EXPECT_EQ(c.want_replace_calls, fake_.replace_calls) << c.in_use;
    EXPECT_EQ(c.want_sleeps, fake_.sleeps.size()) << c.in_use;
    // Two loaded entries plus one Put, plus the header.
    EXPECT_EQ(4u * 211, ReadFileBytes(SvPath()).size()) << c.in_use;
    EXPECT_EQ(std::vector<std::string>{"PROC.SV"}, ListDir(dir_.path()));
    sv_.Load(fake_, dir_.path());
    EXPECT_EQ(3, sv_.count());
    sv_.Discard();
  }
}

}  // namespace
}  // namespace testing
}  // namespace vorize
