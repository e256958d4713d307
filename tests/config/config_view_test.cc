/*
 * Tests the views that explain a loaded driver configuration: one row per key, the chosen time
 * mode with its reasons, and the section's keys checked against the known names. Each case writes
 * an ini body under "[pbx]" into a temp directory and loads it through LoadDriverConfig on the
 * real platform. The views are therefore checked against what the loader really read.
 */
#include "config/config_view.h"

#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/fake_platform.h"

namespace vorize {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

// Every call rewrites the same pbx.ini and loads it into a fresh record, so nothing carries over
// between cases sharing one TempDir.
DriverConfig LoadText(const TempDir& dir, const std::string& body) {
  WriteFileBytes(dir.File("pbx.ini"), "[pbx]\n" + body);
  DriverConfig config;
  LoadDriverConfig(platform::Current(), dir.File("pbx.ini"), &config);
  return config;
}

// On a missing key it records a failure and returns a static empty row, so the caller's field
// checks still run against a valid reference.
const ConfigRow& Row(const std::vector<ConfigRow>& rows, const char* key) {
  for (const ConfigRow& row : rows) {
    if (row.key == key) return row;
  }
  static const ConfigRow kNone;
  ADD_FAILURE() << "no row " << key;
  return kNone;
}

// A default record must still give a row for every key, in the order DriverConfigKeys lists them.
TEST(DescribeConfig, OneRowPerKeyInReadingOrder) {
  std::vector<ConfigRow> rows = DescribeConfig(DriverConfig());
  std::vector<std::string> keys;
  for (const ConfigRow& row : rows) keys.push_back(row.key);
  EXPECT_EQ(DriverConfigKeys(), keys);
}

// "ACCOUNT_LEN=15;2" reads like a position but is capped to length 12. LENMM_POS takes its line
// from LENHH_POS, so its own ";4" is dropped and line_of names that key. LENMM_LEN, CLASIC_FORMAT
// and IS_ENDE_CODE are absent and show their defaults.
TEST(DescribeConfig, ShowsWhatEachKindOfKeyGave) {
  TempDir dir;
  std::vector<ConfigRow> rows = DescribeConfig(LoadText(
      dir,
      "TG_POS=12;3\nTG_LEN=4\nACCOUNT_LEN=15;2\nCOST_DIV=100\n"
      "LENHH_POS=5;2\nLENMM_POS=8;4\nACCOUNT_LZERO=N\nIS_TELEX_CODE=TX\n"));
  struct Case {
    const char* key;
    ConfigKeyKind kind;
    std::optional<int> line, column, length;
    std::optional<std::string> value;
    std::string line_of;
  } cases[] = {
      {"TG_POS", ConfigKeyKind::kPosition, 3, 12, {}, {}, ""},
      {"TG_LEN", ConfigKeyKind::kLength, {}, {}, 4, {}, ""},
      {"ACCOUNT_LEN", ConfigKeyKind::kLengthAsPosition, {}, {}, 12, {}, ""},
      {"COST_DIV", ConfigKeyKind::kDivisor, {}, {}, {}, "100", ""},
      {"LENHH_POS", ConfigKeyKind::kPosition, 2, 5, {}, {}, ""},
      {"LENMM_POS", ConfigKeyKind::kColumn, {}, 8, {}, {}, "LENHH_POS"},
      {"LENMM_LEN", ConfigKeyKind::kLength, {}, {}, 2, {}, ""},
      {"ACCOUNT_LZERO", ConfigKeyKind::kFlag, {}, {}, {}, "N", ""},
      {"CLASIC_FORMAT", ConfigKeyKind::kFlag, {}, {}, {}, "N", ""},
      {"IS_TELEX_CODE", ConfigKeyKind::kText, {}, {}, {}, "TX", ""},
      {"IS_ENDE_CODE", ConfigKeyKind::kText, {}, {}, {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const ConfigRow& row = Row(rows, c.key);
    EXPECT_EQ(c.kind, row.kind);
    EXPECT_EQ(c.line, row.line);
    EXPECT_EQ(c.column, row.column);
    EXPECT_EQ(c.length, row.length);
    EXPECT_EQ(c.value, row.value);
    EXPECT_EQ(c.line_of, row.line_of);
  }
}

// Start mode needs TIMEHH_POS plus a duration column. End mode needs a duration and an end column.
// Only substrings of `why` are checked, so the surrounding wording may change.
TEST(ExplainTimeMode, NamesTheColumnsThatDecided) {
  struct Case {
    std::string body;
    int32_t mode;
    std::vector<std::string> mentions;
  } cases[] = {
      {"TIMEHH_POS=1\nLENMM_POS=20\nENDHH_POS=30\n",
       kTimeModeStart,
       {"TIMEHH_POS column 1", "LENMM_POS column 20"}},
      {"LENHH_POS=20\nENDMM_POS=30\n",
       kTimeModeEnd,
       {"LENHH_POS column 20", "ENDMM_POS column 30"}},
      {"TIMEHH_POS=1\n", kTimeModeNone, {"TIMEHH_POS column 1", "no duration"}},
      {"TIMEMM_POS=3\nLENHH_POS=20\nENDHH_POS=30\n",
       kTimeModeNone,
       {"TIMEMM_POS column 3 without TIMEHH_POS"}},
      {"", kTimeModeNone, {"no duration column"}},
      {"LENSS_POS=9\n", kTimeModeNone, {"LENSS_POS column 9", "end column"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    DriverConfig config = LoadText(dir, c.body);
    TimeModeExplanation e = ExplainTimeMode(config);
    EXPECT_EQ(c.mode, e.mode);
    // The explanation must agree with the mode the loader itself stored.
    EXPECT_EQ(config.time_mode, e.mode);
    for (const std::string& text : c.mentions) {
      EXPECT_NE(std::string::npos, e.why.find(text)) << e.why;
    }
  }
}

// Keys keep their file order and spelling. The [other] section and the ";"-commented line are
// skipped.
TEST(SectionKeys, ListsPbxAndFlagsWhatTheDriverDoesNotRead) {
  TempDir dir;
  WriteFileBytes(dir.File("pbx.ini"),
                 "[other]\nOTHER=1\n[pbx]\nTG_POS=1\ntrunk_pos=2\nTRUNK_PSO=3\n"
                 ";COST_DIV=4\nIN_CHK_STRING=5\nZZZZZZZZZZZZZZZZZZZZ=6\n");
  std::vector<std::string> keys =
      SectionKeys(platform::Current(), dir.File("pbx.ini"));
  EXPECT_EQ((std::vector<std::string>{"TG_POS", "trunk_pos", "TRUNK_PSO",
                                      "IN_CHK_STRING", "ZZZZZZZZZZZZZZZZZZZZ"}),
            keys);

  // The lower-case "trunk_pos" is not flagged, so matching ignores case. TRUNK_PSO is two
  // substitutions from TRUNK_POS, and IN_CHK_STRING is three deletions from IN_CHK_STR.
  std::vector<UnknownKey> unknown = UnknownKeys(keys);
  ASSERT_EQ(3u, unknown.size());
  EXPECT_EQ("TRUNK_PSO", unknown[0].key);
  EXPECT_EQ("TRUNK_POS", unknown[0].nearest);
  EXPECT_EQ(2u, unknown[0].distance);
  EXPECT_EQ("IN_CHK_STRING", unknown[1].key);
  EXPECT_EQ("IN_CHK_STR", unknown[1].nearest);
  EXPECT_EQ(3u, unknown[1].distance);
  EXPECT_EQ("ZZZZZZZZZZZZZZZZZZZZ", unknown[2].key);

  // A missing file gives an empty list, not a failure.
  EXPECT_TRUE(
      SectionKeys(platform::Current(), dir.File("missing.ini")).empty());
}

}  // namespace
}  // namespace vorize
