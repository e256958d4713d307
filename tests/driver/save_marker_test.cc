// PROC.SAVE: a save of the two stores that never finished is told at the
// next start, for both stores, with copies of both files.
#include "driver/save_marker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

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
using testing::ReadFileBytes;
using testing::TempDir;

std::vector<std::string> Files(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveMarker : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFileBytes(dir_.File("pbx.ini"), "[pbx]\nORG_POS=1\n");
    handle_ = DrvGetHandle();
    DrvInitDriver(handle_, ShortString(dir_.File("pbx.ini")).data(), 0);
    DrvSetEventSink(&Record, this);
  }
  void TearDown() override {
    DrvSetEventSink(nullptr, nullptr);
    DrvProcessClose(handle_);
    driver::State().run.incoming.Discard();
    driver::State().run.overflow.Discard();
  }

  static void VZ_CALL Record(void* self, const VzEvent* e) {
    if (e->kind != VZ_EVENT_DAMAGED) return;
    std::string kept(reinterpret_cast<const char*>(e->kept_as) + 1,
                     e->kept_as[0]);
    static_cast<SaveMarker*>(self)->damage.push_back(
        std::to_string(e->reason) + " " + std::to_string(e->store) + " " +
        std::filesystem::path(kept).filename().string());
  }

  void Start() {
    ASSERT_EQ(DrvProcessStart(ShortString(dir_.path()).data()), 1);
  }
  // Ends the run with one more entry in each store, so both files change.
  void PutAndEnd(const char* trunk, const char* run_dir = nullptr) {
    RunState& run = driver::State().run;
    for (PendingStore* store : {&run.incoming, &run.overflow}) {
      std::vector<uint8_t> e(store->entry_size(), 0);
      size_t rec = store->entry_size() == sv_entry::kSize ? sv_entry::kRecord
                                                          : of_entry::kRecord;
      SetText(e.data() + rec + record::kTrunk, record::kTrunkCap, trunk);
      store->Put(e.data());
    }
    DrvProcessEnd(
        ShortString(run_dir != nullptr ? run_dir : dir_.path()).data());
  }

  TempDir dir_;
  int32_t handle_ = 0;
  std::vector<std::string> damage;  // "reason store kept-copy"
};

// The marker stands at both renames, is gone after the end, and neither a
// normal nor a "dummy" end leaves anything but the two stores.
TEST_F(SaveMarker, StandsExactlyWhileTheStoresAreReplaced) {
  Start();
  std::vector<std::string> seen;
  {
    FakePlatform fake;
    fake.replace_hook = [&](const std::string& from, const std::string&) {
      seen.push_back(std::filesystem::path(from).filename().string() +
                     (FileExists(dir_.File("PROC.SAVE")) ? " marked" : ""));
    };
    PutAndEnd("1");
  }
  EXPECT_EQ((std::vector<std::string>{"PROC.SAVE.tmp", "PROC.SV.tmp marked",
                                      "PROC.OF.tmp marked"}),
            seen);
  EXPECT_EQ((std::vector<std::string>{"PROC.OF", "PROC.SV", "pbx.ini"}),
            Files(dir_));

  Start();
  {
    FakePlatform fake;
    fake.replace_hook = [&](const std::string&, const std::string&) {
      ADD_FAILURE() << "a dummy end replaced a file";
    };
    PutAndEnd("2", "dummy");
  }
  EXPECT_EQ((std::vector<std::string>{"PROC.OF", "PROC.SV", "pbx.ini"}),
            Files(dir_));
  EXPECT_TRUE(damage.empty());
}

// A save that stopped between the two renames (here: the second fails)
// leaves the marker; the next start reports both stores, keeps both
// files and uses them as they are; a finished end then clears it.
TEST_F(SaveMarker, InterruptedPairIsReportedAtTheNextStart) {
  Start();
  PutAndEnd("1");
  Start();
  {
    FakePlatform fake;
    fake.fail_replace_at = 3;  // marker, PROC.SV, then PROC.OF fails
    PutAndEnd("2");
    EXPECT_EQ(DrvLastError(), 28);
  }
  ASSERT_TRUE(FileExists(dir_.File("PROC.SAVE")));
  const std::string sv = ReadFileBytes(dir_.File("PROC.SV"));
  const std::string of = ReadFileBytes(dir_.File("PROC.OF"));
  driver::State().run.incoming.Discard();
  driver::State().run.overflow.Discard();

  Start();
  EXPECT_EQ(
      (std::vector<std::string>{"6 1 PROC.SV.damaged", "6 2 PROC.OF.damaged"}),
      damage);
  EXPECT_EQ(sv, ReadFileBytes(dir_.File("PROC.SV.damaged")));
  EXPECT_EQ(of, ReadFileBytes(dir_.File("PROC.OF.damaged")));
  EXPECT_EQ(driver::State().run.incoming.count(), 2);  // the new file
  EXPECT_EQ(driver::State().run.overflow.count(), 1);  // the old one

  PutAndEnd("3");
  EXPECT_EQ(DrvLastError(), 0);
  EXPECT_FALSE(FileExists(dir_.File("PROC.SAVE")));
  damage.clear();
  Start();
  EXPECT_TRUE(damage.empty());
}

// When the first store cannot be saved nothing was replaced: no marker.
TEST_F(SaveMarker, FailedFirstSaveLeavesNoMarker) {
  Start();
  {
    FakePlatform fake;
    fake.fail_replace_at = 2;  // PROC.SV
    PutAndEnd("1");
    EXPECT_EQ(DrvLastError(), 28);
  }
  EXPECT_FALSE(FileExists(dir_.File("PROC.SAVE")));
  Start();
  EXPECT_TRUE(damage.empty());
}

}  // namespace
}  // namespace vorize
