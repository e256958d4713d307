// vorize check, end to end: the listing, the warnings and the trial run on a
// sample that must leave every store alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// CheckTest adds nothing to ToolTest; every helper used below (Vorize, Example, Write, MakeDir,
// ReadBytes, Exists, Path) comes from that base fixture.
class CheckTest : public ToolTest {};

TEST_F(CheckTest, ListsTheLayoutAsTheDriverReadsIt) {
  // With only --ini and no sample, check prints the layout listing alone. The expected rows are
  // fixed-width columns, so the runs of spaces in these strings must match exactly: any change to
  // the listing's column widths breaks these matches.
  Result r = Vorize({"check", "--ini", Example("stages/layout.ini")});
  ASSERT_EQ(r.status, 0) << r.err;
  // key, kind, line, column, length, value
  EXPECT_THAT(
      r.out,
      HasSubstr("TRUNK_POS           position           2             48"));
  // In the line column this key shows LENHH_POS in parentheses instead of a number, while its
  // column (32) is still printed.
  EXPECT_THAT(
      r.out,
      HasSubstr("LENMM_POS           column             (LENHH_POS)   32"));
  // A text key leaves the line, column and length cells blank and prints its value quoted. The two
  // adjacent literals join into one string with the spaces intact.
  EXPECT_THAT(r.out, HasSubstr("IN_CHK_STR          text                       "
                               "                      \"I\""));
  EXPECT_THAT(
      r.out,
      HasSubstr("Time mode 1: start time and duration: TIMEHH_POS column 20"));
  // Every raw record of the stages layout spans two lines; the samples below are written in pairs
  // for that reason.
  EXPECT_THAT(r.out, HasSubstr("A raw record has 2 lines"));
  EXPECT_THAT(r.out, HasSubstr("No warnings."));
}

TEST_F(CheckTest, WarnsAboutUnknownKeysOverlapsAndALostTimeMode) {
  // Each entry is built to trigger one warning. TRUNK_PSO is a misspelt key and COLOUR is unknown.
  // ORG covers columns 1 to 1+10-1 = 10 and TER covers 8 to 8+12-1 = 19, so they overlap in
  // columns 8-10. Time keys are set, but no time mode is given. The TRUNK_PSO under [other] is
  // present as well; the assertions only check that the pbx warnings appear, not how often.
  std::string ini = Write("bad.ini",
                          "[pbx]\n"
                          "TRUNK_PSO=20\n"
                          "TRUNK_LEN=3\n"
                          "ORG_POS=1\n"
                          "ORG_LEN=10\n"
                          "TER_POS=8\n"
                          "TER_LEN=12\n"
                          "TIMEMM_POS=30\n"
                          "LENHH_POS=40\n"
                          "COLOUR=blue\n"
                          "[other]\n"
                          "TRUNK_PSO=1\n");
  Result r = Vorize({"check", "--ini", ini});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(
      r.out,
      HasSubstr("warning: TRUNK_PSO: not read by the driver; fix: did you "
                "mean TRUNK_POS?"));
  // The trailing newline pins the fix text to "remove it", so no "did you mean" suggestion may
  // follow for COLOUR.
  EXPECT_THAT(
      r.out,
      HasSubstr(
          "warning: COLOUR: not read by the driver; fix: remove it\n"));
  EXPECT_THAT(
      r.out,
      HasSubstr("warning: ORG_POS: fields overlap: ORG_POS (line 1, columns "
                "1-10) and TER_POS (line 1, columns 8-19)"));
  // The warning is filed under the first time key and then lists all the time keys that were
  // found.
  EXPECT_THAT(
      r.out,
      HasSubstr("warning: TIMEMM_POS: time mode 0 although time keys are set "
                "(TIMEMM_POS, LENHH_POS)"));
  EXPECT_THAT(r.out, HasSubstr("Time mode 0: neither time nor duration"));
}

TEST_F(CheckTest, DrawsSampleRecordsAndShowsWhatTheDriverMakesOfThem) {
  // Four two-line raw records. The first is a plain outgoing call. The second is expected to be
  // held in PROC.OF and the third in PROC.SV. The fourth repeats the first but with month 13.
  std::string sample =
      Write("sample.txt",
            "O - 0 0 2024-05-06 08:58:12 00:01:35 TEL\n"
            "  201              0301234567               01 003    2\n"
            "O - 0 1 2024-05-06 09:02:30 01:00:00 TEL\n"
            "  202              0049891234567            01 004   60\n"
            "I 1 - 0 2024-05-06 09:02:10 00:00:00 TEL\n"
            "  0301112233       201                      02 011    0\n"
            "O - 0 0 2024-13-06 08:58:12 00:01:35 TEL\n"
            "  201              0301234567               01 003    2\n");
  // The sample is passed as a positional argument after the layout; with a sample, check also
  // draws and decodes each record.
  Result r = Vorize({"check", "--ini", Example("stages/layout.ini"), sample});
  ASSERT_EQ(r.status, 0) << r.err;
  // The drawing puts a ruler above the record, with a "+" every 5 columns and the tens digit every
  // 10, then numbers each record line. Under each line it writes a row of letters marking the
  // columns that each key covers.
  EXPECT_THAT(
      r.out,
      HasSubstr(
          "       ....+....1....+....2....+....3....+....4....+....5....+\n"
          "  1  | O - 0 0 2024-05-06 08:58:12 00:01:35 TEL\n"
          "     | c Q q F   YY MM DD hh mm ss uu vv ww IIII\n"
          "  2  |   201              0301234567               01 003    2\n"
          "     |   OOOOOOOOOOOOOOOO TTTTTTTTTTTTTTTT  XXXXXX GG KKK PPPP\n"));
  // Duration 00:01:35 decodes to 1*60+35 = 95 seconds.
  EXPECT_THAT(
      r.out, HasSubstr("date=\"2024-05-06\"  start=\"08:58:12\"  duration=95"));
  EXPECT_THAT(r.out, HasSubstr("-> held in PROC.OF: an overflow segment"));
  EXPECT_THAT(r.out,
              HasSubstr("-> held in PROC.SV: a stage of an incoming call"));
  // Month 13 fails to decode. The report quotes the raw text of each date field, including the
  // two-digit year "24".
  EXPECT_THAT(
      r.out,
      HasSubstr(
          "-> refused: error 20 ErrDate, the date fields did not decode:\n"
          "       YEAR_POS \"24\", MONTH_POS \"13\", DAY_POS \"06\""));
  EXPECT_THAT(r.out, HasSubstr("raw record 4, " + sample + " lines 7-8:"));
}

TEST_F(CheckTest, TrialRunLeavesEveryStoreAlone) {
  // The user's run directory holds stores from earlier runs; the current
  // directory is another place the driver could write to.
  std::string run_dir = MakeDir("run");
  // A real run first fills run_dir with held entries, so that check has stores it could disturb.
  Result seed = Vorize({"run", "--ini", Example("stages/layout.ini"),
                        "--run-dir", run_dir, Example("stages/printout.txt")});
  ASSERT_EQ(seed.status, 0) << seed.err;
  // The store bytes are captured before check runs, so they can be compared byte for byte
  // afterwards.
  std::vector<uint8_t> sv = ReadBytes(run_dir + "/PROC.SV");
  std::vector<uint8_t> of = ReadBytes(run_dir + "/PROC.OF");
  ASSERT_FALSE(sv.empty());

  // The sample completes both held calls: a trial that used the stores
  // would deliver them.
  std::string sample =
      Write("rest.txt",
            "I 6 - 0 2024-05-06 10:59:50 00:02:00 TEL\n"
            "  0618887777       220                      02 016    0\n");
  // Check runs from a separate working directory, so any file it writes there is detectable.
  std::string cwd = MakeDir("elsewhere");
  // The third Vorize argument sets the working directory for the command.
  Result r = Vorize({"check", "--ini", Example("stages/layout.ini"),
                     "--run-dir", run_dir, sample},
                    "", cwd);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("duration=120  wait=0  extension=\"220\""));
  // Both stores must be byte-identical to the seeded ones, even though the sample completes calls
  // held in them.
  EXPECT_EQ(ReadBytes(run_dir + "/PROC.SV"), sv);
  EXPECT_EQ(ReadBytes(run_dir + "/PROC.OF"), of);
  // The working directory must end up with no store file of either name.
  EXPECT_FALSE(Exists(cwd + "/PROC.SV"));
  EXPECT_FALSE(Exists(cwd + "/dummyPROC.SV"));
}

TEST_F(CheckTest, TrialRunUsesTheRunDirectorysConversionTable) {
  std::string run_dir = MakeDir("run");
  // The conversion table is built into the run directory under the name the driver looks for,
  // TRUVCNVT.INT.
  ASSERT_EQ(Vorize({"table", "build", Example("stages/conversion.csv"), "-o",
                    run_dir + "/TRUVCNVT.INT"})
                .status,
            0);
  std::string sample =
      Write("call.txt",
            "O - 0 0 2024-05-06 09:31:02 00:02:21 TEL\n"
            "  206              0049401234567            01 007    3\n");
  Result r = Vorize({"check", "--ini", Example("stages/layout.ini"),
                     "--run-dir", run_dir, sample});
  ASSERT_EQ(r.status, 0) << r.err;
  // Extension 206 came out as "HQ" with 206 kept as prev_extension, which shows check applied the
  // run directory's table.
  EXPECT_THAT(r.out, HasSubstr("extension=\"HQ\"  prev_extension=\"206\""));
}

TEST_F(CheckTest, NotesStatusCharactersReadFromColumnOne) {
  // The ini is an unshifted copy of the end-time layout, used for the control run at the end.
  std::string ini =
      Write("layout.ini", ReadFile(Example("end-time/layout.ini")));
  // The same calls with the date at column 1: "2" becomes the out-status.
  std::string sample = Write("shifted.txt",
                             "24.03.12  18:49:45  101    0301234567\n"
                             "  00:00:14  01  T001          9\n");
  std::string shifted_ini =
      Write("shifted.ini",
            "[pbx]\nYEAR_POS=1\nMONTH_POS=4;1\nDAY_POS=7\nENDHH_POS=11;1\n"
            "ENDMM_POS=14\nENDSS_POS=17\nORG_POS=21;1\nORG_LEN=6\n"
            "TER_POS=28;1\nTER_LEN=20\nLENHH_POS=3;2\nLENMM_POS=6\n"
            "LENSS_POS=9\nTG_POS=13;2\nTG_LEN=2\n");
  Result r = Vorize({"check", "--ini", shifted_ini, sample});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(
      r.out,
      HasSubstr(
          "note: OUT_STATUS_POS gives no column, so the driver took \"2\" "
          "in column 1 of line 1 as the out-status of an outgoing call"));
  // The misread out-status turns up in the decoded flags as bit11.
  EXPECT_THAT(r.out, HasSubstr("flags=\"outgoing|bit11\""));
  // Control run: the correct layout on its own printout, limited to one record, must produce no
  // note.
  Result fine = Vorize({"check", "--ini", ini, Example("end-time/printout.txt"),
                        "--records", "1"});
  EXPECT_THAT(fine.out, Not(HasSubstr("note:")));
}

TEST_F(CheckTest, BadInput) {
  // A missing INI exits with 1 and names the path as given.
  Result missing = Vorize({"check", "--ini", Path("nope.ini")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("vorize check: INI file '" +
                                     Path("nope.ini") + "' does not exist"));
  // A missing sample also exits with 1; the message ends with the system's error text.
  Result no_sample = Vorize(
      {"check", "--ini", Example("stages/layout.ini"), Path("none.txt")});
  EXPECT_EQ(no_sample.status, 1);
  EXPECT_THAT(no_sample.err,
              HasSubstr("vorize check: cannot read input '" + Path("none.txt") +
                        "': No such file or directory"));
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
