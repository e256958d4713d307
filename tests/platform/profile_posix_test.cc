/*
 * Checks ReadProfileString and ReadProfileKeys against tables of expected answers: each case
 * writes its bytes to a file in a fresh temporary folder, or writes none, reads one key, and
 * compares both the value and the error code. One table gives what GetPrivateProfileStringA
 * answers on Windows for the same file. The other holds empty, unterminated, huge and binary
 * files. Further tests check how missing files and folders are told apart, that nothing is cached
 * between reads, and which keys a section lists.
 */
#include "platform/profile_posix.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/fake_platform.h"

namespace vorize {
namespace platform {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

// The UTF-8 byte-order mark.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kTwoKeys = "[s]\r\nk=v\r\n";

std::string Repeat(size_t n, char c) { return std::string(n, c); }

// Bytes that hold every value 0..255, line ends included, the same each run.
std::string Junk(size_t n) {
  std::string junk(n, '\0');
  // A fixed seed with the linear congruential step below gives the same bytes on every run. Bits
  // 16 to 23 of each state become one byte.
  uint32_t state = 12345;
  for (char& c : junk) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>((state >> 16) & 0xFFu);
  }
  return junk;
}

struct ReadCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file
  std::string section;
  std::string key;
  std::string default_value;
  std::string value;
  uint32_t last_error;
};

// What GetPrivateProfileStringA gives on Windows for the same file, with a
// buffer of 2048 characters.
const std::vector<ReadCase>& WindowsCases() {
  // The vector is allocated once and never freed, so no destructor runs at exit. In the tables,
  // code 2 comes with every default answer and code 234 with every value cut to 2047 characters.
  static const auto* const kCases = new std::vector<ReadCase>{
      {"no file", std::nullopt, "s", "k", "d", "d", 2},
      {"found", kTwoKeys, "s", "k", "d", "v", 0},
      {"missing key: default loses trailing blanks", kTwoKeys, "s", "x", "d  ",
       "d", 2},
      {"missing section: leading blanks of default stay", kTwoKeys, "t", "k",
       "  d", "  d", 2},
      {"names ignore letter case", "[Sec]\nKEY=v\n", "sEC", "key", "d", "v", 0},
      {"blanks and tabs around names and value",
       " \t[ \ts \t]\r\n \t k \t= \t v  x \t\r\n", "  s  ", " k ", "d", "v  x",
       0},
      {"a tab in the caller's key fails", kTwoKeys, "s", "\tk", "d", "d", 2},
      {"one outer pair of quotes goes", "[s]\r\nk= \" a b \" \r\n", "s", "k",
       "d", " a b ", 0},
      {"inner quotes of the other kind stay", "[s]\r\nk='\"x\"'\r\n", "s", "k",
       "d", "\"x\"", 0},
      {"unmatched quotes stay", "[s]\r\nk=\"x'\r\n", "s", "k", "d", "\"x'", 0},
      {"; and # inside a value", "[s]\r\nk=v ;c #d\r\n", "s", "k", "d",
       "v ;c #d", 0},
      {"comment line is skipped", "[s]\r\n;k=1\r\nk=2\r\n#h=3\r\n", "s", "k",
       "d", "2", 0},
      {"comment line cannot be read", "[s]\r\n;k=1\r\nk=2\r\n#h=3\r\n", "s",
       ";k", "d", "d", 2},
      {"# starts an ordinary key", "[s]\r\n;k=1\r\nk=2\r\n#h=3\r\n", "s", "#h",
       "d", "3", 0},
      {"split at the first =", "[s]\r\nk=a=b\r\n", "s", "k", "d", "a=b", 0},
      {"empty value is not the default", "[s]\r\nk=\r\n", "s", "k", "d", "", 0},
      {"first key of a name wins", "[s]\r\nk=1\r\nK=2\r\n[S]\r\nz=4\r\n", "s",
       "k", "d", "1", 0},
      {"second section of a name is not searched",
       "[s]\r\nk=1\r\nK=2\r\n[S]\r\nz=4\r\n", "s", "z", "d", "d", 2},
      {"lone CR ends a line", "[s]\rk=v\r", "s", "k", "d", "v", 0},
      {"byte-order mark hides the first section",
       kBom + "[s]\r\nk=v\r\n[t]\r\nk=w\r\n", "s", "k", "d", "d", 2},
      {"byte-order mark leaves later sections",
       kBom + "[s]\r\nk=v\r\n[t]\r\nk=w\r\n", "t", "k", "d", "w", 0},
      {"key before any section", "k=v\r\n[s]\r\n", "", "k", "d", "d", 2},
      {"[] is the empty section", "[]\r\nk=v\r\n", "", "k", "d", "v", 0},
      {"header without ]", "[s  \r\nk=v\r\n", "s", "k", "d", "v", 0},
      {"header ends at the first ]", "[a]b]\r\nk=v\r\n", "a", "k", "d", "v", 0},
      {"long value cut", "[s]\r\nk=" + Repeat(2100, 'x') + "\r\n", "s", "k",
       "d", Repeat(2047, 'x'), 234},
      {"line without =", "[s]\r\nk\r\n", "s", "k", "d", "d", 2},
  };
  return *kCases;
}

// Files that a careless reader trips over.
const std::vector<ReadCase>& BadInputCases() {
  // The Junk cases are 1 MiB (1 << 20 bytes) of binary data, before the wanted section or with no
  // section at all.
  static const auto* const kCases = new std::vector<ReadCase>{
      {"empty file", "", "s", "k", "d", "d", 2},
      {"no final line end", "[s]\r\nk=v", "s", "k", "d", "v", 0},
      {"no final line end after the header", "[s]", "s", "k", "d", "d", 2},
      {"2047 characters fit", "[s]\nk=" + Repeat(2047, 'x') + "\n", "s", "k",
       "d", Repeat(2047, 'x'), 0},
      {"2048 characters are cut", "[s]\nk=" + Repeat(2048, 'x'), "s", "k", "d",
       Repeat(2047, 'x'), 234},
      {"quotes go before the cut", "[s]\nk=\"" + Repeat(2047, 'x') + "\"  \n",
       "s", "k", "d", Repeat(2047, 'x'), 0},
      {"quoted value cut", "[s]\nk='" + Repeat(2048, 'x') + "'\n", "s", "k",
       "d", Repeat(2047, 'x'), 234},
      {"5,000-character value", "[s]\nk=" + Repeat(5000, '7') + "\n", "s", "k",
       "d", Repeat(2047, '7'), 234},
      {"100,000 blanks around a value",
       "[s]\nk=" + Repeat(100000, ' ') + "v" + Repeat(100000, '\t') + "\n", "s",
       "k", "d", "v", 0},
      {"100,000-character lines before the key",
       "[" + Repeat(100000, 's') + "]\nk=w\n[s]\n" + Repeat(100000, 'y') +
           "\n" + Repeat(100000, 'k') + "=z\nk=v\n",
       "s", "k", "d", "v", 0},
      {"100,000-character value", "[s]\nk=" + Repeat(100000, 'q'), "s", "k",
       "d", Repeat(2047, 'q'), 234},
      {"NUL ends the value", std::string("[s]\nk=a\0b\n", 10), "s", "k", "d",
       "a", 0},
      {"binary bytes, then the section",
       Junk(1 << 20) + "\n[wanted section]\nk=v\n", "wanted section", "k", "d",
       "v", 0},
      {"binary bytes only", Junk(1 << 20), "wanted section", "k", "d", "d", 2},
      {"binary value", "[s]\nk=\x01\xFF\x80\x7F\n", "s", "k", "d",
       "\x01\xFF\x80\x7F", 0},
      {"default keeps a trailing tab", kTwoKeys, "s", "x", "d\t ", "d\t", 2},
  };
  return *kCases;
}

void CheckCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so a file from one case never answers another. A case with no
    // content writes no file.
    TempDir dir;
    std::string file = dir.File("pbx.ini");
    if (c.content) WriteFileBytes(file, *c.content);
    ProfileRead read =
        ReadProfileString(file, c.section, c.key, c.default_value);
    EXPECT_EQ(c.value, read.value);
    EXPECT_EQ(c.last_error, read.last_error);
  }
}

TEST(ReadProfileString, AnswersAsWindows) { CheckCases(WindowsCases()); }

TEST(ReadProfileString, SurvivesBadFiles) { CheckCases(BadInputCases()); }

TEST(ReadProfileString, TellsMissingFolderFromMissingFile) {
  TempDir dir;
  WriteFileBytes(dir.File("plain"), kTwoKeys);
  // A folder named like a file is for the access-denied case.
  ASSERT_EQ(0, ::mkdir(dir.File("folder.ini").c_str(), 0755));
  struct Case {
    std::string file;
    uint32_t last_error;
  } cases[] = {
      {dir.File("missing.ini"), kWinErrorFileNotFound},
      {dir.File("no-folder/pbx.ini"), kWinErrorPathNotFound},
      {dir.File("plain/pbx.ini"), kWinErrorPathNotFound},  // a file as folder
      {dir.File("folder.ini"), kWinErrorAccessDenied},     // a folder as file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The default "d " comes back trimmed to "d" in every case, and no keys are listed.
    ProfileRead read = ReadProfileString(c.file, "s", "k", "d ");
    EXPECT_EQ("d", read.value);
    EXPECT_EQ(c.last_error, read.last_error);
    EXPECT_TRUE(ReadProfileKeys(c.file, "s").empty());
  }
}

TEST(ReadProfileString, ReadsTheFileAfreshEachTime) {
  TempDir dir;
  std::string file = dir.File("pbx.ini");
  // The second read must see the rewritten file, so no value may be cached between calls.
  WriteFileBytes(file, "[s]\nk=1\n");
  EXPECT_EQ("1", ReadProfileString(file, "s", "k", "d").value);
  WriteFileBytes(file, "[s]\nk=2\n");
  EXPECT_EQ("2", ReadProfileString(file, "s", "k", "d").value);
}

TEST(ReadProfileKeys, ListsTheFirstSectionsKeysOnce) {
  TempDir dir;
  std::string file = dir.File("pbx.ini");
  WriteFileBytes(file,
                 "x=0\n[t]\ny=1\n[ S ]\n;c=1\n a \t= 1\nB=2\nno equals\n"
                 "A=3\n" +
                     Repeat(3000, 'L') + "=4\n[u]\nz=5\n[s]\nd=6\n");
  // Only the first section whose trimmed name matches "s" without regard to case is listed; the
  // later [s] is not. Blanks around keys are trimmed, and comments and lines without '=' are
  // skipped. "A" is dropped as a repeat of "a", and the 3000-character key is cut to 2047.
  std::vector<std::string> keys = ReadProfileKeys(file, "s");
  EXPECT_EQ((std::vector<std::string>{"a", "B", Repeat(2047, 'L')}), keys);
  EXPECT_TRUE(ReadProfileKeys(file, "none").empty());
  EXPECT_TRUE(ReadProfileKeys(dir.File("missing.ini"), "s").empty());
}

}  // namespace
}  // namespace platform
}  // namespace vorize
