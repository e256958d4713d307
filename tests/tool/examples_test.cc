// The bundled examples as a new user meets them: clean layouts, the
// refusals each README promises, and check's framing advice on each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Every test in this file loops over these names. Each name is a directory under the examples
// holding layout.ini, printout.txt and README.md, and optionally conversion.csv and expected.csv.
const char* const kExamples[] = {"start-time",      "end-time",
                                 "stages",          "direction-codes",
                                 "page-header",     "comma-separated"};

// The lines of the ```text block under "## Refusals" in an example's README.
std::vector<std::string> PromisedRefusals(const std::string& readme) {
  std::vector<std::string> out;
  const std::vector<std::string> lines = Lines(readme);
  // Each "## " heading resets section, so a heading after Refusals turns collection off again.
  // Only the first fenced block in the section is taken: its closing fence breaks out of the loop.
  // With no Refusals section, or no fence in it, the result is empty.
  bool section = false, block = false;
  for (const std::string& l : lines) {
    // rfind with position 0 only matches at the start, so it works as a starts-with test; the same
    // idiom is used throughout these files.
    if (l.rfind("## ", 0) == 0) section = l == "## Refusals";
    if (!section) continue;
    if (l.rfind("```", 0) == 0) {
      if (block) break;
      block = true;
      continue;
    }
    if (block) out.push_back(l);
  }
  return out;
}

// What check's drawing says about framing: one line per raw record, stray
// line and skipped line.
std::vector<std::string> FramingOf(const std::string& check_output) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(check_output)) {
    // A line is kept when it starts with one of the three report prefixes or contains "->
    // incomplete" anywhere.
    if (l.rfind("raw record ", 0) == 0 || l.rfind("stray line ", 0) == 0 ||
        l.rfind("skipped line ", 0) == 0 ||
        l.find("-> incomplete") != std::string::npos)
      out.push_back(l);
  }
  return out;
}

std::string ProposedRecordStart(const std::string& check_output) {
  const std::string mark = "  record_start = ";
  size_t at = check_output.find(mark);
  // An empty result means check printed no proposal; the tests below treat "" as failure.
  if (at == std::string::npos) return "";
  at += mark.size();
  // When the mark sits on the last line with no newline, find gives npos and substr clamps, taking
  // the rest of the text.
  return check_output.substr(at, check_output.find('\n', at) - at);
}

class ExamplesTest : public ToolTest {
 protected:
  std::string Ini(const std::string& name) {
    return Example(name + "/layout.ini");
  }
  std::string Printout(const std::string& name) {
    return Example(name + "/printout.txt");
  }
};

TEST_F(ExamplesTest, RunGivesTheCallsAndRefusalsTheExampleStates) {
  for (const std::string name : kExamples) {
    SCOPED_TRACE(name);
    const std::string run_dir = MakeDir(name);
    const std::string table = Example(name + "/conversion.csv");
    if (Exists(table)) {
      // The table is built only for examples that ship a conversion.csv, and it is written where
      // the run reads it.
      ASSERT_EQ(
          Vorize({"table", "build", table, "-o", run_dir + "/TRUVCNVT.INT"})
              .status,
          0);
    }
    // As scripts/run-example.sh runs it: from the example's directory.
    Result r = Vorize({"run", "--ini", "layout.ini", "--run-dir", run_dir,
                       "--rejects", Path(name + ".rejects"), "printout.txt"},
                      "", Example(name));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr("warning")));
    std::vector<std::string> refusals;
    for (const std::string& l : Lines(ReadFile(Path(name + ".rejects")))) {
      // Not the lines of the record under each report.
      if (l.rfind("  ", 0) != 0) refusals.push_back(l);
    }
    // The refusals must match the README's list exactly and in the same order.
    EXPECT_EQ(refusals,
              PromisedRefusals(ReadFile(Example(name + "/README.md"))));
    // The calls, where the example states them.
    const std::string expected = Example(name + "/expected.csv");
    // Only examples with an expected.csv have their delivered calls compared.
    if (Exists(expected)) {
      EXPECT_EQ(r.out, ReadFile(expected));
    }
  }
}

TEST_F(ExamplesTest, LayoutsGiveNoWarningsWithOrWithoutTheirSample) {
  for (const std::string name : kExamples) {
    SCOPED_TRACE(name);
    // The layout is checked twice: alone, and then against up to 40 records of its own printout.
    Result bare = Vorize({"check", "--ini", Ini(name)});
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_THAT(bare.out, HasSubstr("\nNo warnings.\n"));
    Result sample = Vorize(
        {"check", "--ini", Ini(name), "--records", "40", Printout(name)});
    ASSERT_EQ(sample.status, 0) << sample.err;
    EXPECT_THAT(sample.out, HasSubstr("\nNo warnings.\n"));
    EXPECT_THAT(sample.out, Not(HasSubstr("warning:")));
  }
}

TEST_F(ExamplesTest, ShiftedFramingAdviceFindsTheLostFirstLine) {
  for (const std::string name : {"end-time", "stages"}) {
    SCOPED_TRACE(name);
    std::string text = ReadFile(Printout(name));
    // Dropping the printout's first line moves every later record boundary down by one line.
    const std::string shifted =
        Write(std::string(name) + "-cut.txt", text.substr(text.find('\n') + 1));
    // Framed by count, every record now starts on its second line.
    Result r =
        Vorize({"check", "--ini", Ini(name), "--record-start", "", shifted});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("Framed with its first 1 line left out "
                                 "(shift 1), the driver accepts 10 of 10."));
    EXPECT_NE(ProposedRecordStart(r.out), "");
  }
}

TEST_F(ExamplesTest, ProposedRecordStartFramesTheSampleAsTheExampleDoes) {
  for (const std::string name : kExamples) {
    SCOPED_TRACE(name);
    Result own = Vorize(
        {"check", "--ini", Ini(name), "--records", "40", Printout(name)});
    ASSERT_EQ(own.status, 0) << own.err;
    Result bare = Vorize({"check", "--ini", Ini(name), "--records", "40",
                          "--record-start", "", Printout(name)});
    ASSERT_EQ(bare.status, 0) << bare.err;
    // Check proposes a record_start when framing by count, and that proposal is fed back in below.
    const std::string proposal = ProposedRecordStart(bare.out);
    ASSERT_NE(proposal, "") << bare.out;
    Result used = Vorize({"check", "--ini", Ini(name), "--records", "40",
                          "--record-start", proposal, Printout(name)});
    ASSERT_EQ(used.status, 0) << used.err;
    // The proposal must frame the printout the same way the example's own layout does. The next
    // line rules out two framings that agree only because both are empty.
    EXPECT_EQ(FramingOf(used.out), FramingOf(own.out)) << proposal;
    EXPECT_FALSE(FramingOf(own.out).empty());
  }
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
