// The Windows platform on the system's own functions: the share modes that
// keep the conversion table's readers and writers apart, the replace that
// reports a target in use, and the profile reads with their last error.

#include <string>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "testing/fake_platform.h"

namespace vorize {
namespace testing {
namespace {

using platform::OpenStatus;

platform::Platform& Os() { return platform::Native(); }

TEST(WindowsPlatformFiles, ShareModes) {
  TempDir dir;
  const std::string table = dir.File("TRUVCNVT.INT");
  WriteFileBytes(table, "abc");

  {  // Readers share with readers.
    platform::OpenResult a = Os().OpenReadDenyWrite(table);
    platform::OpenResult b = Os().OpenReadDenyWrite(table);
    EXPECT_EQ(OpenStatus::kOk, a.status);
    EXPECT_EQ(OpenStatus::kOk, b.status);
    // A reader keeps a locker out, with a code the retry rule knows.
    platform::OpenResult lock = Os().LockForReplace(table);
    EXPECT_EQ(OpenStatus::kSharingViolation, lock.status);
    EXPECT_EQ(32, lock.error);
  }
  {  // A locker keeps readers and other lockers out, and may write in place.
    platform::OpenResult lock = Os().LockForReplace(table);
    ASSERT_EQ(OpenStatus::kOk, lock.status);
    platform::OpenResult reader = Os().OpenReadDenyWrite(table);
    EXPECT_EQ(OpenStatus::kSharingViolation, reader.status);
    platform::OpenResult second = Os().LockForReplace(table);
    EXPECT_NE(OpenStatus::kOk, second.status);
    EXPECT_TRUE(second.status == OpenStatus::kLockViolation ||
                second.status == OpenStatus::kSharingViolation);

    platform::OpenResult out = Os().CreateOrTruncate(table);
    ASSERT_EQ(OpenStatus::kOk, out.status);
    const uint8_t data[] = {'n', 'e', 'w', '!'};
    EXPECT_EQ(0, out.file->Write(data, sizeof data));
    EXPECT_EQ(0, out.file->Sync());
    EXPECT_EQ(0, out.file->Close());
  }
  EXPECT_EQ("new!", ReadFileBytes(table));
  // Once released, the lock is gone.
  EXPECT_EQ(OpenStatus::kOk, Os().LockForReplace(table).status);
}

TEST(WindowsPlatformFiles, StoreFilesAreSharedForReadAndWrite) {
  TempDir dir;
  const std::string store = dir.File("PROC.SV");
  EXPECT_EQ(OpenStatus::kNotFound, Os().OpenSharedReadWrite(store).status);
  EXPECT_EQ(OpenStatus::kNotFound,
            Os().OpenSharedReadWrite(dir.File("no/PROC.SV")).status);
  WriteFileBytes(store, "0123456789");
  platform::OpenResult a = Os().OpenSharedReadWrite(store);
  platform::OpenResult b = Os().OpenSharedReadWrite(store);
  ASSERT_EQ(OpenStatus::kOk, a.status);
  ASSERT_EQ(OpenStatus::kOk, b.status);
  uint8_t buffer[16];
  size_t got = 0;
  EXPECT_EQ(0, a.file->Read(buffer, sizeof buffer, &got));
  EXPECT_EQ(10u, got);
  EXPECT_EQ(0, a.file->Close());
  EXPECT_EQ(0, a.file->Close());  // idempotent
}

TEST(WindowsPlatformFiles, CreateNewAndReplace) {
  TempDir dir;
  const std::string temp = dir.File("t.tmp");
  const std::string target = dir.File("target");
  {
    platform::OpenResult out = Os().CreateNew(temp);
    ASSERT_EQ(OpenStatus::kOk, out.status);
    const uint8_t data[] = {'x'};
    EXPECT_EQ(0, out.file->Write(data, 1));
  }
  EXPECT_NE(OpenStatus::kOk, Os().CreateNew(temp).status);  // exists

  WriteFileBytes(target, "old");
  bool in_use = true;
  {  // A reader of the target makes the replace report it in use.
    platform::OpenResult reader = Os().OpenReadDenyWrite(target);
    ASSERT_EQ(OpenStatus::kOk, reader.status);
    EXPECT_NE(0, Os().ReplaceFile(temp, target, &in_use));
    EXPECT_TRUE(in_use);
  }
  EXPECT_EQ(0, Os().ReplaceFile(temp, target, &in_use));
  EXPECT_FALSE(in_use);
  EXPECT_EQ("x", ReadFileBytes(target));
  EXPECT_FALSE(FileExists(temp));

  EXPECT_EQ(0, Os().RemoveFile(target));
  EXPECT_EQ(2, Os().RemoveFile(target));  // ERROR_FILE_NOT_FOUND
}

TEST(WindowsPlatformProfile, ReadsWithLastError) {
  TempDir dir;
  const std::string ini = dir.File("pbx.ini");
  WriteFileBytes(ini, "[pbx]\r\nTG_POS= 12;3 \r\nEMPTY=\r\nB=2\r\nA=1\r\n");

  struct Case {
    const char* file;
    const char* key;
    const char* default_value;
    const char* want;
    uint32_t want_error;
  } cases[] = {
      {"pbx.ini", "TG_POS", "d", "12;3", 0},
      {"pbx.ini", "tg_pos", "d", "12;3", 0},
      {"pbx.ini", "EMPTY", "d", "", 0},
      {"missing.ini", "TG_POS", "d  ", "d", 2},
  };
  for (const Case& c : cases) {
    platform::ProfileRead read =
        Os().GetProfileString(dir.File(c.file), "pbx", c.key, c.default_value);
    EXPECT_EQ(c.want, read.value) << c.file << " " << c.key;
    EXPECT_EQ(c.want_error, read.last_error) << c.file << " " << c.key;
  }
  EXPECT_EQ((std::vector<std::string>{"TG_POS", "EMPTY", "B", "A"}),
            Os().GetProfileKeys(ini, "pbx"));
  EXPECT_TRUE(Os().GetProfileKeys(ini, "none").empty());
  Os().FlushProfile(ini);
}

TEST(WindowsPlatformProfile, ValuesAreCutAtTheBuffer) {
  TempDir dir;
  const std::string ini = dir.File("long.ini");
  WriteFileBytes(ini, "[s]\r\nk=" + std::string(2100, 'x') + "\r\n");
  EXPECT_EQ(std::string(2047, 'x'),
            Os().GetProfileString(ini, "s", "k", "d").value);
}

TEST(WindowsPlatformProfile, OverlongFileNameIsRefusedSafely) {
  const std::string name(5000, 'a');
  platform::ProfileRead read = Os().GetProfileString(name, "s", "k", "d  ");
  EXPECT_EQ("d", read.value);
  EXPECT_NE(0u, read.last_error);
  Os().FlushProfile(name);
  EXPECT_TRUE(Os().GetProfileKeys(name, "s").empty());
  int error = 0;
  EXPECT_FALSE(Os().WriteProfileString(name, "s", "k", "v", &error));
  EXPECT_NE(0, error);
}

TEST(WindowsPlatformTime, TodayIsACalendarDate) {
  platform::CivilDate today = Os().LocalToday();
  EXPECT_GE(today.year, 2000);
  EXPECT_GE(today.month, 1);
  EXPECT_LE(today.month, 12);
  EXPECT_GE(today.day, 1);
  EXPECT_LE(today.day, 31);
  EXPECT_NE(0u, Os().ProcessId());
}

}  // namespace
}  // namespace testing
}  // namespace vorize
