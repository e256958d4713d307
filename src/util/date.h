// Today's date as text and the YYMMDD <-> day number arithmetic.
#ifndef VORIZE_UTIL_DATE_H_
#define VORIZE_UTIL_DATE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vorize {

namespace platform {
class Platform;
}  // namespace platform

// Today's local date as YYMMDD (the lowest two digits of the year), from
// `os` (which VORIZE_TODAY pins; tests pass a fake), written to out[0..5]
// without a string: the form the parser asks for on every raw record of a
// printout without a year.
void WriteTodayShortDate(platform::Platform& os, char* out);

// Day number of a YYMMDD text (first 8 characters considered), 0 if invalid.
// Day 1 is 1 January of year 1 in a calendar where every fourth year leaps.
int32_t DateToDayNumber(std::string_view date);
// YYMMDD of a day number, or six blanks outside 715525..752049.
std::string DayNumberToDate(int32_t day_number);

}  // namespace vorize

#endif  // VORIZE_UTIL_DATE_H_
