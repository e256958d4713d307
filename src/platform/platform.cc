/*
 * Parses the text that pins today's date and picks the platform the core uses: a test's
 * replacement if set, else the native one.
 */
#include "platform/platform.h"

namespace vorize {
namespace platform {
namespace {
Platform* g_override = nullptr;

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
}  // namespace

bool ParseTodayText(const char* text, CivilDate* date) {
  static constexpr int kDaysInMonth[13] = {0,  31, 28, 31, 30, 31, 30,
                                           31, 31, 30, 31, 30, 31};
  if (text == nullptr) return false;
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  // Four year digits, then two month and two day digits; any non-digit fails.
  for (int part = 0; part < 3; ++part) {
    for (int k = 0; k < widths[part]; ++k, ++text) {
      if (*text < '0' || *text > '9') return false;
      parts[part] = parts[part] * 10 + (*text - '0');
    }
  }
  // Text after the eighth digit fails the parse.
  if (*text != '\0') return false;
  const int year = parts[0], month = parts[1], day = parts[2];
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  // The bool adds February's leap day, so day 29 passes only in leap years.
  if (day > kDaysInMonth[month] + (month == 2 && IsLeapYear(year))) {
    return false;
  }
  *date = CivilDate{year, month, day};
  return true;
}

Platform& Current() { return g_override != nullptr ? *g_override : Native(); }

void SetForTesting(Platform* platform) { g_override = platform; }

}  // namespace platform
}  // namespace vorize
