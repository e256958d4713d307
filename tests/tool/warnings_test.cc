// Layout warnings: each trap that loses or misreads calls, shown by a small
// layout (and a sample where the warning draws on one).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Dates and times in columns 1-17, the extension from column 20, the
// number from column 25; both status keys point at a blank column.
constexpr char kBase[] =
    "[pbx]\n"
    "MONTH_POS=1\nDAY_POS=4\n"
    "TIMEHH_POS=7\nTIMEMM_POS=10\n"
    "LENHH_POS=13\nLENMM_POS=16\n"
    "ORG_POS=20\nORG_LEN=4\n"
    "TER_POS=25\nTER_LEN=12\n"
    "OUT_STATUS_POS=19\n";

// Returns a copy of text with the first occurrence of from swapped for to; kBase itself stays
// untouched. The caller must pass a from that text contains, since find would give npos and
// std::string::replace then throws std::out_of_range.
std::string Replace(std::string text, const std::string& from,
                    const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// One row of the table: the INI text for layout.ini, an optional sample added to the check
// command, and the warning text that must directly follow "warning: " at the start of a line.
struct WarningCase {
  const char* name;
  std::string ini;      // section pbx and more
  std::string sample;   // empty: none
  const char* warning;  // expected in check's list, after "warning: "
};

class WarningsTest : public ToolTest {};

// Every row must still leave check with status 0, so these warnings are never errors; each row
// also needs a fix hint and must lose the no-warnings line.
TEST_F(WarningsTest, EachTrapIsNamedWithWhatTheDriverDoesAndTheFix) {
  const WarningCase cases[] = {
      {"status unset, incoming calls", std::string(kBase) + "IN_CALLS=Y\n", "",
       "STATUS_POS: unset: the driver reads the stage of an incoming call "
       "from column 1 of line 1"},
      {"status unset, the sample's column 1 holds a stage digit",
       std::string(kBase) + "IN_CALLS=Y\n",
       "12/30 07:49 00:33  201  0301234567\n"
       "12/30 08:14 00:33  202  0800123456\n",
       "STATUS_POS: unset: column 1 of line 1 holds a stage digit \"1\"-\"7\" "
       "on 2 of the sample's 2 raw records"},
      {"out-status unset",
       "[pbx]\nMONTH_POS=1\nDAY_POS=4\nORG_POS=20\nORG_LEN=4\n", "",
       "OUT_STATUS_POS: unset: the driver reads the out-status of an outgoing "
       "call from column 1 of line 1"},
      {"no date columns", "[pbx]\nOUT_STATUS_POS=19\nORG_POS=20\nORG_LEN=4\n",
       "",
       "MONTH_POS: MONTH_POS and DAY_POS unset: the driver still reads the "
       "date from columns 1-2"},
      {"AM/PM with end times",
       "[pbx]\nMONTH_POS=1\nDAY_POS=4\nOUT_STATUS_POS=19\nENDHH_POS=7\n"
       "ENDMM_POS=10\nLENHH_POS=13\nAMPM_POS=22\n",
       "", "AMPM_POS: the driver reads AM/PM only with start times"},
      {"inline comment",
       std::string(kBase) + "TRUNK_POS=40;1 ; trunk\nTRUNK_LEN=3\n", "",
       "TRUNK_POS: TRUNK_POS=40;1 ; trunk: a \";\" starts no comment, the "
       "whole text is the value; the driver reads column 40, line 1"},
      {"inline comment after a length",
       std::string(kBase) + "TRUNK_POS=40\nTRUNK_LEN=3 ; digits\n", "",
       "TRUNK_LEN: TRUNK_LEN=3 ; digits: a \";\" starts no comment, the whole "
       "text is the value; the driver reads length 0"},
      {"line beyond six", std::string(kBase) + "TRUNK_POS=40;7\nTRUNK_LEN=3\n",
       "",
       "TRUNK_POS: TRUNK_POS=40;7: a raw record has at most 6 lines; the "
       "driver reads line 1"},
      {"column above 255", std::string(kBase) + "TRUNK_POS=300\nTRUNK_LEN=3\n",
       "",
       "TRUNK_POS: TRUNK_POS=300: a column is kept in 8 bits, so the driver "
       "reads column 44, line 1"},
      {"negative length", std::string(kBase) + "TRUNK_POS=40\nTRUNK_LEN=-1\n",
       "",
       "TRUNK_LEN: TRUNK_LEN=-1: no plain number; the driver reads length "
       "255"},
      {"non-numeric length",
       std::string(kBase) + "TRUNK_POS=40\nTRUNK_LEN=three\n", "",
       "TRUNK_LEN: TRUNK_LEN=three: no plain number; the driver reads length "
       "0"},
      {"four-digit year",
       "[pbx]\nYEAR_POS=1\nMONTH_POS=6\nDAY_POS=9\nOUT_STATUS_POS=12\n"
       "ORG_POS=13\nORG_LEN=4\n",
       "2024-12-30 201\n2024-12-31 202\n",
       "YEAR_POS: digits continue right after the two year characters on 2 "
       "of the sample's 2 raw records"},
      {"number wider than a call keeps",
       Replace(kBase, "TER_LEN=12", "TER_LEN=30"), "",
       "TER_LEN: TER_LEN 30: a call keeps only the first 24 digits of a "
       "number"},
      {"number cut in the sample", Replace(kBase, "TER_LEN=12", "TER_LEN=30"),
       "12/30 07:49 00:33  201  0301234567890123456789012345\n",
       "TER_LEN: the number is cut to its first 24 digits on 1 of the "
       "sample's 1 raw records"},
      {"unknown key of section vorize",
       std::string(kBase) + "[vorize]\nrecord_begin=^\\d\n", "",
       "[vorize] record_begin: not read by the vorize command; fix: the keys "
       "of section vorize are lines, skip, record_start, controls"},
  };
  for (const WarningCase& c : cases) {
    // All rows share one loop, so the trace names the row a failure belongs to.
    SCOPED_TRACE(c.name);
    // Each row writes its INI text under the same file name, layout.ini.
    std::string ini = Write("layout.ini", c.ini);
    std::vector<std::string> args = {"check", "--ini", ini};
    // The sample is passed as a plain argument after the --ini pair, and only when the row has
    // one; rows without a sample check the layout alone.
    if (!c.sample.empty()) args.push_back(Write("sample.txt", c.sample));
    Result r = Vorize(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The leading newline ties the match to the start of a line, so the text must come right after
    // "warning: " and not sit inside some other message.
    EXPECT_THAT(r.out, HasSubstr(std::string("\nwarning: ") + c.warning))
        << r.out.substr(r.out.find("A raw record has"));
    EXPECT_THAT(r.out, HasSubstr("; fix: "));
    // Once any warning is listed, check must not also print its all-clear line.
    EXPECT_THAT(r.out, Not(HasSubstr("No warnings.")));
  }
}

// Unlike the table row whose records begin with "12/30", this sample has a blank in column 1, so
// no record holds a stage digit and the STATUS_POS warning is dropped altogether.
TEST_F(WarningsTest, ASampleThatShowsNoFaultSilencesItsWarning) {
  // Column 1 holds a blank on every record: the unset status reads nothing.
  std::string ini = Write("layout.ini", std::string(kBase) + "IN_CALLS=Y\n");
  std::string sample = Write("sample.txt", " 2/03 07:49 00:33  201  030123\n");
  Result r = Vorize({"check", "--ini", ini, sample});
  ASSERT_EQ(r.status, 0) << r.err;
  // Matching only the key prefix fails on either form of the STATUS_POS warning, the plain unset
  // one or the sample one.
  EXPECT_THAT(r.out, Not(HasSubstr("STATUS_POS:")));
}

// TRUNK_POS=22 with length 2 covers columns 22-23, inside the extension's columns 20-23
// (ORG_POS=20, ORG_LEN=4), so the pair must give exactly one overlap report.
TEST_F(WarningsTest, AnOverlapIsReportedOnce) {
  std::string ini =
      Write("layout.ini", std::string(kBase) + "TRUNK_POS=22\nTRUNK_LEN=2\n");
  Result r = Vorize({"check", "--ini", ini});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Occurrences(r.out, "fields overlap:"), 1u) << r.out;
}

// The run command shows its warnings on the error stream before any record; --quiet drops only the
// warnings.
TEST_F(WarningsTest, RunWarnsOnceBeforeItStartsAndQuietSilencesIt) {
  std::string ini = Write("layout.ini", std::string(kBase) + "IN_CALLS=Y\n");
  const std::string input = "12/30 07:49 00:33  201  0301234567\n";
  Result r =
      Vorize({"run", "--ini", ini, "--run-dir", MakeDir("a"), "-"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  // Counting occurrences makes a warning that is repeated fail, not just a missing one.
  EXPECT_EQ(Occurrences(r.err, "vorize run: warning: STATUS_POS: unset"), 1u);
  // Position 0 means the warning is the very first text on the error stream, ahead of the summary.
  EXPECT_EQ(r.err.find("vorize run: warning:"), 0u) << r.err;
  Result quiet = Vorize(
      {"run", "--ini", ini, "--run-dir", MakeDir("b"), "--quiet", "-"}, input);
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_THAT(quiet.err, Not(HasSubstr("warning")));
  // Nothing else is silenced: the summary stays.
  EXPECT_THAT(quiet.err, HasSubstr("vorize run: 1 raw record read"));
}

// INI-file errors end with status 1 and must name the file; a bad command-line option ends with
// status 2 and names the option instead.
TEST_F(WarningsTest, BadHostSettingsNameTheirFileKeyAndPlace) {
  struct Bad {
    const char* name;
    std::string section;
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  const Bad cases[] = {
      {"pattern in the INI file",
       "[vorize]\nskip=^(PAGE\n",
       {},
       1,
       "section vorize, key skip: '^(PAGE' is no valid PCRE2 pattern: "
       "missing closing parenthesis at character 7"},
      {"pattern on the command line",
       "",
       {"--record-start", "[x"},
       2,
       "vorize run: --record-start: '[x' is no valid PCRE2 pattern: missing "
       "terminating ] for character class at character 3"},
      {"lines in the INI file",
       "[vorize]\nlines=two\n",
       {},
       1,
       "section vorize, key lines: 'two' is no number from 1 to 255"},
      {"controls in the INI file",
       "[vorize]\ncontrols=drop\n",
       {},
       1,
       "section vorize, key controls: 'drop' is neither strip nor keep"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    // The row's section is appended after kBase, so any [vorize] section follows [pbx]; the
    // command-line row adds none.
    std::string ini = Write("layout.ini", std::string(kBase) + c.section);
    std::vector<std::string> args = {"run", "--ini", ini};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("-");
    // The input is empty, so every failure here comes from the settings alone, not from any
    // record.
    Result r = Vorize(args, "");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    // Only INI-file errors must name the file path; the command-line row names its option in the
    // message.
    if (c.status == 1) {
      EXPECT_THAT(r.err, HasSubstr("INI file '" + ini + "'"));
    }
  }
}

TEST_F(WarningsTest, CommandLineOverridesTheIniFile) {
  // The INI file skips every line; --skip '' skips none.
  std::string ini = Write(
      "layout.ini", std::string(kBase) + "[vorize]\nskip=.\ncontrols=keep\n");
  const std::string input = "12/30 07:49 00:33  201  0301234567\n";
  // skip=. matches any line, so the single input line is skipped and no record is read.
  Result skipped =
      Vorize({"run", "--ini", ini, "--run-dir", MakeDir("a"), "-"}, input);
  EXPECT_THAT(skipped.err, HasSubstr("0 raw records read"));
  // --skip with an empty pattern replaces the INI file's pattern, and the same line is now read as
  // one record.
  Result read = Vorize(
      {"run", "--ini", ini, "--run-dir", MakeDir("b"), "--skip", "", "-"},
      input);
  EXPECT_THAT(read.err, HasSubstr("1 raw record read"));
  // Check lists each host setting with its value and where it came from: skip from the command
  // line, controls still from the INI file.
  Result listed = Vorize({"check", "--ini", ini, "--skip", "x"});
  // The runs of blanks are the listing's column alignment and must match exactly.
  EXPECT_THAT(listed.out, HasSubstr("skip          \"x\"     command line"));
  EXPECT_THAT(listed.out, HasSubstr("controls      \"keep\"  INI file"));
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
