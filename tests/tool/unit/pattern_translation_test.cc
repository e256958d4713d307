// Pattern layouts on inputs found by fuzzing: a field running over the line
// break of a multi-line record, and a notation of many optional parts
// reading a value it does not fit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "vorize/notation.h"
#include "vorize/paths.h"
#include "vorize/canonical_line.h"
#include "vorize/pattern_layout.h"

namespace vorize {
namespace tool {
namespace {

class PatternTranslationTest : public ::testing::Test {
 protected:
  // Loads `text` as the layout's INI file.
  void Load(const std::string& text) {
    std::string error;
    ASSERT_TRUE(dir_.Create("vorize-pattern-test-", &error)) << error;
    const std::string ini = dir_.path() + "/layout.ini";
    std::ofstream(ini, std::ios::binary) << text;
    ASSERT_TRUE(LoadPatternLayout(ini, &layout_, &error)) << error;
  }

  TempDirectory dir_;
  PatternLayout layout_;
};

TEST_F(PatternTranslationTest, FieldOverALineBreakStaysOnTheCanonicalLine) {
  // The dialled number and the account code wrap onto the record's
  // second line.
  Load(
      "[vorize.pattern]\n"
      "record1 = ^(?<extension>\\d+) (?<number>[\\d\\s]+?) "
      "A=(?<account>[^=]+?) S=(?<duration_seconds>\\d+)$\n");
  const Translation t =
      Translate(layout_, {"201 0301", "234567 A=12", "34 S=61"}, {});
  ASSERT_EQ(Translation::kLine, t.kind) << t.message;
  EXPECT_EQ(std::string::npos, t.line.find('\n')) << t.line;
  EXPECT_NE(std::string::npos, t.line.find(" 0301234567 ")) << t.line;
  EXPECT_NE(std::string::npos, t.line.find(" 12 34 ")) << t.line;
}

TEST(NotationTest, ManyOptionalPartsReadEachPositionOnce) {
  // Every way of splitting the digits between the optional hours is tried
  // before a value that does not fit is refused; without remembering the
  // positions already refused that takes longer than any test run.
  std::string text;
  for (int i = 0; i < 24; ++i) text += "[H]";
  text += "x";
  Notation notation;
  std::string error;
  ASSERT_TRUE(notation.Compile(text, Notation::Kind::kTime, &error)) << error;
  const std::string digits(40, '1');
  const struct {
    std::string value;
    bool fits;
  } cases[] = {
      {digits + "y", false},
      {digits + "x", true},
      {digits + digits + "x", false},  // more digits than the parts hold
      {"x", true},
  };
  for (const auto& c : cases) {
    Notation::Parts parts;
    EXPECT_EQ(c.fits, notation.Read(c.value, &parts)) << c.value;
  }
}

}  // namespace
}  // namespace tool
}  // namespace vorize
