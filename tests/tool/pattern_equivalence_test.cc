// The column-layout examples described a second time by pattern layouts
// (tests/tool/pattern_layouts): run on the same printout, both must deliver
// the same calls, refuse the same raw records with the same errors and
// leave the same calls pending, whether the printout comes in one run or
// split over two runs in one run directory (held calls then cross the
// stores).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

struct Case {
  const char* example;
  // The printout: the example's own when null, else these lines (records
  // the example does not show).
  const char* printout;
  // Lines of the printout in the first run; 0 runs it whole. The cut falls
  // between raw records.
  size_t first_run_lines;
};

// Around noon and midnight on the 12-hour clock, the longest duration,
// dates the driver takes or refuses, blank pulses, a long cost, a short
// account code.
constexpr char kStartTimeEdges[] =
    "12/30 12:05AM 00:00:33 201  0301234567              1    0,12 01 001 0\n"
    "12/30 12:05PM 00:00:33 201  0301234567              1    0,12 01 001 0\n"
    "12/30 00:05AM 00:00:33 201  0301234567              1    0,12 01 001 0\n"
    "12/30 13:05PM 00:00:33 201  0301234567              1    0,12 01 001 0\n"
    "12/30 11:59PM 99:59:59 201  0301234567              1    0,12 01 001 0\n"
    "12/30 11:59PM 00:60:00 201  0301234567              1    0,12 01 001 0\n"
    "02/30 11:59PM 00:00:01 AB1  0301234567              1    0,12 01 001 0\n"
    "13/30 11:59PM 00:00:10 201  0301234567              1    0,12 01 001 0\n"
    "12/32 11:59PM 00:00:10 201  0301234567              1    0,12 01 001 0\n"
    "00/00 11:59PM 00:00:10 201  0301234567              1    0,12 01 001 0\n"
    "12/30 11:59PM 00:00:10 201  0301234567                   0,12 01 001 0\n"
    "12/30 11:59PM 00:00:10 201  0301234567              1 1234567 01 001 0 "
    "000001\n"
    "12/30 09:00PM 00:04:12 301  0049891234567           5    0,60 02 002 0 "
    "0068\n";

// A start in the previous year, an end at 24:00, a start on 28 February.
constexpr char kEndTimeEdges[] =
    "  25.01.01  00:01:00  101    0301234567\n"
    "  00:05:00  01  T001          9\n"
    "\n"
    "  24.03.12  24:00:00  NIGHT1 0221777333\n"
    "  00:01:01  01  T011         27\n"
    "\n"
    "  24.02.29  00:00:00  102    0041445566778\n"
    "  00:00:01  02  T006         18\n";

// A withheld caller, a billed-to extension, an hour 25, an unknown service,
// blank pulses, a converted number, 30 February, an incoming segment left
// pending.
constexpr char kStagesEdges[] =
    "I 6 - 0 2024-05-06 09:47:31 00:01:35 TEL\n"
    "                   212                      02 014    0\n"
    "O - 1 0 2024-05-06 09:05:41 00:05:12 TEL\n"
    "  ATT              0611555010        210    01 005    6\n"
    "I 6 - 0 2024-05-06 25:47:31 00:01:35 TEL\n"
    "  0711246810       212                      02 014    0\n"
    "O - 0 0 2024-05-06 09:55:00 00:30:00 XYZ\n"
    "  230              0697654321               01 011   30\n"
    "O - 0 0 2024-05-06 09:55:00 00:30:00 DATA\n"
    "  230              0697654321               01 011\n"
    "O - 0 0 2024-05-06 09:55:00 00:30:00 TEL\n"
    "  230              0800111222               01 011    1\n"
    "O - 0 0 2024-02-30 09:55:00 00:30:00 TEL\n"
    "  230              0800111222               01 011    1\n"
    "I 2 - 1 2024-05-06 09:47:31 01:00:00 TEL\n"
    "  0711246810       212                      02 014    0\n";

const Case kCases[] = {
    {"start-time", nullptr, 0},
    {"start-time", kStartTimeEdges, 0},
    {"end-time", nullptr, 0},
    {"end-time", kEndTimeEdges, 0},
    {"stages", nullptr, 0},
    // A segment and incoming stages held at the cut go on in the second run.
    {"stages", nullptr, 24},
    {"stages", kStagesEdges, 0},
};

std::string PatternLayout(const std::string& example) {
  return std::string(VORIZE_PATTERN_LAYOUTS_DIR) + "/" + example + ".ini";
}

// What a run says on standard error, less the lines of each raw record
// under its report ("  | ..." as printed, "  = ..." the canonical line):
// every refusal and unmatched record by file and line with its error, and
// the summary with the counts and the pending stores.
std::vector<std::string> Reports(const std::string& err) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(err)) {
    if (l.rfind("  ", 0) != 0) out.push_back(l);
  }
  return out;
}

std::string ReportsText(const std::vector<std::string>& reports) {
  std::string text;
  for (const std::string& r : reports) text += r + "\n";
  return text;
}

class PatternEquivalenceTest : public ToolTest {
 protected:
  struct Outcome {
    std::string calls;                 // standard output of all runs
    std::vector<std::string> reports;  // standard error of all runs
  };

  // Runs the case's printout through `ini` in a fresh run directory (with
  // the example's conversion table when it has one). Both layouts read the
  // same input files, so their reports name the same file and lines.
  Outcome RunExample(const Case& c, const std::string& ini,
                     const std::string& run_name) {
    const std::string name = c.example;
    const std::string run_dir = MakeDir(run_name);
    const std::string table = Example(name + "/conversion.csv");
    if (Exists(table)) {
      Result built =
          Vorize({"table", "build", table, "-o", run_dir + "/TRUVCNVT.INT"});
      EXPECT_EQ(built.status, 0) << built.err;
    }
    const std::string printout =
        c.printout != nullptr ? Write(name + "-edges.txt", c.printout)
                              : Example(name + "/printout.txt");
    std::vector<std::string> inputs;
    if (c.first_run_lines == 0) {
      inputs.push_back(printout);
    } else {
      const std::vector<std::string> lines = Lines(ReadFile(printout));
      std::string first, second;
      for (size_t i = 0; i < lines.size(); ++i) {
        (i < c.first_run_lines ? first : second) += lines[i] + "\n";
      }
      inputs.push_back(Write(name + "-1.txt", first));
      inputs.push_back(Write(name + "-2.txt", second));
    }
    Outcome o;
    for (const std::string& input : inputs) {
      Result r = Vorize({"run", "--ini", ini, "--run-dir", run_dir, input});
      EXPECT_EQ(r.status, 0) << r.err;
      o.calls += r.out;
      std::vector<std::string> reports = Reports(r.err);
      o.reports.insert(o.reports.end(), reports.begin(), reports.end());
    }
    return o;
  }
};

TEST_F(PatternEquivalenceTest, PatternLayoutRunsLikeTheColumnLayout) {
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const std::string name = c.example;
    SCOPED_TRACE(name + (c.printout != nullptr ? " edges" : "") +
                 (c.first_run_lines != 0
                      ? " cut after line " + std::to_string(c.first_run_lines)
                      : std::string()));
    const std::string tag = std::to_string(i) + "-" + name;
    const Outcome columns =
        RunExample(c, Example(name + "/layout.ini"), tag + "-columns");
    const Outcome patterns =
        RunExample(c, PatternLayout(name), tag + "-patterns");
    EXPECT_EQ(patterns.calls, columns.calls);
    EXPECT_EQ(ReportsText(patterns.reports), ReportsText(columns.reports));
    // Guards against two runs that agree by delivering nothing at all.
    size_t rows = 0;
    for (const std::string& l : Lines(columns.calls)) {
      rows += l.rfind("date,", 0) != 0;
    }
    EXPECT_GT(rows, 1u);
    EXPECT_THAT(columns.reports,
                ::testing::Contains(::testing::HasSubstr("pending after")));
  }
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
