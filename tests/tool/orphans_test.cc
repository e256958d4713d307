// What run, check and pending say about held entries that leave a store
// without becoming a call, and about damaged side files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// With the stages layout: a first stage replaced by the next first stage on
// its trunk, and an overflow segment that the next record on its trunk does
// not continue (it starts an hour after the segment ends).
constexpr char kPrintout[] =
    "I 1 - 0 2024-05-06 09:02:10 00:00:00 TEL\n"
    "  0301112233       201                      02 011    0\n"
    "I 1 - 0 2024-05-06 09:05:10 00:00:00 TEL\n"
    "  0301112299       202                      02 011    0\n"
    "O - 0 1 2024-05-06 09:02:30 01:00:00 TEL\n"
    "  202              0049891234567            01 004   60\n"
    "O - 0 0 2024-05-06 11:00:00 00:05:00 TEL\n"
    "  202              0049891234567            01 004    5\n";

constexpr char kOrphanColumns[] =
    "date,start,duration,wait,extension,prev_extension,party_number,trunk_"
    "group,trunk,direction,pulses,cost,account,service,private,flags,store,"
    "reason";

class OrphansTest : public ToolTest {
 protected:
  Result Run(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {
        "run", "--ini", Example("stages/layout.ini"), "--run-dir", run_dir_};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(Write("printout.txt", kPrintout));
    return Vorize(args);
  }
  void SetUp() override {
    ToolTest::SetUp();
    run_dir_ = MakeDir("run");
  }
  std::string run_dir_;
};

TEST_F(OrphansTest, ReplacedStageAndUnmatchedSegmentBecomeRows) {
  Result r = Run({"--orphans", Path("orphans.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(
      Lines(ReadFile(Path("orphans.csv"))),
      ElementsAre(kOrphanColumns,
                  // PROC.SV entries carry no date; their party is their own.
                  ",09:02:10,0,0,201,,0301112233,2,11,incoming,0,0,,2,0,"
                  "incoming,PROC.SV,replaced",
                  "2024-05-06,09:02:30,3600,0,0,,,1,4,outgoing,60,0,,2,0,"
                  "outgoing,PROC.OF,unmatched"));
  EXPECT_THAT(r.err, HasSubstr("2 held entries left the stores without "
                               "becoming a call (unmatched 1, replaced 1); "
                               "written to " +
                               Path("orphans.csv")));
}

TEST_F(OrphansTest, JsonRowsAndASummaryThatNamesTheOption) {
  Result counted = Run({});
  ASSERT_EQ(counted.status, 0) << counted.err;
  EXPECT_THAT(counted.err,
              HasSubstr("(unmatched 1, replaced 1); --orphans FILE writes "
                        "them as rows"));
  // The stage held at the end of the first run is replaced in the second.
  Result r = Run({"--format", "json", "--orphans", Path("orphans.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows = Lines(ReadFile(Path("orphans.jsonl")));
  ASSERT_EQ(rows.size(), 3u);
  nlohmann::json first = nlohmann::json::parse(rows[0]);
  EXPECT_EQ(first["store"], "PROC.SV");
  EXPECT_EQ(first["reason"], "replaced");
  EXPECT_EQ(first["party_number"], "0301112299");
  EXPECT_EQ(first["duration"], 0);
  EXPECT_EQ(nlohmann::json::parse(rows[2])["reason"], "unmatched");
}

TEST_F(OrphansTest, DamagedStoreIsKeptReportedCheckedAndListed) {
  Write("run/PROC.SV", "garbage");
  const std::string report =
      "PROC.SV '" + run_dir_ +
      "/PROC.SV' is damaged: its header's entry size is wrong";
  // check only looks: it reports, and copies nothing.
  Result c = Vorize(
      {"check", "--ini", Example("stages/layout.ini"), "--run-dir", run_dir_});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_THAT(c.err, HasSubstr("vorize check: warning: " + report));
  EXPECT_FALSE(Exists(run_dir_ + "/PROC.SV.damaged"));
  // Quiet silences layout warnings, never a damage report.
  Result r = Run({"--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("vorize run: " + report));
  EXPECT_THAT(r.err, HasSubstr("its bytes are kept as '" + run_dir_ +
                               "/PROC.SV.damaged'"));
  EXPECT_EQ(ReadFile(run_dir_ + "/PROC.SV.damaged"), "garbage");
  Result p = Vorize({"pending", "--run-dir", run_dir_});
  EXPECT_THAT(p.out, HasSubstr(run_dir_ + "/PROC.SV.damaged (7 bytes)"));
}

TEST_F(OrphansTest, UnfinishedSaveIsReportedOnceForThePair) {
  ASSERT_EQ(Run({}).status, 0);
  Write("run/PROC.SAVE", "");
  const std::string pair =
      "the last run ended inside its save of the pending-call stores (" +
      run_dir_ + "/PROC.SAVE was left), so PROC.SV and PROC.OF may not match";
  auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + 1))
      ++n;
    return n;
  };
  Result c = Vorize(
      {"check", "--ini", Example("stages/layout.ini"), "--run-dir", run_dir_});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(count(c.err, "vorize check: warning: " + pair), 1u) << c.err;
  EXPECT_THAT(c.err, HasSubstr("the next run keeps its bytes as " + run_dir_ +
                               "/PROC.OF.damaged"));
  EXPECT_TRUE(Exists(run_dir_ + "/PROC.SAVE"));
  EXPECT_FALSE(Exists(run_dir_ + "/PROC.SV.damaged"));

  Result r = Run({"--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count(r.err, "vorize run: " + pair), 1u) << r.err;
  for (const char* store : {"PROC.SV", "PROC.OF"}) {
    EXPECT_THAT(r.err, HasSubstr("its bytes are kept as '" + run_dir_ + "/" +
                                 store + ".damaged', and the run goes on "
                                 "with its entries as they are"));
  }
  // The run's own save finished: the next check has nothing to say.
  EXPECT_FALSE(Exists(run_dir_ + "/PROC.SAVE"));
  Result after = Vorize(
      {"check", "--ini", Example("stages/layout.ini"), "--run-dir", run_dir_});
  EXPECT_THAT(after.err, Not(HasSubstr("PROC.SAVE")));
}

TEST_F(OrphansTest, RunDirectoryThatCannotBeWrittenIsRefusedBeforeInput) {
  // Nothing can be created in /proc, whoever runs the test.
  Result r = Vorize({"run", "--ini", Example("stages/layout.ini"), "--run-dir",
                     "/proc", Write("printout.txt", kPrintout)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(Lines(r.err),
              ElementsAre(HasSubstr("vorize run: run directory '/proc' cannot "
                                    "be written")));
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
