/*
 * Exercises WriteFileAtomically against a FakePlatform in a temporary directory. The fake's
 * open_hook sees each open as a kind and a path and may refuse it with a status and error code,
 * while its running counters (writes, syncs, closes, replace_calls) and the matching fail_*_at
 * fields let a test fail one chosen call. The tests check that a save goes through one fixed
 * temporary name and a replace, that a failing step leaves the old target and no temporary file,
 * and that the optional lock is taken first and retried with sleeps.
 */
#include "store/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    WriteFileAtomically(fake_, path_, AsBytes(text.data()), text.size(), lock);
  }

  FakePlatform fake_;
  TempDir dir_;
  // dir_ is declared before path_, so the directory exists when this initializer runs; swapping
  // the two members would call File on an unconstructed TempDir.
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
  // Only the target is left after each save, including the empty one: no temporary file survives.
  EXPECT_EQ(std::vector<std::string>{"target"}, ListDir(dir_.path()));
}

// One fixed temporary name beside the target, created or truncated; the
// target itself is never opened for writing.
TEST_F(AtomicFileTest, WritesThroughOneFixedTemporaryName) {
  std::vector<std::string> opens;
  // Accepts every open and records its kind and path, so an open of the target itself would show
  // up in the list.
  fake_.open_hook = [&](const std::string& what, const std::string& path,
                        int*) {
    opens.push_back(what + " " + path);
    return OpenStatus::kOk;
  };
  Write("1");
  Write("2");
  const std::string create_temp = "create " + path_ + ".tmp";
  // Both saves create the same name, the target plus ".tmp", and nothing else is opened.
  EXPECT_EQ((std::vector<std::string>{create_temp, create_temp}), opens);
  EXPECT_EQ(path_ + ".tmp", TemporaryNameFor(path_));
  // One flush and one replace per save.
  EXPECT_EQ(2, fake_.syncs);
  EXPECT_EQ(2, fake_.replace_calls);
  EXPECT_EQ("2", ReadFileBytes(path_));
}

// Temporary files left by killed processes: the fixed name is overwritten
// and then gone, names of another scheme stay untouched, and the target is
// still replaced whole, never written in place.
TEST_F(AtomicFileTest, LeftoverTemporaryFilesNeverLeadToAnInPlaceWrite) {
  WriteFileBytes(path_, "old contents");
  // A leftover under the fixed name, as a save killed before its replace would leave it.
  WriteFileBytes(path_ + ".tmp", std::string(5000, 'x'));  // a killed save
  std::vector<std::string> leftovers;
  for (int i = 1; i <= 8; ++i) {
    // Names of another scheme built from the fake's process id; the writer must neither reuse nor
    // remove them.
    leftovers.push_back("target.tmp." + std::to_string(fake_.ProcessId()) +
                        "." + std::to_string(i));
    WriteFileBytes(dir_.File(leftovers.back()), "stale");
  }
  std::vector<std::string> written;
  fake_.open_hook = [&](const std::string& what, const std::string& path,
                        int*) {
    if (what == "create") written.push_back(path);
    return OpenStatus::kOk;
  };
  Write("new");
  EXPECT_EQ(std::vector<std::string>{path_ + ".tmp"}, written);
  EXPECT_EQ("new", ReadFileBytes(path_));
  std::vector<std::string> want = leftovers;
  want.push_back("target");
  std::sort(want.begin(), want.end());
  // want is sorted to match ListDir's order: the eight stale files and the target, with no ".tmp".
  EXPECT_EQ(want, ListDir(dir_.path()));
}

// A save that fails at any step leaves the target as it was, reports the
// system's code and removes its temporary file; none of them falls back to
// writing the target in place.
TEST_F(AtomicFileTest, FailedStepKeepsTargetAndNeverWritesInPlace) {
  // Each *_at field picks the nth following call of that step to fail, 0 meaning none; want_code
  // is the code the IoError must carry.
  struct Case {
    const char* name;
    bool temp_refused;
    int write_at, sync_at, close_at, replace_at;
    int want_code;
  } cases[] = {
      {"temporary file cannot be created", true, 0, 0, 0, 0, EACCES},
      {"write fails", false, 1, 0, 0, 0, 28},
      {"flush fails", false, 0, 1, 0, 0, 5},
      {"close fails", false, 0, 0, 1, 0, 5},
      {"rename fails", false, 0, 0, 0, 1, 28},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path_, "old");
    std::vector<std::string> written;
    fake_.open_hook = [&](const std::string& what, const std::string& path,
                          int* error) {
      if (what != "create") return OpenStatus::kOk;
      written.push_back(path);
      if (!c.temp_refused) return OpenStatus::kOk;
      *error = EACCES;
      return OpenStatus::kAccessDenied;
    };
    // Turns a relative position into the fake's absolute call number, because its counters keep
    // running across cases: with 3 writes done, write_at 1 gives fail_write_at 4, the very next
    // write; 0 stays 0 and fails nothing.
    auto at = [](int base, int n) { return n == 0 ? 0 : base + n; };
    fake_.fail_write_at = at(fake_.writes, c.write_at);
    fake_.fail_sync_at = at(fake_.syncs, c.sync_at);
    fake_.fail_close_at = at(fake_.closes, c.close_at);
    fake_.fail_replace_at = at(fake_.replace_calls, c.replace_at);
    try {
      Write("new");
      ADD_FAILURE() << c.name << ": no IoError";
    } catch (const IoError& e) {
      EXPECT_EQ(c.want_code, e.code()) << c.name;
    }
    // Exactly one create, of the temporary name, even in the case where that create was refused.
    EXPECT_EQ(std::vector<std::string>{path_ + ".tmp"}, written) << c.name;
    EXPECT_EQ("old", ReadFileBytes(path_)) << c.name;
    EXPECT_EQ(std::vector<std::string>{"target"}, ListDir(dir_.path()))
        << c.name;
  }
}

TEST_F(AtomicFileTest, InPlaceFailureIsReported) {
  WriteFileBytes(path_, "old");
  // With replace_in_use set and the temporary file refused, the create's EACCES is what is thrown
  // and the target keeps its contents.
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
  // The lock open comes before the create of the temporary file.
  EXPECT_EQ((std::vector<std::string>{"lock", "create"}), order);
}

TEST_F(AtomicFileTest, LockRefusals) {
  // failures is how many lock opens are refused before one succeeds; every refusal is followed by
  // a sleep, so "held for good" makes kLockAttempts opens and kLockAttempts sleeps, while
  // kOtherError stops after one open without sleeping.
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
      // After the chosen number of refusals the lock opens: 3 refusals give a fourth, successful
      // open.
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
      // The thrown code is the one the refused open reported.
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
