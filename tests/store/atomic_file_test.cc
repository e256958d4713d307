#include "store/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "store_fixtures.h"
#include "testing/fake_platform.h"
#include "util/io_error.h"

namespace vorize {
namespace testing {
namespace {

using platform::OpenStatus;

class AtomicFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& text, TargetLock lock = TargetLock::kNone) {
    WriteFileAtomically(path_, AsBytes(text.data()), text.size(), lock);
  }

  FakePlatform fake_;
  TempDir dir_;
  std::string path_ = dir_.File("target");
};

TEST_F(AtomicFileTest, CreatesAndReplacesWholeFile) {
  Write("a longer first version");
  EXPECT_EQ("a longer first version", ReadFileBytes(path_));
  Write("short");
  EXPECT_EQ("short", ReadFileBytes(path_));
  Write("");
  EXPECT_EQ("", ReadFileBytes(path_));
  EXPECT_TRUE(FileExists(path_));
  EXPECT_EQ(std::vector<std::string>{"target"}, ListDir(dir_.path()));
}

// The temporary file sits beside the target under a name of its own.
TEST_F(AtomicFileTest, TemporaryNameBesideTarget) {
  std::vector<std::string> created;
  fake_.open_hook = [&](const std::string& what, const std::string& path,
                        int*) {
    if (what == "create-new") created.push_back(path);
    return OpenStatus::kOk;
  };
  Write("1");
  Write("2");
  ASSERT_EQ(2u, created.size());
  EXPECT_NE(created[0], created[1]);
  std::string prefix =
      path_ + ".tmp." + std::to_string(fake_.ProcessId()) + ".";
  EXPECT_EQ(prefix, created[0].substr(0, prefix.size()));
}

TEST_F(AtomicFileTest, TakenTemporaryNameIsSkipped) {
  int refused = 0;
  fake_.open_hook = [&](const std::string& what, const std::string&,
                        int* error) {
    if (what == "create-new" && refused < 2) {
      ++refused;
      *error = EEXIST;
      return OpenStatus::kOtherError;
    }
    return OpenStatus::kOk;
  };
  Write("content");
  EXPECT_EQ("content", ReadFileBytes(path_));
  EXPECT_EQ(1, fake_.replace_calls);
}

// Where no temporary file can be made, the plain save still works.
TEST_F(AtomicFileTest, NoTemporaryFileFallsBackToInPlace) {
  WriteFileBytes(path_, "old contents, longer");
  fake_.open_hook = [&](const std::string& what, const std::string&,
                        int* error) {
    if (what != "create-new") return OpenStatus::kOk;
    *error = EACCES;
    return OpenStatus::kAccessDenied;
  };
  Write("new");
  EXPECT_EQ("new", ReadFileBytes(path_));
  EXPECT_EQ(0, fake_.replace_calls);
}

TEST_F(AtomicFileTest, InPlaceFailureIsReported) {
  WriteFileBytes(path_, "old");
  fake_.replace_in_use = 1000;
  fake_.open_hook = [&](const std::string& what, const std::string&,
                        int* error) {
    if (what != "create") return OpenStatus::kOk;
    *error = EACCES;
    return OpenStatus::kAccessDenied;
  };
  try {
    Write("new");
    FAIL() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(EACCES, e.code());
  }
  EXPECT_EQ("old", ReadFileBytes(path_));
  EXPECT_EQ(std::vector<std::string>{"target"}, ListDir(dir_.path()));
}

// With the lock, the target is locked before anything is written.
TEST_F(AtomicFileTest, LockIsTakenFirst) {
  std::vector<std::string> order;
  fake_.open_hook = [&](const std::string& what, const std::string&, int*) {
    order.push_back(what);
    return OpenStatus::kOk;
  };
  Write("locked", TargetLock::kExclusive);
  EXPECT_EQ("locked", ReadFileBytes(path_));
  EXPECT_EQ((std::vector<std::string>{"lock", "create-new"}), order);
}

TEST_F(AtomicFileTest, LockRefusals) {
  struct Case {
    const char* name;
    OpenStatus status;
    int failures;
    bool want_written;
    int want_opens_of_lock;
    size_t want_sleeps;
  } cases[] = {
      {"held by a reader for a moment", OpenStatus::kLockViolation, 3, true, 4,
       3},
      {"held for good", OpenStatus::kSharingViolation, 1000, false,
       atomic_file::kLockAttempts, atomic_file::kLockAttempts},
      {"other error", OpenStatus::kOtherError, 1000, false, 1, 0},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path_, "old");
    int refused = 0;
    int lock_opens = 0;
    fake_.open_hook = [&](const std::string& what, const std::string&,
                          int* error) {
      if (what != "lock") return OpenStatus::kOk;
      ++lock_opens;
      if (refused == c.failures) return OpenStatus::kOk;
      ++refused;
      *error = 33;
      return c.status;
    };
    fake_.sleeps.clear();
    try {
      Write("new", TargetLock::kExclusive);
      EXPECT_TRUE(c.want_written) << c.name;
    } catch (const IoError& e) {
      EXPECT_FALSE(c.want_written) << c.name;
      EXPECT_EQ(33, e.code()) << c.name;
    }
    EXPECT_EQ(c.want_written ? "new" : "old", ReadFileBytes(path_)) << c.name;
    EXPECT_EQ(c.want_opens_of_lock, lock_opens) << c.name;
    EXPECT_EQ(c.want_sleeps, fake_.sleeps.size()) << c.name;
    EXPECT_EQ(std::vector<std::string>{"target"}, ListDir(dir_.path()))
        << c.name;
  }
}

}  // namespace
}  // namespace testing
}  // namespace vorize
