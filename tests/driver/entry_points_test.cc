// The entry points as a host calls them, linked statically so that the
// platform can be replaced underneath.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/driver_state.h"
#include "host/vz_host.h"
#include "parse/call_record.h"
#include "store/pending_store.h"
#include "testing/fake_platform.h"
#include "vorize/vorize.h"

namespace vorize {
namespace {

using host::ShortString;
using testing::FakePlatform;
using testing::FileExists;
using testing::TempDir;

// Driver state is global and outlives a test, so every handle in the table is closed before and
// after each test.
class EntryPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t h = 1; h <= VZ_MAX_HANDLES; ++h) DrvProcessClose(h);
  }
  void TearDown() override {
    for (int32_t h = 1; h <= VZ_MAX_HANDLES; ++h) DrvProcessClose(h);
    // Both stores are discarded so entries put by one test cannot reach the next.
    driver::State().run.incoming.Discard();
    driver::State().run.overflow.Discard();
  }

  // An initialised handle on an INI file with a blank layout.
  int32_t OpenHandle(const TempDir& dir) {
    // The layout names only ORG_POS and ORG_LEN, which is enough to initialise a handle.
    testing::WriteFileBytes(dir.File("pbx.ini"),
                            "[pbx]\nORG_POS=1\nORG_LEN=4\n");
    int32_t h = DrvGetHandle();
    DrvInitDriver(h, ShortString(dir.File("pbx.ini")).data(), 0);
    return h;
  }

  // An entry of `store` keyed by trunk group and trunk.
  static std::vector<uint8_t> Entry(const PendingStore& store, const char* tg,
                                    const char* trunk) {
    // A zeroed entry of the store's own size; the record offset follows the SV layout when the
    // size matches sv_entry::kSize and the OF layout otherwise.
    std::vector<uint8_t> e(store.entry_size(), 0);
    size_t rec = store.entry_size() == sv_entry::kSize ? sv_entry::kRecord
                                                       : of_entry::kRecord;
    // Trunk group and trunk are the fields an entry is keyed by, each written within its capacity.
    SetText(e.data() + rec + record::kTrunkGroup, record::kTrunkGroupCap, tg);
    SetText(e.data() + rec + record::kTrunk, record::kTrunkCap, trunk);
    return e;
  }
};

// The table holds ten handles, handed out in order from 1, and 0 means none is free; after closing
// 4 the next handle is 4, the lowest free slot.
TEST_F(EntryPoints, HandleTableHandsOutTheFirstFreeSlot) {
  for (int32_t h = 1; h <= 10; ++h) EXPECT_EQ(DrvGetHandle(), h);
  EXPECT_EQ(DrvGetHandle(), 0);
  DrvProcessClose(4);
  EXPECT_EQ(DrvGetHandle(), 4);
  // Closing a handle outside 1..10 is ignored, so the table stays full and the next request gives
  // 0.
  for (int32_t bad : {0, -1, 11, INT32_MIN, INT32_MAX}) DrvProcessClose(bad);
  EXPECT_EQ(DrvGetHandle(), 0);
}

// The buffer is filled with 0x55 so a write past the nine version bytes would show in buf[9].
TEST_F(EntryPoints, VersionIsNineBytes) {
  uint8_t buf[12];
  std::memset(buf, 0x55, sizeof buf);
  DrvProcessVer(buf);
  EXPECT_EQ(std::string(buf, buf + 9), std::string("\x08ZELTO 13"));
  EXPECT_EQ(buf[9], 0x55);
  // A null buffer is refused without setting the last error.
  DrvProcessVer(nullptr);  // refused, not dereferenced
  EXPECT_EQ(DrvLastError(), 0);
}

// Each misuse returns VZ_RESULT_REJECTED with VZ_ERR_BAD_CALL in *error, leaves DrvLastError at 0
// and writes none of the host's buffers.
TEST_F(EntryPoints, MisuseIsRefusedWithoutTouchingAnything) {
  TempDir dir;
  int32_t good = OpenHandle(dir);
  // One handle is taken but never initialised; the next is taken and then closed.
  int32_t uninitialised = DrvGetHandle();
  int32_t closed = DrvGetHandle();
  DrvProcessClose(closed);

  std::vector<std::string> lines = {"1234"};
  host::LineList list(&lines);
  // Records, date, count and reserved hold marker values checked at the end to prove nothing was
  // written.
  std::vector<uint8_t> records(VZ_SLOT_SIZE * VZ_SLOT_COUNT, 0x77);
  uint8_t date[VZ_DATE_SIZE] = {5, 'x', 'x', 'x', 'x', 'x', 'x'};
  int32_t count = 3, reserved = 9, error = 0;

  // Bad handles: zero, negative, beyond the table, never initialised, and closed.
  for (int32_t handle : {0, -1, 11, uninitialised, closed}) {
    error = 0;
    EXPECT_EQ(DrvProcessLine(handle, list.list(), 0, records.data(), date,
                             &count, &reserved, &error),
              VZ_RESULT_REJECTED)
        << handle;
    EXPECT_EQ(error, VZ_ERR_BAD_CALL);
    EXPECT_EQ(DrvLastError(), 0);
  }
  // A copy of a valid list whose get callback is null counts as a null argument too.
  VzLineList no_get = *list.list();
  no_get.get = nullptr;
  const struct {
    const VzLineList* lines;
    uint8_t* records;
    uint8_t* date;
    int32_t* count;
    int32_t* reserved;
  } nulls[] = {
      {nullptr, records.data(), date, &count, &reserved},
      {&no_get, records.data(), date, &count, &reserved},
      {list.list(), nullptr, date, &count, &reserved},
      {list.list(), records.data(), nullptr, &count, &reserved},
      {list.list(), records.data(), date, nullptr, &reserved},
      {list.list(), records.data(), date, &count, nullptr},
  };
  // Each row nulls exactly one pointer while the handle is good.
  for (const auto& n : nulls) {
    error = 0;
    EXPECT_EQ(DrvProcessLine(good, n.lines, 0, n.records, n.date, n.count,
                             n.reserved, &error),
              VZ_RESULT_REJECTED);
    EXPECT_EQ(error, VZ_ERR_BAD_CALL);
  }
  // With no error pointer the call is still rejected; there is just nowhere to report the code.
  EXPECT_EQ(DrvProcessLine(good, list.list(), 0, records.data(), date, &count,
                           &reserved, nullptr),
            VZ_RESULT_REJECTED);

  // Nothing of the host's was written.
  for (uint8_t b : records) ASSERT_EQ(b, 0x77);
  EXPECT_EQ(date[0], 5);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(reserved, 9);

  // Initialising a bad handle touches nothing either.
  DrvInitDriver(0, ShortString("x.ini").data(), 0);
  DrvInitDriver(closed, ShortString("x.ini").data(), 0);
  DrvInitDriver(good, nullptr, 0);
  EXPECT_EQ(DrvLastError(), 0);
}

TEST_F(EntryPoints, NullRunDirectoryIsRefused) {
  TempDir dir;
  OpenHandle(dir);
  // DrvProcessStart answers 1 when the run opens.
  ASSERT_EQ(DrvProcessStart(ShortString(dir.path()).data()), 1);
  driver::State().run.incoming.Put(
      Entry(driver::State().run.incoming, "1", "2").data());
  // A null run directory makes start answer 0 and end do nothing, without setting the last error.
  EXPECT_EQ(DrvProcessStart(nullptr), 0);
  DrvProcessEnd(nullptr);
  EXPECT_EQ(DrvLastError(), 0);
  // The open run is untouched: nothing reloaded, nothing saved.
  EXPECT_EQ(driver::State().run.incoming.count(), 1);
  // The entry put before the refused calls is still there and no store file was saved.
  EXPECT_FALSE(FileExists(dir.File("PROC.SV")));
}

// With no store files in the directory start still succeeds and opens both stores, and end writes
// both files even when they hold no entries.
TEST_F(EntryPoints, StartAnswersTrueWithoutAnyFile) {
  TempDir dir;
  OpenHandle(dir);
  EXPECT_EQ(DrvProcessStart(ShortString(dir.path()).data()), 1);
  EXPECT_TRUE(driver::State().run.incoming.is_open());
  EXPECT_TRUE(driver::State().run.overflow.is_open());
  DrvProcessEnd(ShortString(dir.path()).data());
  EXPECT_EQ(DrvLastError(), 0);
  EXPECT_TRUE(FileExists(dir.File("PROC.SV")));
  EXPECT_TRUE(FileExists(dir.File("PROC.OF")));
}

// The run directory is prepended to the file names as it stands, with no separator added; only the
// exact text "dummy" suppresses the save, so a capital, a trailing space or a slash all write.
TEST_F(EntryPoints, RunDirectoryIsAPlainPrefixCutAtEightyCharacters) {
  TempDir dir;
  OpenHandle(dir);
  struct Case {
    std::string run_dir;
    bool writes;
  };
  const Case cases[] = {
      {"dummy", false},
      {"Dummy", true},
      {"dummy ", true},
      {"dummy/", true},
  };
  // The directory lets the "dummy/" prefix put its files inside it.
  std::filesystem::create_directory(dir.File("dummy"));
  for (const Case& c : cases) {
    std::string prefix = dir.path() + c.run_dir;
    ASSERT_EQ(DrvProcessStart(ShortString(prefix).data()), 1);
    // For the "dummy" case end is given the bare word, which writes nothing; the other cases pass
    // the full prefix, which writes.
    DrvProcessEnd(ShortString(c.run_dir == "dummy" ? "dummy" : prefix).data());
    EXPECT_EQ(FileExists(prefix + "PROC.SV"), c.writes) << c.run_dir;
    EXPECT_EQ(FileExists(prefix + "PROC.OF"), c.writes) << c.run_dir;
  }

  // 100 characters: the store files carry the first 80 as their prefix.
  std::string base = dir.path() + "p";
  // A 100-character prefix; the files are created under its first 80 characters only.
  std::string long_dir = base + std::string(100 - base.size(), 'q');
  // The prefix must be shorter than 80 so the cut falls inside the run of 'q's.
  ASSERT_LT(base.size(), 80u);
  ASSERT_EQ(DrvProcessStart(ShortString(long_dir).data()), 1);
  DrvProcessEnd(ShortString(long_dir).data());
  EXPECT_TRUE(FileExists(long_dir.substr(0, 80) + "PROC.SV"));
  EXPECT_FALSE(FileExists(long_dir + "PROC.SV"));
}

// InitDriver closes and empties the incoming store, while the overflow store stays open with its
// entry.
TEST_F(EntryPoints, InitDriverEmptiesTheIncomingStoreOnly) {
  TempDir dir;
  int32_t h = OpenHandle(dir);
  ASSERT_EQ(DrvProcessStart(ShortString(dir.path()).data()), 1);
  RunState& run = driver::State().run;
  run.incoming.Put(Entry(run.incoming, "1", "2").data());
  run.overflow.Put(Entry(run.overflow, "1", "2").data());
  // Ending with "dummy" saves nothing and leaves both stores open with their entries.
  DrvProcessEnd(ShortString("dummy").data());  // stores stay open
  ASSERT_EQ(run.incoming.count(), 1);

  DrvInitDriver(h, ShortString(dir.File("pbx.ini")).data(), 0);
  EXPECT_FALSE(run.incoming.is_open());
  EXPECT_EQ(run.incoming.count(), 0);
  EXPECT_TRUE(run.overflow.is_open());
  EXPECT_EQ(run.overflow.count(), 1);
}

TEST_F(EntryPoints, FailedSaveIsReportedAndKeepsTheStores) {
  TempDir dir;
  OpenHandle(dir);
  RunState& run = driver::State().run;

  // A good first run leaves one entry in each file.
  ASSERT_EQ(DrvProcessStart(ShortString(dir.path()).data()), 1);
  run.incoming.Put(Entry(run.incoming, "1", "1").data());
  run.overflow.Put(Entry(run.overflow, "1", "1").data());
  DrvProcessEnd(ShortString(dir.path()).data());
  ASSERT_EQ(DrvLastError(), 0);
  std::string sv_before = testing::ReadFileBytes(dir.File("PROC.SV"));
  std::string of_before = testing::ReadFileBytes(dir.File("PROC.OF"));

  ASSERT_EQ(DrvProcessStart(ShortString(dir.path()).data()), 1);
  run.incoming.Put(Entry(run.incoming, "2", "2").data());
  run.overflow.Put(Entry(run.overflow, "2", "2").data());
  {
    // Inside this block the fake makes a write fail with ENOSPC.
    FakePlatform fake;
    fake.fail_write_at = 2;  // the first write of the PROC.SV save
    fake.fail_write_partial = 100;
    fake.fail_write_error = ENOSPC;
    DrvProcessEnd(ShortString(dir.path()).data());
    // The write error becomes the last error of the end call.
    EXPECT_EQ(DrvLastError(), ENOSPC);
  }
  // The previous files are whole, PROC.OF was not written, and both stores
  // are still open with their entries.
  EXPECT_EQ(testing::ReadFileBytes(dir.File("PROC.SV")), sv_before);
  EXPECT_EQ(testing::ReadFileBytes(dir.File("PROC.OF")), of_before);
  EXPECT_TRUE(run.incoming.is_open());
  EXPECT_EQ(run.incoming.count(), 2);
  EXPECT_TRUE(run.overflow.is_open());
  EXPECT_EQ(run.overflow.count(), 2);

  // The next call that ends normally clears the code; a retried end saves.
  DrvProcessEnd(ShortString(dir.path()).data());
  EXPECT_EQ(DrvLastError(), 0);
  EXPECT_NE(testing::ReadFileBytes(dir.File("PROC.SV")), sv_before);
}

// With both files present, a close that fails with EIO after reading PROC.SV makes start answer 0
// and report EIO.
TEST_F(EntryPoints, StartReportsAFailedCloseAsAbnormalEnd) {
  TempDir dir;
  OpenHandle(dir);
  ASSERT_EQ(DrvProcessStart(ShortString(dir.path()).data()), 1);
  DrvProcessEnd(ShortString(dir.path()).data());  // files now exist

  FakePlatform fake;
  fake.fail_close_at = 1;  // closing PROC.SV after reading it
  fake.fail_close_error = EIO;
  EXPECT_EQ(DrvProcessStart(ShortString(dir.path()).data()), 0);
  EXPECT_EQ(DrvLastError(), EIO);
}

// The line list as a host may hand it: no lines, a negative count, lines
// that come back as null. Each reads as empty lines; nothing crashes.
struct OddList {
  int32_t count;
  // Callbacks use VZ_CALL and receive the list's self pointer as their context.
  static int32_t VZ_CALL Count(void* self) {
    return static_cast<OddList*>(self)->count;
  }
  static const uint8_t* VZ_CALL Get(void*, int32_t) { return nullptr; }
};

TEST_F(EntryPoints, OddLineListsReadAsEmptyLines) {
  TempDir dir;
  int32_t h = OpenHandle(dir);
  // No lines, a negative count, one line and forty lines, all of them null.
  for (int32_t n : {0, -3, 1, 40}) {
    OddList odd{n};
    VzLineList list{&odd, &OddList::Count, &OddList::Get};
    std::vector<uint8_t> records(VZ_SLOT_SIZE * VZ_SLOT_COUNT, 0);
    host::PrepareWorkingRecord(records.data());
    uint8_t date[VZ_DATE_SIZE] = {};
    int32_t count = 0, reserved = 0, error = 0;
    int32_t result = DrvProcessLine(h, &list, 0, records.data(), date, &count,
                                    &reserved, &error);
    // Either answer is allowed, but a rejection must carry an error code and an acceptance none.
    EXPECT_TRUE(result == VZ_RESULT_ACCEPTED || result == VZ_RESULT_REJECTED);
    EXPECT_EQ(result == VZ_RESULT_REJECTED, error != 0) << n;
    // Reserved is set to -1 in every case.
    EXPECT_EQ(reserved, -1);
  }
}

}  // namespace
}  // namespace vorize
