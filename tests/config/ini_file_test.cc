/*
 * Tests TKestIniFile over a FakePlatform whose profile reader and writer are swapped for lambdas,
 * counting the reads, writes, flushes and 100 ms sleeps each call makes. ScriptedReader plays back
 * a fixed list of ProfileRead answers and records the default passed on each attempt, and FailThen
 * builds such lists as a run of text-less sharing-violation failures followed by one final answer.
 * The cases cover when ReadString retries, the cutting of every text to 2047 characters, the
 * single flush at destruction, integer and yes/no parsing on top of ReadString, and the limit on
 * write retries.
 */
#include "config/ini_file.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/fake_platform.h"

namespace vorize {
namespace {

using platform::ProfileRead;
using testing::FakePlatform;
using testing::TempDir;

// Error codes carried in the second field of ProfileRead; in these tests a code of 0 means the
// read succeeded.
constexpr uint32_t kNotFound = 2;
constexpr uint32_t kSharingViolation = 32;

// A reader that answers from a script of attempts, then repeats the last.
struct ScriptedReader {
  std::vector<ProfileRead> attempts;
  std::vector<std::string> defaults_seen;

  // The lambda captures this, so the reader must outlive every call through profile_reader; each
  // test keeps both in the same scope.
  void Install(FakePlatform* fake) {
    fake->profile_reader = [this](const std::string&, const std::string&,
                                  const std::string&, const std::string& def) {
      defaults_seen.push_back(def);
      // Index of the current attempt. Once the script is used up the last answer repeats, so with
      // three answers the fifth call returns attempts[2]; attempts must not be empty.
      size_t i = defaults_seen.size() - 1;
      return attempts[i < attempts.size() ? i : attempts.size() - 1];
    };
  }
};

// `failures` failed attempts without text, then `last`.
std::vector<ProfileRead> FailThen(int failures, ProfileRead last) {
  // `failures` copies of an empty text with kSharingViolation, so a script of FailThen(3, x) has
  // four answers.
  std::vector<ProfileRead> attempts(failures,
                                    ProfileRead{"", kSharingViolation});
  attempts.push_back(last);
  return attempts;
}

// A retry happens only when an attempt fails, returns no text and the default is non-empty; a
// failure that still returns text is taken at once, and an empty default stops retrying after one
// read.
TEST(TKestIniFileReadString, RetriesOnlyAFailureWithoutTextAndWithDefault) {
  struct Case {
    const char* name;
    std::vector<ProfileRead> attempts;
    std::string default_value;
    std::string expected;
    int reads;
    // Each wait is one 100 ms sleep recorded by the fake.
    int waits;  // of 100 ms each
  } cases[] = {
      {"success", {{"v", 0}}, "d", "v", 1, 0},
      {"empty value with success", {{"", 0}}, "d", "", 1, 0},
      {"failure with text", {{"x", kNotFound}}, "d", "x", 1, 0},
      {"failure, empty default", {{"", kSharingViolation}}, "", "", 1, 0},
      {"failure, then success", FailThen(3, {"v", 0}), "d", "v", 4, 3},
      {"failure, then text with failure", FailThen(1, {"w", 32}), "d", "w", 2,
       1},
      {"empty success on the 20th attempt", FailThen(19, {"", 0}), "d", "", 20,
       19},
      {"every attempt fails: the default", FailThen(25, {"v", 0}), "d", "d", 20,
       20},
  };
  // A fresh fake per case, so the read and sleep counters start at zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    ScriptedReader reader{c.attempts, {}};
    reader.Install(&fake);
    TKestIniFile ini(fake, "pbx.ini");
    EXPECT_EQ(c.expected, ini.ReadString("pbx", "K", c.default_value));
    EXPECT_EQ(c.reads, fake.profile_reads);
    // A sleep comes before each retry, so waits are reads minus one, except when every attempt
    // fails: 20 reads and 20 sleeps, and the default is returned.
    EXPECT_EQ(std::vector<uint32_t>(c.waits, 100u), fake.sleeps);
    // Every attempt passes the caller's default through unchanged.
    EXPECT_EQ(std::vector<std::string>(c.reads, c.default_value),
              reader.defaults_seen);
  }
}

// No reader is scripted here; a path to a file that does not exist gives the default after one
// read and no sleep.
TEST(TKestIniFileReadString, MissingFileGivesDefaultAfterOneAttempt) {
  FakePlatform fake;
  TempDir dir;
  TKestIniFile ini(fake, dir.File("missing.ini"));
  EXPECT_EQ("d", ini.ReadString("pbx", "K", "d"));
  EXPECT_EQ(1, fake.profile_reads);
  EXPECT_TRUE(fake.sleeps.empty());
}

// Every text handed in is cut to 2047 characters before it reaches the reader, and the reader's
// answer is cut the same way: 5000 'a's arrive as 2047, 3000 'v's come back as 2047.
TEST(TKestIniFileReadString, CutsTextsToTheirAreas) {
  FakePlatform fake;
  std::vector<std::string> seen;
  fake.profile_reader = [&](const std::string& file, const std::string& section,
                            const std::string& key, const std::string& def) {
    seen = {file, section, key, def};
    return ProfileRead{std::string(3000, 'v'), 0};
  };
  const std::string long_text(5000, 'a');
  TKestIniFile ini(fake, long_text);
  EXPECT_EQ(std::string(2047, 'v'),
            ini.ReadString(long_text, long_text, long_text));
  // The file name, section, key and default are all cut, the default here being the long key
  // reused.
  EXPECT_EQ(std::vector<std::string>(4, std::string(2047, 'a')), seen);

  // The areas are zero-terminated: a NUL ends a text.
  EXPECT_EQ(std::string(2047, 'v'),
            ini.ReadString(std::string("pbx\0x", 5), "K", ""));
  // The five-character section "pbx\0x" reaches the reader as "pbx".
  EXPECT_EQ("pbx", seen[1]);
}

// Reads alone never flush; the one flush comes when the object is destroyed, however many reads it
// made.
TEST(TKestIniFile, FlushesTheFileWhenDestroyed) {
  FakePlatform fake;
  fake.profile_reader = [](const std::string&, const std::string&,
                           const std::string&, const std::string&) {
    return ProfileRead{"v", 0};
  };
  {
    TKestIniFile ini(fake, "pbx.ini");
    ini.ReadString("pbx", "A", "");
    ini.ReadString("pbx", "B", "");
    EXPECT_EQ(0, fake.profile_flushes);
  }
  EXPECT_EQ(1, fake.profile_flushes);
}

// Hex is marked by 0x, 0X, $ or a bare x; any trailing character, an empty text, a bare prefix, a
// decimal above INT32_MAX or a sign after a hex prefix gives the default, while 0xFFFFFFFF wraps
// to -1.
TEST(TKestIniFileReadInteger, ReadsDecimalAndHexadecimal) {
  struct Case {
    std::string text;
    int32_t expected;  // the default is -7
  } cases[] = {
      {"12", 12},
      {"0x0C", 12},
      {"0X0c", 12},
      {"$0C", 12},
      {"x0C", 12},
      {"-5", -5},
      {"2147483647", 2147483647},
      {"12;", -7},
      {"12abc", -7},
      {"", -7},
      {"0x", -7},
      {"0", 0},
      {"2147483648", -7},
      {"0xFFFFFFFF", -1},
      {"0x-1", -7},
      {"8;2", -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakePlatform fake;
    std::string def_seen = "unset";
    fake.profile_reader = [&](const std::string&, const std::string&,
                              const std::string&, const std::string& def) {
      def_seen = def;
      return ProfileRead{c.text, 0};
    };
    TKestIniFile ini(fake, "pbx.ini");
    EXPECT_EQ(c.expected, ini.ReadInteger("pbx", "K", -7));
    // The read uses an empty default, so an absent key comes back empty, does not retry, fails to
    // parse and yields -7.
    EXPECT_EQ("", def_seen);  // read with an empty default
  }
}

// The default is passed as the text "Y" or "N", and only a single letter of the other kind, in
// either case, overturns it; "no", "yes" and " Y" leave the default.
TEST(TKestIniFileReadYesNo, OnlyTheOtherLetterOverturnsTheDefault) {
  struct Case {
    bool default_value;
    std::string text;
    bool expected;
  } cases[] = {
      {true, "n", false},    {true, "N", false}, {true, "no", true},
      {true, "NO", true},    {true, "", true},   {true, "Y", true},
      {true, "x", true},     {false, "y", true}, {false, "Y", true},
      {false, "yes", false}, {false, "", false}, {false, "N", false},
      {false, " Y", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.default_value ? "default Y, " : "default N, ") +
                 "'" + c.text + "'");
    FakePlatform fake;
    std::string def_seen;
    fake.profile_reader = [&](const std::string&, const std::string&,
                              const std::string&, const std::string& def) {
      def_seen = def;
      return ProfileRead{c.text, 0};
    };
    TKestIniFile ini(fake, "pbx.ini");
    EXPECT_EQ(c.expected, ini.ReadYesNo("pbx", "K", c.default_value));
    // The text default is exactly "Y" for true and "N" for false.
    EXPECT_EQ(c.default_value ? "Y" : "N", def_seen);
  }
}

// A real file whose section holds only another key; both defaults come back and no sleep occurs,
// so the absent key never counted as a failure to retry.
TEST(TKestIniFileReadYesNo, AbsentKeyInARealFileGivesTheDefault) {
  FakePlatform fake;
  TempDir dir;
  testing::WriteFileBytes(dir.File("pbx.ini"), "[pbx]\nOTHER=Y\n");
  TKestIniFile ini(fake, dir.File("pbx.ini"));
  EXPECT_TRUE(ini.ReadYesNo("pbx", "K", true));
  EXPECT_FALSE(ini.ReadYesNo("pbx", "K", false));
  EXPECT_TRUE(fake.sleeps.empty());
}

// A write is tried up to 21 times, with a 100 ms sleep between attempts and none after the last.
TEST(TKestIniFileWriteString, TriesAtMost21Times) {
  struct Case {
    int failures;  // before a success; 100 = never succeeds
    int writes;
  } cases[] = {{0, 1}, {1, 2}, {20, 21}, {100, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    FakePlatform fake;
    int calls = 0;
    // The writer reports failure by returning false and setting *error; calls counts attempts
    // across one WriteString.
    fake.profile_writer = [&](int* error) {
      if (calls++ < c.failures) {
        *error = 32;
        return false;
      }
      return true;
    };
    TKestIniFile ini(fake, "pbx.ini");
    ini.WriteString("pbx", "K", "V");
    EXPECT_EQ(c.writes, fake.profile_writes);
    // Sleeps are writes minus one: a writer that never succeeds gives 21 writes and 20 sleeps.
    EXPECT_EQ(std::vector<uint32_t>(c.writes - 1, 100u), fake.sleeps);
  }
}

}  // namespace
}  // namespace vorize
