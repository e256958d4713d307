#include "util/date.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "gtest/gtest.h"
#include "testing/fake_platform.h"

namespace vorize {
namespace {

// YYMMDD of a civil date.
std::string ShortDate(int year, int month, int day) {
  std::string text;
  for (int part : {year % 100, month, day}) {
    text += static_cast<char>('0' + part / 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text;
}

int DaysInMonth(int year, int month) {
  static const int kDays[13] = {0,  31, 28, 31, 30, 31, 30,
                                31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kDays[month] + (month == 2 && leap ? 1 : 0);
}

TEST(DateTest, DateToDayNumber) {
  struct Case {
    std::string_view date;
    int32_t want;
  };
  const Case cases[] = {
      {"000101", 730135},
      {"900101", 726483},
      {"991231", 730134},
      {"000229", 730194},  // 2000 leaps
      {"000301", 730195},
      {"890101", 762643},    // 00 to 89 are 2000 to 2089
      {"600101", 752050},    // so 60 is 2060, not 1960
      {"00010199", 730135},  // only the first six characters are the date
      {" 90101", 733423},    // a leading blank is skipped: 2009
      {"9 0101", 0},         // a trailing one fails
      {"-10101", 0},         // a negative year is no year
      {"991301", 0},
      {"990001", 0},
      {"990100", 0},
      {"990132", 0},
      {"99ab01", 0},
      {"99010", 0},
      {"", 0},
      {"      ", 0},
      {"         1", 0},  // eight blanks first: only 8 characters count
      {"\x01"
       "90101",
       0},  // sorts below the blanks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateToDayNumber(c.date), c.want) << "\"" << c.date << "\"";
  }
  // The day is not held against the month's length.
  EXPECT_EQ(DateToDayNumber("990231"), DateToDayNumber("990303"));
  EXPECT_EQ(DateToDayNumber("960230"), DateToDayNumber("960301"));
}

TEST(DateTest, DayNumberToDate) {
  struct Case {
    int32_t day_number;
    std::string_view want;
  };
  const Case cases[] = {
      {715525, "600101"},
      {752049, "591231"},
      {730194, "000229"},
      {726483, "900101"},
      {715524, "      "},
      {752050, "      "},
      {0, "      "},
      {-1, "      "},
      {std::numeric_limits<int32_t>::min(), "      "},
      {std::numeric_limits<int32_t>::max(), "      "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumberToDate(c.day_number), c.want) << c.day_number;
  }
}

// Walks every civil date from 1960 to 2059: each day number gives its date,
// and from 1990 on (where two-digit years are read back as written) the date
// gives its day number.
TEST(DateTest, ConversionsAreInverseOverTheWholeSpan) {
  int32_t n = 715525;
  for (int year = 1960; year <= 2059; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(year, month); ++day, ++n) {
        std::string date = ShortDate(year, month, day);
        ASSERT_EQ(DayNumberToDate(n), date) << n;
        if (year >= 1990) {
          ASSERT_EQ(DateToDayNumber(date), n) << date;
        }
      }
    }
  }
  EXPECT_EQ(n, 752050);
}

// The clock of a fake platform; the test platform is where a test moves
// today's date.
class TodayTest : public ::testing::Test {
 protected:
  testing::FakePlatform platform_;
};

TEST_F(TodayTest, ComesFromThePlatformClock) {
  const struct {
    platform::CivilDate today;
    const char* want;
  } cases[] = {{{2026, 3, 15}, "260315"},
               {{1999, 12, 1}, "991201"},
               {{2005, 1, 9}, "050109"}};
  for (const auto& c : cases) {
    platform_.today = c.today;
    char text[6];
    WriteTodayShortDate(platform_, text);
    EXPECT_EQ(std::string(text, sizeof text), c.want);
  }
}

}  // namespace
}  // namespace vorize
