// Printouts as they really come, end to end on every bundled example: a
// stray line, a record cut short and printer control bytes each cost one
// report and nothing else when raw records are framed by their first line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::HasSubstr;

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

struct ExampleCase {
  const char* name;
  // True for the first line of a raw record of this printout.
  std::function<bool(const std::string&)> starts;
  // Which raw record (from 0) to cut short: a plain delivered call, so that
  // losing it changes no held entry. -1: records of one line cannot be cut.
  int cut_record;
};

class FramingTest : public ToolTest {
 protected:
  struct Outcome {
    Result run;
    std::string pending;
  };

  // Runs `printout` through the example's layout in a fresh run directory
  // and lists what it left held.
  Outcome RunPrintout(const ExampleCase& c, const std::string& tag,
                      const std::string& printout) {
    const std::string run_dir = MakeDir(tag);
    const std::string table = Example(std::string(c.name) + "/conversion.csv");
    if (Exists(table)) {
      Result t =
          Vorize({"table", "build", table, "-o", run_dir + "/TRUVCNVT.INT"});
      EXPECT_EQ(t.status, 0) << t.err;
    }
    const std::string input = Write(tag + ".txt", printout);
    Outcome o;
    o.run =
        Vorize({"run", "--ini", Example(std::string(c.name) + "/layout.ini"),
                "--run-dir", run_dir, input});
    EXPECT_EQ(o.run.status, 0) << tag << ": " << o.run.err;
    Result p = Vorize({"pending"}, "", run_dir);
    EXPECT_EQ(p.status, 0) << p.err;
    o.pending = p.out;
    return o;
  }
};

const ExampleCase kExamples[] = {
    {"start-time",
     [](const std::string& l) {
       return !l.empty() && l[0] >= '0' && l[0] <= '9';
     },
     -1},
    {"end-time", [](const std::string& l) { return l.rfind("  24.", 0) == 0; },
     2},
    {"stages",
     [](const std::string& l) {
       return l.rfind("I ", 0) == 0 || l.rfind("O ", 0) == 0;
     },
     0},
};

TEST_F(FramingTest, EachFaultCostsOneReportAndNothingElse) {
  for (const ExampleCase& c : kExamples) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines =
        Lines(ReadFile(Example(std::string(c.name) + "/printout.txt")));
    std::vector<size_t> starts;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (c.starts(lines[i])) starts.push_back(i);
    }
    ASSERT_GT(starts.size(), 8u);
    const Outcome clean = RunPrintout(c, "clean", Join(lines));
    ASSERT_THAT(clean.run.out, HasSubstr("\n"));
    const size_t refused = Occurrences(clean.run.err, "refused, error");

    // A printer message between two raw records.
    std::vector<std::string> stray = lines;
    stray.insert(stray.begin() + static_cast<long>(starts[3]), "PRINTER READY");
    const Outcome s = RunPrintout(c, "stray", Join(stray));
    EXPECT_EQ(s.run.out, clean.run.out);
    EXPECT_EQ(s.pending, clean.pending);
    EXPECT_EQ(Occurrences(s.run.err, "stray line: no record start"), 1u)
        << s.run.err;
    EXPECT_THAT(s.run.err, HasSubstr("  | PRINTER READY\n"));
    EXPECT_EQ(Occurrences(s.run.err, "refused, error"), refused);

    // Control bytes and escape sequences at line starts.
    const std::vector<std::string> noise = {"\x1b[0;12m",
                                            std::string(1, '\0'),
                                            "\x02",
                                            "\x03",
                                            "\x10",
                                            "\x11\x13",
                                            "\x1b"
                                            "E"};
    std::vector<std::string> noisy = lines;
    for (size_t i = 0; i < noise.size(); ++i)
      noisy[starts[i + 1]] = noise[i] + noisy[starts[i + 1]];
    const Outcome n = RunPrintout(c, "noisy", Join(noisy));
    EXPECT_EQ(n.run.out, clean.run.out);
    EXPECT_EQ(n.pending, clean.pending);
    EXPECT_THAT(n.run.err,
                HasSubstr("printer control bytes removed from 7 lines"));
    EXPECT_EQ(Occurrences(n.run.err, "refused, error"), refused);

    if (c.cut_record < 0) continue;
    // A raw record that lost its second line.
    std::vector<std::string> cut = lines;
    const size_t first = starts[static_cast<size_t>(c.cut_record)];
    cut.erase(cut.begin() + static_cast<long>(first) + 1);
    const Outcome k = RunPrintout(c, "cut", Join(cut));
    EXPECT_EQ(k.pending, clean.pending);
    EXPECT_EQ(Occurrences(k.run.err, ": not run: the record start at line "),
              1u)
        << k.run.err;
    EXPECT_EQ(Occurrences(k.run.err, "refused, error"), refused);
    std::vector<std::string> rows = Lines(k.run.out);
    const std::vector<std::string> clean_rows = Lines(clean.run.out);
    EXPECT_EQ(rows.size() + 1, clean_rows.size());
    for (const std::string& row : rows)
      EXPECT_THAT(clean_rows, ::testing::Contains(row));
  }
}

TEST_F(FramingTest, ControlsKeepLeavesPrinterBytesInTheLine) {
  const std::string printout = ReadFile(Example("start-time/printout.txt"));
  std::string noisy = "\x1b[1m" + printout;  // the page header's line
  const size_t at = noisy.find("\n12/30 07:49AM");
  noisy.insert(at + 1, "\x02");
  const std::string input = Write("noisy.txt", noisy);
  Result keep =
      Vorize({"run", "--ini", Example("start-time/layout.ini"), "--run-dir",
              MakeDir("keep"), "--controls", "keep", input});
  ASSERT_EQ(keep.status, 0) << keep.err;
  // The STX shifts the line: no record start, so a stray line.
  EXPECT_THAT(keep.err, HasSubstr("noisy.txt:4: stray line"));
  EXPECT_THAT(keep.err, ::testing::Not(HasSubstr("control bytes removed")));
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
