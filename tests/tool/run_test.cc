// vorize run, end to end, on the bundled examples and on bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kHeader[] =
    "date,start,duration,wait,extension,prev_extension,party_number,trunk_"
    "group,"
    "trunk,direction,pulses,cost,account,service,private,flags";

bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : Lines(text)) {
    if (l == line) return true;
  }
  return false;
}

class RunTest : public ToolTest {};

TEST_F(RunTest, StartTimeExampleWithYearlessDatesAndAmPm) {
  Result r = Vorize({"run", "--ini", Example("start-time/layout.ini"), "--skip",
                     "^(EXCHANGE|DATE)", Example("start-time/printout.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows = Lines(r.out);
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_EQ(rows[0], kHeader);
  // CSV rows end in CRLF.
  EXPECT_THAT(r.out, StartsWith(std::string(kHeader) + "\r\n"));
  // Today is 5 January 2025: December is last year's, January this year's;
  // 01:44PM is 13:44; the account loses its leading zeros; "0,60" is 0.6.
  EXPECT_EQ(rows[1],
            "2024-12-30,07:49:00,33,0,201,,0301234567,1,1,outgoing,1,0.12,,12,"
            "0,outgoing");
  EXPECT_TRUE(HasLine(r.out,
                      "2024-12-30,13:44:00,12,0,210,,004940987654,2,5,outgoing,"
                      "1,0.12,,12,1,outgoing|private"));
  EXPECT_TRUE(HasLine(r.out,
                      "2024-12-30,21:00:00,252,0,301,,0049891234567,2,2,"
                      "outgoing,5,0.6,6868,12,0,outgoing"));
  EXPECT_TRUE(HasLine(r.out,
                      "2025-01-02,16:39:00,3725,0,301,,0049891234567,1,22,"
                      "outgoing,63,7.56,9594,12,0,outgoing"));
  // Refusals name the input, the line, the code and its name, and show the raw
  // lines.
  std::string printout = Example("start-time/printout.txt");
  EXPECT_THAT(r.err,
              HasSubstr(printout + ":38: refused, error 12 ErrExtension"));
  EXPECT_THAT(r.err, HasSubstr("  | 01/02 04:17PM 00:02:10      0301234567"));
  EXPECT_THAT(r.err, HasSubstr(printout + ":41: refused, error 22 ErrTime"));
  EXPECT_THAT(
      r.err,
      HasSubstr("33 raw records read, 31 calls delivered, 0 held, 2 refused "
                "(ErrExtension 12: 1, ErrTime 22: 1)"));
  EXPECT_THAT(
      r.err,
      HasSubstr("pending after the run: PROC.SV 0 entries, PROC.OF 0 entries"));
}

TEST_F(RunTest, PageHeadersAreStrayOrRefusedUnlessSkipped) {
  // Framed by the first line, an unskipped page header is a stray line.
  Result stray = Vorize({"run", "--ini", Example("start-time/layout.ini"),
                         "--skip", "", Example("start-time/printout.txt")});
  ASSERT_EQ(stray.status, 0) << stray.err;
  EXPECT_THAT(stray.err, HasSubstr(":1: stray line: no record start"));
  EXPECT_THAT(stray.err, HasSubstr("  | EXCHANGE CALL RECORD"));
  EXPECT_THAT(stray.err, HasSubstr("33 raw records read, 31 calls delivered, 0 "
                                   "held, 2 refused (ErrExtension 12: 1, "
                                   "ErrTime 22: 1), 6 stray lines"));
  // Framed by count, it is a raw record the driver refuses.
  Result r = Vorize({"run", "--ini", Example("start-time/layout.ini"), "--skip",
                     "", "--record-start", "",
                     Example("start-time/printout.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr(":1: refused, error 20 ErrDate"));
  EXPECT_THAT(r.err, HasSubstr("  | EXCHANGE CALL RECORD"));
  // The form feed before a page header is not part of the record.
  EXPECT_THAT(r.err, HasSubstr("39 raw records read, 31 calls delivered"));
}

TEST_F(RunTest, EndTimeExampleMovesCallsOverMidnightBack) {
  Result r = Vorize({"run", "--ini", Example("end-time/layout.ini"),
                     Example("end-time/printout.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Ended 00:00:30 on the 13th after 20:30: started 23:40:00 on the 12th.
  EXPECT_TRUE(HasLine(r.out,
                      "2024-03-12,23:40:00,1230,0,NIGHT1,,0221777333,3,1,"
                      "outgoing,0,3.78,,12,0,outgoing"));
  EXPECT_TRUE(HasLine(r.out,
                      "2024-03-12,23:59:53,752,0,102,,0041445566778,2,16,"
                      "outgoing,0,2.34,,12,0,outgoing"));
  EXPECT_TRUE(HasLine(r.out,
                      "2024-03-13,01:06:38,47,0,103,,0800998877,3,21,outgoing,"
                      "0,0.18,,12,0,outgoing"));
  EXPECT_THAT(r.err, HasSubstr(":37-38: refused, error 24 ErrDuration"));
  EXPECT_THAT(
      r.err,
      HasSubstr("31 raw records read, 30 calls delivered, 0 held, 1 refused"));
}

// The stages example across two runs: held stages and segments survive in the
// run directory and complete when the rest of the call arrives on stdin.
TEST_F(RunTest, StagesExampleHoldsCallsAcrossRuns) {
  std::string run_dir = MakeDir("run");
  Result t = Vorize({"table", "build", Example("stages/conversion.csv"), "-o",
                     run_dir + "/TRUVCNVT.INT"});
  ASSERT_EQ(t.status, 0) << t.err;

  Result r = Vorize({"run", "--ini", Example("stages/layout.ini"), "--run-dir",
                     run_dir, Example("stages/printout.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Three stages of an incoming call: answered after 12 s, ended after 185 s.
  EXPECT_TRUE(HasLine(r.out,
                      "2024-05-06,09:02:10,173,12,201,,0301112233,2,11,"
                      "incoming,0,0,,2,0,incoming"));
  // Not answered: duration 0, the ringing time as wait.
  EXPECT_TRUE(HasLine(r.out,
                      "2024-05-06,09:20:00,0,25,203,,0894445566,2,12,incoming,"
                      "0,0,,2,0,incoming|bit9"));
  // Transferred: the first extension's part, then the second's.
  EXPECT_TRUE(HasLine(r.out,
                      "2024-05-06,09:30:00,92,8,204,,004312345678,2,13,"
                      "incoming,0,0,,2,0,incoming"));
  EXPECT_TRUE(HasLine(r.out,
                      "2024-05-06,09:30:00,140,0,205,204,004312345678,2,13,"
                      "incoming,0,0,,2,0,incoming|bit11"));
  // Two segments of an outgoing call as one.
  EXPECT_TRUE(HasLine(r.out,
                      "2024-05-06,09:02:30,4350,0,202,,0049891234567,1,4,"
                      "outgoing,13,0,,2,0,outgoing"));
  // Billed to the BILLED-TO extension; the longest table prefix wins.
  EXPECT_TRUE(HasLine(r.out,
                      "2024-05-06,09:05:41,312,0,210,,0611555010,1,5,outgoing,"
                      "6,0,,2,0,outgoing"));
  EXPECT_TRUE(HasLine(r.out,
                      "2024-05-06,09:31:02,141,0,HQ,206,0049401234567,1,7,"
                      "outgoing,3,0,,2,0,outgoing|converted"));
  EXPECT_TRUE(HasLine(r.out,
                      "2024-05-06,09:33:40,52,0,BRANCH,207,004940999000,1,8,"
                      "outgoing,1,0,,2,0,outgoing|converted"));
  EXPECT_THAT(
      r.err,
      HasSubstr("26 raw records read, 17 calls delivered, 9 held, 0 refused"));
  EXPECT_THAT(r.err, HasSubstr("PROC.SV 1 entry, PROC.OF 1 entry"));

  Result p = Vorize({"pending", "--run-dir", run_dir});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_THAT(p.out, HasSubstr("1 incoming-call stage held"));
  EXPECT_THAT(p.out, HasSubstr("\"1\"     2            16     10:59:50  0      "
                               "   0     220        \"0618887777\""));
  EXPECT_THAT(p.out, HasSubstr("1 overflow segment held"));
  EXPECT_THAT(p.out, HasSubstr("2024-05-06  10:12:00  3600      0     \"216    "
                               "         \"  \"0041445566778   \""));

  const std::string rest =
      "I 6 - 0 2024-05-06 10:59:50 00:02:00 TEL\n"
      "  0618887777       220                      02 016    0\n"
      "O - 0 0 2024-05-06 11:12:03 00:05:00 TEL\n"
      "  216              0041445566778            01 012    5\n";
  Result r2 = Vorize({"run", "--ini", Example("stages/layout.ini"), "--run-dir",
                      run_dir, "--format", "json", "-"},
                     rest);
  ASSERT_EQ(r2.status, 0) << r2.err;
  std::vector<std::string> calls = Lines(r2.out);
  ASSERT_EQ(calls.size(), 2u) << r2.out;
  nlohmann::json incoming = nlohmann::json::parse(calls[0]);
  EXPECT_EQ(incoming["extension"], "220");
  EXPECT_EQ(incoming["duration"], 120);
  EXPECT_EQ(incoming["direction"], "incoming");
  nlohmann::json merged = nlohmann::json::parse(calls[1]);
  EXPECT_EQ(merged["start"], "10:12:00");
  EXPECT_EQ(merged["duration"], 3900);
  EXPECT_EQ(merged["extension"], "216");
  EXPECT_THAT(r2.err,
              HasSubstr("2 raw records read, 2 calls delivered, 0 held"));
  EXPECT_THAT(r2.err, HasSubstr("PROC.SV 0 entries, PROC.OF 0 entries"));
}

TEST_F(RunTest, DatesFollowTheCenturyRuleAndOnlyRealDaysAreWritten) {
  struct Case {
    const char* printed;  // YYYY-MM-DD as the stages layout prints it
    const char* written;  // the CSV's date column
  };
  const Case cases[] = {
      {"1995-03-12", "1995-03-12"},  // 90-99: 19xx
      {"2089-03-12", "2089-03-12"},  // 00-89: 20xx
      {"2024-02-29", "2024-02-29"},  // a leap day
      {"2023-02-29", ""},            // the driver takes any day up to 31
      {"2024-04-31", ""},
  };
  std::string printout;
  for (const Case& c : cases) {
    printout += std::string("O - 0 0 ") + c.printed +
                " 08:58:12 00:01:35 TEL\n" +
                "  201              0301234567               01 003    2\n";
  }
  Result r =
      Vorize({"run", "--ini", Example("stages/layout.ini"), "-"}, printout);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows = Lines(r.out);
  ASSERT_EQ(rows.size(), 1 + std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(rows[i + 1].substr(0, rows[i + 1].find(',')), cases[i].written)
        << cases[i].printed;
  }
}

TEST_F(RunTest, CsvQuotesFieldsThatNeedIt) {
  // A trunk group that is no number stays text, here with a comma in it.
  Result r =
      Vorize({"run", "--ini", Example("stages/layout.ini"), "-"},
             "O - 0 0 2024-05-06 08:58:12 00:01:35 TEL\n"
             "  201              0301234567               ,5 003    2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr(",0301234567,\",5\",3,outgoing,"));
}

TEST_F(RunTest, JsonLinesHaveTheColumnsInOrderWithNumbersAsNumbers) {
  Result r = Vorize({"run", "--ini", Example("start-time/layout.ini"),
                     "--format", "json", "--skip", "^(EXCHANGE|DATE)",
                     Example("start-time/printout.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 31u);
  nlohmann::ordered_json first = nlohmann::ordered_json::parse(lines[0]);
  std::vector<std::string> keys;
  for (auto& item : first.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "date", "start", "duration", "wait", "extension",
                      "prev_extension", "party_number", "trunk_group", "trunk",
                      "direction", "pulses", "cost", "account", "service",
                      "private", "flags"}));
  EXPECT_EQ(first["date"], "2024-12-30");
  EXPECT_EQ(first["duration"], 33);
  EXPECT_EQ(first["cost"], 0.12);
  EXPECT_EQ(first["private"], 0);
  EXPECT_EQ(first["flags"], "outgoing");
}

TEST_F(RunTest, RejectsFileAndIncompleteLastRecord) {
  // The last raw record lacks its second line.
  std::string printout = ReadFile(Example("end-time/printout.txt"));
  std::string cut = Write(
      "cut.txt", printout + "\n\n  24.03.13  03:00:00  101    0301234567\n");
  Result r = Vorize({"run", "--ini", Example("end-time/layout.ini"),
                     "--rejects", Path("rejects.txt"), cut});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string rejects = ReadFile(Path("rejects.txt"));
  EXPECT_THAT(rejects,
              HasSubstr(cut + ":37-38: refused, error 24 ErrDuration"));
  EXPECT_THAT(
      rejects,
      HasSubstr(cut + ":95: not run: the input ends after 1 of the 2 lines"));
  EXPECT_THAT(r.err, Not(HasSubstr("refused, error")));
  EXPECT_THAT(r.err, HasSubstr("1 incomplete at the end of an input"));
}

TEST_F(RunTest, LinesOptionSetsTheRecordLengthButNeverBelowTheLayout) {
  // Three lines per record: each call's blank separator line is skipped, so
  // the next call's first line becomes the third line of this record.
  Result three = Vorize({"run", "--ini", Example("end-time/layout.ini"),
                         "--lines", "3", "--record-start", "",
                         Example("end-time/printout.txt")});
  ASSERT_EQ(three.status, 0) << three.err;
  EXPECT_THAT(three.err, HasSubstr("20 raw records read"));
  EXPECT_THAT(three.err, HasSubstr("1 incomplete at the end of an input"));
  // The driver reads line 2 of every record; a shorter record would make
  // it read a line that is not there.
  Result one = Vorize({"run", "--ini", Example("end-time/layout.ini"),
                       "--lines", "1", Example("end-time/printout.txt")});
  EXPECT_EQ(one.status, 2);
  EXPECT_THAT(
      one.err,
      HasSubstr(
          "vorize run: --lines 1 is fewer than the 2 lines the layout reads"));
}

struct BadRun {
  const char* name;
  std::vector<std::string> args;  // {ini}, {input} and {dir} are replaced
  int status;
  const char* message;
};

TEST_F(RunTest, RefusesBadArgumentsWithWhatAndWhere) {
  MakeDir("a-directory");
  const BadRun cases[] = {
      {"missing INI",
       {"run", "--ini", "{dir}/nope.ini", "{input}"},
       1,
       "vorize run: INI file '{dir}/nope.ini' does not exist"},
      {"INI is a directory",
       {"run", "--ini", "{dir}/a-directory", "{input}"},
       1,
       "vorize run: INI file '{dir}/a-directory' is not a regular file"},
      {"missing input",
       {"run", "--ini", "{ini}", "{dir}/none.txt"},
       1,
       "vorize run: cannot read input '{dir}/none.txt': No such file or "
       "directory"},
      {"input is a directory",
       {"run", "--ini", "{ini}", "{dir}/a-directory"},
       1,
       "vorize run: cannot read input '{dir}/a-directory': it is a directory"},
      {"missing run directory",
       {"run", "--ini", "{ini}", "--run-dir", "{dir}/gone", "{input}"},
       1,
       "vorize run: run directory '{dir}/gone': No such file or directory"},
      {"no --ini", {"run", "{input}"}, 2, "vorize run: --ini is required"},
      {"bad format",
       {"run", "--ini", "{ini}", "--format", "xml", "{input}"},
       2,
       "vorize run: --format: "},
      {"bad regex",
       {"run", "--ini", "{ini}", "--skip", "(", "{input}"},
       2,
       "vorize run: --skip: '(' is no valid PCRE2 pattern: missing closing "
       "parenthesis at character 2"},
      {"bad regex, checked before the files",
       {"run", "--ini", "{dir}/nope.ini", "--record-start", "a[", "{input}"},
       2,
       "vorize run: --record-start: 'a[' is no valid PCRE2 pattern: "},
      {"zero lines",
       {"run", "--ini", "{ini}", "--lines", "0", "{input}"},
       2,
       "vorize run: --lines: "},
  };
  for (const BadRun& c : cases) {
    auto fill = [this](std::string s) {
      for (auto [from, to] : {std::pair<std::string, std::string>{
                                  "{ini}", Example("end-time/layout.ini")},
                              {"{input}", Example("end-time/printout.txt")},
                              {"{dir}", dir_}}) {
        for (size_t at; (at = s.find(from)) != std::string::npos;)
          s.replace(at, from.size(), to);
      }
      return s;
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(fill(a));
    Result r = Vorize(args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_THAT(r.err, HasSubstr(fill(c.message))) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(Lines(r.err).size(), 1u) << c.name << ": " << r.err;
  }
}

TEST_F(RunTest, WarnsAboutAnIniFileWithoutSectionPbx) {
  std::string ini = Write("other.ini", "[PBX-SETTINGS]\nTRUNK_POS=3\n");
  Result r = Vorize({"run", "--ini", ini, "-"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, HasSubstr("vorize run: warning: [pbx]: section pbx of " +
                               ini + " holds no keys"));
}

TEST_F(RunTest, RefusesAnIniPathTheDriverWouldCut) {
  std::string deep = MakeDir(std::string(50, 'a') + "/" + std::string(40, 'b'));
  std::string ini = deep + "/layout.ini";
  WriteFile(ini, ReadFile(Example("end-time/layout.ini")));
  Result r = Vorize({"run", "--ini", ini, Example("end-time/printout.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("the driver reads at most 80"));
  // From inside the deep directory the short relative name fits.
  Result ok =
      Vorize({"run", "--ini", "layout.ini", Example("end-time/printout.txt")},
             "", deep);
  EXPECT_EQ(ok.status, 0) << ok.err;
}

TEST_F(RunTest, FailedStoreSaveIsAnErrorWithTheSystemText) {
  // A directory where PROC.SV belongs: the driver cannot replace it.
  MakeDir("run/PROC.SV");
  Result r =
      Vorize({"run", "--ini", Example("end-time/layout.ini"), "--run-dir",
              Path("run"), Example("end-time/printout.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vorize run: saving the pending-call stores "
                               "PROC.SV and PROC.OF in '" +
                               Path("run") + "' failed: Is a directory"));
  // The calls were written all the same; the summary says what was read.
  EXPECT_EQ(Lines(r.out).size(), 31u);
  EXPECT_FALSE(Exists(Path("run/PROC.OF")));
}

TEST_F(RunTest, AFailedOutputSavesNoStore) {
  // A first run leaves a held stage and a held segment behind.
  std::string run_dir = MakeDir("run");
  ASSERT_EQ(Vorize({"run", "--ini", Example("stages/layout.ini"), "--run-dir",
                    run_dir, Example("stages/printout.txt")})
                .status,
            0);
  std::vector<uint8_t> sv = ReadBytes(run_dir + "/PROC.SV");
  std::vector<uint8_t> of = ReadBytes(run_dir + "/PROC.OF");
  // The second run cannot write its calls; the calls it took from the
  // stores must stay there for a run that can.
  stdout_to_ = "/dev/full";
  Result r = Vorize({"run", "--ini", Example("stages/layout.ini"), "--run-dir",
                     run_dir, Example("stages/printout.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(
      r.err,
      HasSubstr("vorize run: writing the output failed: No space left on "
                "device; the pending-call stores were left as they were"));
  EXPECT_EQ(ReadBytes(run_dir + "/PROC.SV"), sv);
  EXPECT_EQ(ReadBytes(run_dir + "/PROC.OF"), of);
}

TEST_F(RunTest, TheRunDirectoryHoldsTheStoresNotTheCurrentDirectory) {
  std::string run_dir = MakeDir("run");
  Result r = Vorize({"run", "--ini", Example("stages/layout.ini"), "--run-dir",
                     "run", Example("stages/printout.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Exists(run_dir + "/PROC.SV"));
  EXPECT_TRUE(Exists(run_dir + "/PROC.OF"));
  EXPECT_FALSE(Exists(Path("PROC.SV")));
  // Without the table in the run directory nothing is converted.
  EXPECT_THAT(r.out, Not(HasSubstr("converted")));
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
