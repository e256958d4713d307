#include "parse/decoders.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "testing/fake_platform.h"

namespace vorize {
namespace {

// Every decoder that validates is run twice per case: with the flag true it
// must end as the case says; with the flag false it must stay false, whatever
// the text.
const bool kInitialFlags[] = {true, false};

// --- DecodeInteger
// -------------------------------------------------------------

TEST(DecodeIntegerTest, Cases) {
  struct Case {
    const char* field;
    std::optional<int32_t> value;  // unset: any value
    bool ok;
  };
  const Case kCases[] = {
      {"", 0, true},             // empty is a valid zero
      {"    ", 0, true},         // so is all blank
      {" \t0042\r ", 42, true},  // control characters trim like blanks
      {"-7", -7, true},
      {"$1F", 31, true},
      {"-2147483648", std::numeric_limits<int32_t>::min(), true},
      {"12a", 12, false},   // leading digits kept
      {"-12a", 12, false},  // ... without the sign
      {"1 2", 1, false},    // inner blanks are not removed
      {"x", 0, false},
      {"2147483648", std::nullopt, false},  // value left open
  };
  for (const Case& c : kCases) {
    for (bool initial : kInitialFlags) {
      bool ok = initial;
      int32_t value = DecodeInteger(c.field, &ok);
      EXPECT_EQ(initial && c.ok, ok) << '"' << c.field << '"';
      if (c.value) {
        EXPECT_EQ(*c.value, value) << '"' << c.field << '"';
      }
    }
  }
}

// --- DecodeCost
// ----------------------------------------------------------------

TEST(DecodeCostTest, Cases) {
  struct Case {
    const char* field;
    double value;
    bool ok;
  };
  const Case kCases[] = {
      {"", 0.0, true},
      {"   ", 0.0, true},
      {"12,50", 12.5, true},  // decimal comma
      {" 3.75 ", 3.75, true},
      {",5", 0.5, true},
      {"-0,5", -0.5, true},
      {"1.5E2", 150.0, true},
      {"1.234,56", 1234.0, false},  // two points after the comma is replaced
      {"1,2,3", 12.0, false},       // only the first comma is replaced
      {"abc", 0.0, false},
  };
  for (const Case& c : kCases) {
    for (bool initial : kInitialFlags) {
      bool ok = initial;
      double value = DecodeCost(c.field, &ok);
      EXPECT_EQ(initial && c.ok, ok) << '"' << c.field << '"';
      EXPECT_DOUBLE_EQ(c.value, value) << '"' << c.field << '"';
    }
  }
}

TEST(DecodeCostTest, CommaInALongFieldLeavesTheCallersTextAlone) {
  // Longer than any field cut from a line: the slow path.
  std::string field(300, ' ');
  field.replace(290, 4, "7,25");
  const std::string before = field;
  bool ok = true;
  EXPECT_DOUBLE_EQ(7.25, DecodeCost(field, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(before, field);
}

// --- DecodeCallDate
// ------------------------------------------------------------

// The clock pinned by a fake platform.
class DecodeCallDateTest : public ::testing::Test {
 protected:
  testing::FakePlatform platform_;
};

TEST_F(DecodeCallDateTest, PrintedYear) {
  // Year at column 1, month at 3, day at 5.
  struct Case {
    const char* line;
    const char* date;  // the buffer afterwards
    bool ok;
  };
  const Case kCases[] = {
      {"240315", "240315", true},
      {"24 3 5", "240305", true},  // blanks become zeros
      {" 40315", "040315", true},
      {"240231", "240231", true},  // no test of the day against its month
      {"241231", "241231", true},
      {"240101", "240101", true},
      {"241305", "241305", false},  // month 13
      {"240005", "240005", false},  // month 00
      {"240300", "240300", false},  // day 00
      {"240332", "240332", false},  // day 32
      {"2a0315", "2a0315", false},
      // The loop ends at the first non-digit: later blanks stay blanks.
      {"x4 3 5", "x4 3 5", false},
      {"24 3 x", "24030x", false},
      // A line that ends before the day or month column: a short date.
      {"24031", "24031", false},
      {"2403", "2403", false},
      {"24", "24", false},
      {"", "", false},
  };
  for (const Case& c : kCases) {
    DateText date(std::string_view("999999"));
    bool ok = true;
    DecodeCallDate(platform_, c.line, 1, 3, 5, &date, &ok);
    EXPECT_EQ(c.ok, ok) << '"' << c.line << '"';
    EXPECT_EQ(c.date, date.view()) << '"' << c.line << '"';
  }
}

TEST_F(DecodeCallDateTest, FlagAlreadyFalseTouchesNoPosition) {
  DateText date;
  bool ok = false;
  DecodeCallDate(platform_, "24 3 5", 1, 3, 5, &date, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ("24 3 5", date.view());

  ok = false;
  DecodeCallDate(platform_, "240315", 1, 3, 5, &date, &ok);
  EXPECT_FALSE(ok);  // a good date never sets the flag back
  EXPECT_EQ("240315", date.view());
}

TEST_F(DecodeCallDateTest, YearFromTodayAroundNewYear) {
  // Month at column 1, day at column 4, no year printed.
  struct Case {
    platform::CivilDate today;
    const char* line;
    const char* date;
  };
  const Case kCases[] = {
      {{2026, 3, 15}, "12/24", "251224"},  // a later month: last year
      {{2026, 3, 15}, "04/01", "250401"},
      {{2026, 3, 15}, "03/31", "260331"},  // the same month: this year
      {{2026, 3, 15}, "02/10", "260210"},
      {{2026, 3, 15}, " 1/05", "260105"},  // " 1" sorts before "03"
      {{2026, 1, 2}, "12/31", "251231"},
      {{2026, 1, 2}, "01/01", "260101"},
      {{2026, 12, 31}, "12/31", "261231"},
      {{2000, 1, 5}, "12/31", "991231"},  // year 00 goes back to 99
      {{2001, 1, 5}, "12/31", "001231"},  // year 0 is written " 0"
      {{2009, 3, 1}, "05/01", "080501"},  // a one-digit year gets a zero
      {{2010, 1, 1}, "12/01", "091201"},
  };
  for (const Case& c : kCases) {
    platform_.today = c.today;
    DateText date;
    bool ok = true;
    DecodeCallDate(platform_, c.line, 0, 1, 4, &date, &ok);
    EXPECT_TRUE(ok) << c.line << " on " << c.today.year << "-" << c.today.month;
    EXPECT_EQ(c.date, date.view())
        << c.line << " on " << c.today.year << "-" << c.today.month;
  }
}

TEST_F(DecodeCallDateTest, YearFromTodayFollowsTheClockBetweenCalls) {
  // Nothing is remembered from one call to the next.
  DateText date;
  bool ok = true;
  platform_.today = {2026, 1, 2};
  DecodeCallDate(platform_, "12/31", 0, 1, 4, &date, &ok);
  EXPECT_EQ("251231", date.view());
  platform_.today = {2027, 12, 31};
  DecodeCallDate(platform_, "12/31", 0, 1, 4, &date, &ok);
  EXPECT_EQ("271231", date.view());
  EXPECT_TRUE(ok);
}

TEST_F(DecodeCallDateTest, YearFromTodayWithAShortLine) {
  platform_.today = {2026, 3, 15};
  DateText date;
  bool ok = true;
  DecodeCallDate(platform_, "03/", 0, 1, 4, &date, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ("2603", date.view());
}

// --- DecodeTimeOfDay
// -----------------------------------------------------------

TEST(DecodeTimeOfDayTest, Cases) {
  struct Case {
    const char* line;
    uint8_t hour_column, hour_length, minute_column, ampm_column;
    uint16_t minutes;  // written even when bad
    bool ok;
  };
  const Case kCases[] = {
      {"12:30 PM", 1, 2, 4, 7, 750, true},  // noon stays noon
      {"12:30 AM", 1, 2, 4, 7, 30, true},   // midnight hour
      {"12:00 AM", 1, 2, 4, 7, 0, true},
      {"12:00 PM", 1, 2, 4, 7, 720, true},
      {"11:59 pm", 1, 2, 4, 7, 1439, true},
      {"01:00 PM", 1, 2, 4, 7, 780, true},
      {"13:00 PM", 1, 2, 4, 7, 780, true},  // PM past noon: unchanged
      {"13:00 AM", 1, 2, 4, 7, 60, true},   // AM past noon: moved back
      {"00:00 AM", 1, 2, 4, 7, 0, true},
      {"11:59 P", 1, 2, 4, 7, 719, true},  // a cut marker is no marker
      {"12:30 XM", 1, 2, 4, 7, 750, true},
      {"12:30 PM", 1, 2, 4, 0, 750, true},  // no AM/PM column
      {"23:59", 1, 2, 4, 0, 1439, true},
      {"  :  ", 1, 2, 4, 0, 0, true},        // blank fields are zero
      {"24:00", 1, 2, 4, 0, 1440, false},    // hour 24
      {"23:60", 1, 2, 4, 0, 1440, false},    // minute 60
      {"24:00 AM", 1, 2, 4, 7, 720, false},  // brought back, hour still bad
      {"1a:00", 1, 2, 4, 0, 60, false},
      // Negative parts are large unsigned 16-bit numbers; the sums wrap.
      {"-1:00", 1, 2, 4, 0, 65476, false},  // 65535 * 60 mod 65536
      {"-1:30", 1, 2, 4, 0, 65506, false},
      {"00:-1", 1, 2, 4, 0, 65535, false},
      {"01:-1", 1, 2, 4, 0, 59, false},    // 60 + 65535 wraps to 59
      {"1093:00", 1, 4, 6, 0, 44, false},  // 1093 * 60 wraps to 44
      {"-1:00 PM", 1, 2, 4, 7, 65476, false},
      {"11:-1 PM", 1, 2, 4, 7, 1379, false},  // 660 + 65535 wraps, then PM
      {"", 1, 2, 4, 7, 0, true},
  };
  for (const Case& c : kCases) {
    for (bool initial : kInitialFlags) {
      uint16_t minutes = 12345;
      bool ok = initial;
      DecodeTimeOfDay(c.line, c.hour_column, c.hour_length, c.minute_column, 2,
                      c.ampm_column, &minutes, &ok);
      EXPECT_EQ(initial && c.ok, ok) << '"' << c.line << '"';
      EXPECT_EQ(c.minutes, minutes) << '"' << c.line << '"';
    }
  }
}

// --- DecodeDuration
// ------------------------------------------------------------

TEST(DecodeDurationTest, Cases) {
  struct Case {
    const char* line;
    uint8_t hour_column, hour_length, minute_column, minute_length,
        second_column, second_length;
    int32_t seconds;
    bool ok;
  };
  const Case kCases[] = {
      {"01:02:03", 1, 2, 4, 2, 7, 2, 3723, true},
      {"75 30", 0, 2, 1, 2, 4, 2, 4530, true},  // no range test on parts
      {"00:00:90", 1, 2, 4, 2, 7, 2, 90, true},
      {"2:120:05", 1, 1, 3, 3, 7, 2, 14405, true},
      {"01:02:03", 0, 2, 0, 2, 0, 2, 0, true},  // nothing printed
      {"01:02:03", 1, 2, 0, 2, 0, 2, 3600, true},
      {"  :  :  ", 1, 2, 4, 2, 7, 2, 0, true},
      {"", 1, 2, 4, 2, 7, 2, 0, true},
      {"-1:00:00", 1, 2, 4, 2, 7, 2, -3600, true},
      {"1a:00:05", 1, 2, 4, 2, 7, 2, 3605, false},  // the bad part counts
      {"01:0a:05", 1, 2, 4, 2, 7, 2, 3605, false},
      // Signed 32-bit wrap-around.
      {"596524", 1, 6, 0, 2, 0, 2, -2147480896, true},
      {"01 2147483647", 0, 2, 1, 2, 4, 10, -2147483589, true},
  };
  for (const Case& c : kCases) {
    for (bool initial : kInitialFlags) {
      int32_t seconds = 777;
      bool ok = initial;
      DecodeDuration(c.line, c.hour_column, c.hour_length, c.minute_column,
                     c.minute_length, c.second_column, c.second_length,
                     &seconds, &ok);
      EXPECT_EQ(initial && c.ok, ok) << '"' << c.line << '"';
      EXPECT_EQ(c.seconds, seconds) << '"' << c.line << '"';
    }
  }
}

// --- ExtractDigits
// -------------------------------------------------------------

TEST(ExtractDigitsTest, Cases) {
  const std::string kThirty = "123456789012345678901234567890";
  struct Case {
    std::string text;
    int32_t start_column;
    int32_t count;
    const char* digits;
  };
  const Case kCases[] = {
      {"  12-34 56", 1, 12, "1234"},  // leading junk skipped, blank ends
      {"  12-34 56", 1, 3, "1"},      // the window is columns 1 to 3
      {"  12-34 56", 3, 2, "12"},
      {"  12-34 56", 8, 12, "56"},  // a blank before the first digit
      {"  12-34 56", 11, 12, ""},   // past the end
      {"  12-34 56", 1, 0, ""},
      {"  12-34 56", 1, -1, ""},
      {"12345", 1, 3, "123"},  // never more than count
      {"1\t2 3", 1, 9, "12"},  // only a blank ends the field
      {"abc", 1, 3, ""},
      {"", 1, 5, ""},
      {"123", 0, 2, "12"},  // a column below 1 is column 1
      {kThirty, 1, 255, "123456789012345678901234"},  // capacity 24
  };
  for (const Case& c : kCases) {
    DigitText digits(std::string_view("stale"));
    ExtractDigits(c.text, c.start_column, c.count, &digits);
    EXPECT_EQ(c.digits, digits.view())
        << '"' << c.text << "\" " << c.start_column << " " << c.count;
  }
}

// --- MatchFieldText
// ------------------------------------------------------------

TEST(MatchFieldTextTest, Cases) {
  struct Case {
    const char* line;
    uint8_t column;
    const char* marker;
    bool match;  // from a flag that was true
  };
  const Case kCases[] = {
      {"X IN 12", 3, "IN", true},
      {"X IN 12", 3, "in", false},  // case matters
      {"X IN 12", 2, "IN", false},
      {"X I", 3, "IN", false},     // cut by the end of the line
      {"X IN", 9, "IN", false},    // past the end
      {"X IN 12", 0, "IN", true},  // no column: unchanged
      {"X IN 12", 3, "", true},    // no marker: unchanged
  };
  for (const Case& c : kCases) {
    for (bool initial : kInitialFlags) {
      bool match = initial;
      MatchFieldText(c.line, c.column, c.marker, &match);
      EXPECT_EQ(initial && c.match, match)
          << '"' << c.line << "\" " << int{c.column} << " " << c.marker;
    }
  }
}

// --- ShiftDateBack
// -------------------------------------------------------------

TEST(ShiftDateBackTest, Cases) {
  const std::string kBlanks(6, ' ');
  struct Case {
    const char* date;
    int32_t days;
    std::string result;
  };
  const Case kCases[] = {
      {"000301", 1, "000229"},  // leap year 2000
      {"010301", 1, "010228"},
      {"240301", 1, "240229"},
      {"240229", -1, "240301"},
      {"000101", 1, "991231"},  // back over the century
      {"991231", -1, "000101"},
      {"240315", 0, "240315"},
      {"990231", 0, "990303"},  // 0 days normalises a day past its month
      {"240115", 366, "230114"},
      // The range is 1 January 1960 to 31 December 2059.
      {"591231", 0, "591231"},
      {"591231", -1, kBlanks},
      {"650101", 0, kBlanks},       // read as 2065
      {"900101", 10958, "600101"},  // 1 January 1960
      {"900101", 10959, kBlanks},
      // Invalid dates.
      {"241301", 0, kBlanks},
      {"      ", 0, kBlanks},
      {"", 0, kBlanks},
      {"2403", 0, kBlanks},
      // Extreme day counts neither overflow nor land in range.
      {"240101", std::numeric_limits<int32_t>::min(), kBlanks},
      {"240101", std::numeric_limits<int32_t>::max(), kBlanks},
  };
  for (const Case& c : kCases) {
    DateText date{std::string_view(c.date)};
    ShiftDateBack(&date, c.days);
    EXPECT_EQ(c.result, date.view()) << '"' << c.date << "\" " << c.days;
  }
}

}  // namespace
}  // namespace vorize
