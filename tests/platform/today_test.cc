/*
 * Checks that ParseTodayText accepts only eight digits naming a real calendar day, from year 1 on,
 * and fills the date only then; on every rejection the date it was given keeps its prior value.
 */
#include <string>

#include "gtest/gtest.h"
#include "platform/platform.h"

namespace vorize {
namespace platform {
namespace {

TEST(ParseTodayText, OnlyYYYYMMDDOfARealDay) {
  struct Case {
    const char* text;
    bool ok;
    CivilDate date;
  };
  // Covers the century leap rule (2000 has 29 February, 2100 does not), month 13, day 0, year 0,
  // seven and nine characters, separators, a leading space, empty text and null.
  const Case kCases[] = {
      {"20240229", true, {2024, 2, 29}},
      {"19991231", true, {1999, 12, 31}},
      {"20000229", true, {2000, 2, 29}},
      {"00010101", true, {1, 1, 1}},
      {"20230229", false, {}},  // no such day
      {"21000229", false, {}},
      {"20241301", false, {}},
      {"20240100", false, {}},
      {"00000101", false, {}},
      {"2024022", false, {}},
      {"202402290", false, {}},
      {"2024-2-1", false, {}},
      {" 2024022", false, {}},
      {"", false, {}},
      {nullptr, false, {}},
  };
  for (const Case& c : kCases) {
    // Seeded with 7/7/7, so a parser that writes into the date before rejecting the text shows up
    // here.
    CivilDate date{7, 7, 7};
    const std::string shown = c.text == nullptr ? "(null)" : c.text;
    EXPECT_EQ(c.ok, ParseTodayText(c.text, &date)) << shown;
    // An accepted case must yield its own date, and a rejected one must leave the seed untouched.
    const CivilDate want = c.ok ? c.date : CivilDate{7, 7, 7};
    EXPECT_EQ(want.year, date.year) << shown;
    EXPECT_EQ(want.month, date.month) << shown;
    EXPECT_EQ(want.day, date.day) << shown;
  }
}

}  // namespace
}  // namespace platform
}  // namespace vorize
