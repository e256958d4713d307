#include "util/date.h"

#include "platform/platform.h"
#include "util/text.h"

namespace vorize {

namespace {

// Days before the first of each month in a year without 29 February; index 0
// is unused so that months index it directly.
constexpr int32_t kDaysBeforeMonth[13] = {0,   0,   31,  59,  90,  120, 151,
                                          181, 212, 243, 273, 304, 334};
constexpr int32_t kDaysInFourYears = 4 * 365 + 1;
// Days of a group of four years up to 28 February of its fourth, leap, year.
constexpr int32_t kLastDayBeforeLeapDay = 3 * 365 + 31 + 28;
// 1 January 1960 and 31 December 2059: the span of dates the driver makes.
constexpr int32_t kFirstDayNumber = 715525;
constexpr int32_t kLastDayNumber = 752049;
// A date text is at most YYYYMMDD long; a YYMMDD text uses the first six.
constexpr size_t kDateTextMax = 8;
constexpr char kNoDate[] = "      ";

// Writes `value` as `width` digits with leading zeros to out[0..width-1],
// keeping its lowest digits should it not fit, so the text always has its
// fixed length. A negative value writes zeros.
void WriteDigits(int value, int width, char* out) {
  unsigned magnitude = value < 0 ? 0u : static_cast<unsigned>(value);
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
}

}  // namespace

void WriteTodayShortDate(platform::Platform& os, char* out) {
  const platform::CivilDate today = os.LocalToday();
  // The lowest two of the year's four digits.
  WriteDigits(today.year, 2, out);
  WriteDigits(today.month, 2, out + 2);
  WriteDigits(today.day, 2, out + 4);
}

int32_t DateToDayNumber(std::string_view date) {
  date =
      date.substr(0, date.size() < kDateTextMax ? date.size() : kDateTextMax);
  if (CompareOrdinal(date, "        ") <= 0) return 0;

  int32_t year2, month, day;
  // A two-character year is 0 to 99; "-1" parses but names no year.
  if (!ParseInt32(SubText(date, 1, 2), &year2) || year2 < 0) return 0;
  if (!ParseInt32(SubText(date, 3, 2), &month) || month < 1 || month > 12) {
    return 0;
  }
  // The day is not held against the month's length: 31 February is 3 March.
  if (!ParseInt32(SubText(date, 5, 2), &day) || day < 1 || day > 31) return 0;

  int32_t year = year2 > 89 ? 1900 + year2 : 2000 + year2;
  int32_t n = kDaysBeforeMonth[month] + day;
  if (year % 4 == 0 && month > 2) ++n;
  return n + (year - 1) * 365 + (year - 1) / 4;
}

std::string DayNumberToDate(int32_t day_number) {
  if (day_number < kFirstDayNumber || day_number > kLastDayNumber) {
    return kNoDate;
  }
  int32_t groups = (day_number - 1) / kDaysInFourYears;
  int32_t r = day_number - kDaysInFourYears * groups;  // 1..1461
  int32_t year = 4 * groups;
  int32_t leap = r > kLastDayBeforeLeapDay ? 1 : 0;
  int32_t k = (r - leap - 1) / 365;
  r -= 365 * k;
  year += k + 1;
  int32_t month = 12;
  while (month > 1 && kDaysBeforeMonth[month] >= r - leap) --month;
  // January and February of the leap year come before the leap day.
  if (r < 61 && k == 3) leap = 0;
  int32_t day = r - leap - kDaysBeforeMonth[month];

  char text[6];
  WriteDigits(year % 100, 2, text);
  WriteDigits(month, 2, text + 2);
  WriteDigits(day, 2, text + 4);
  return std::string(text, sizeof text);
}

}  // namespace vorize
