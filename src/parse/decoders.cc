#include "parse/decoders.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

#include "util/date.h"
#include "util/text.h"

namespace vorize {

namespace {

constexpr size_t kDateLength = 6;    // YYMMDD
constexpr int32_t kMonthColumn = 3;  // columns within YYMMDD
constexpr int32_t kDayColumn = 5;
constexpr int32_t kPartLength = 2;  // each of year, month and day
constexpr uint16_t kHoursPerDay = 24;
constexpr uint16_t kMinutesPerHour = 60;
constexpr uint16_t kMinutesPerHalfDay = 720;
constexpr uint16_t kMinutesPerDay = 1440;
constexpr int32_t kAmPmLength = 2;
// A field cut from one raw line is at most 255 characters long; a longer
// text (never from the driver) takes the slow path through the heap.
constexpr size_t kCostBufferSize = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A 32-bit value taken modulo 65536, as the 16-bit time-of-day arithmetic
// sees it: a negative hour becomes a large one and fails the range test.
uint16_t LowSixteenBits(int32_t value) {
  return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

// Appends `part` to `buffer` (holding *size of `capacity` bytes), cut to
// what still fits. The parts of a date are at most two characters long.
void AppendCut(std::string_view part, char* buffer, size_t capacity,
               size_t* size) {
  for (char c : part) {
    if (*size == capacity) return;
    buffer[(*size)++] = c;
  }
}

// The common cost text, read without a copy: digits with at most one decimal
// point or comma after the first digit, and at most 15 digits in all, so that
// the digits make a double exactly. *value is then what ParseDecimal gives
// the text with its comma made a point: the digits divided once by an exact
// power of ten. False, *value untouched, for any other text.
bool ParsePlainCost(std::string_view text, double* value) {
  constexpr size_t kMaxExactDigits = 15;
  const char* p = text.data();
  const char* const end = p + text.size();
  uint64_t digits = 0;
  while (p != end && IsDigit(*p)) {
    digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
  }
  const size_t whole = static_cast<size_t>(p - text.data());
  if (whole == 0 || whole > kMaxExactDigits) return false;
  int32_t fraction = 0;
  if (p != end) {
    if (*p != '.' && *p != ',') return false;
    const char* const point = p++;
    while (p != end && IsDigit(*p)) {
      digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
    }
    if (p != end) return false;
    fraction = static_cast<int32_t>(end - point - 1);
    if (whole + static_cast<size_t>(fraction) > kMaxExactDigits) return false;
  }
  *value = static_cast<double>(digits) / ExactPowerOfTen(fraction);
  return true;
}

// DecodeInteger of the field at `column`, `length` of `line`, with the
// common case of plain digits decided here rather than in a call.
int32_t DecodeIntegerAt(std::string_view line, int32_t column, int32_t length,
                        bool* parse_ok) {
  // Plain digits have nothing to trim.
  const std::string_view field = SubText(line, column, length);
  int32_t value = 0;
  if (ParseShortDecimal(field, &value)) return value;
  return DecodeInteger(field, parse_ok);
}

// DecodeCost of any text: the first comma made a point, then ParseDecimal.
// Kept out of line, so that the plain path sets up no buffer.
double DecodeAnyCost(std::string_view field, bool* parse_ok) {
  // A decimal comma: only the first one becomes a point, so a text with
  // thousands separators ("1.234,56") is refused rather than misread.
  size_t comma = field.find(',');
  char buffer[kCostBufferSize];
  std::string fallback;
  std::string_view text = field;
  if (comma != std::string_view::npos) {
    char* out = buffer;
    if (field.size() > sizeof(buffer)) {
      fallback.assign(field.data(), field.size());
      out = &fallback[0];
    } else {
      std::memcpy(buffer, field.data(), field.size());
    }
    out[comma] = '.';
    text = std::string_view(out, field.size());
  }
  std::string_view trimmed = Trim(text);
  if (trimmed.empty()) return 0.0;
  double value = 0.0;
  if (!ParseDecimal(trimmed, &value)) *parse_ok = false;
  return value;
}

// The value of two decimal digits.
int TwoDigitValue(const char* text) {
  return (text[0] - '0') * 10 + (text[1] - '0');
}

// The year of a printout without one, as two characters (a year below 10
// with a leading blank): this year, or last year for a month after today's
// (a December record read in January).
void YearFromToday(platform::Platform& os, std::string_view month_text,
                   char* year_text) {
  char today[kDateLength];  // YYMMDD, always digits
  WriteTodayShortDate(os, today);
  int year = TwoDigitValue(today);
  if (CompareOrdinal(month_text, std::string_view(today + 2, 2)) > 0) {
    year = (year == 0) ? 99 : year - 1;
  }
  year_text[0] = year < 10 ? ' ' : static_cast<char>('0' + year / 10);
  year_text[1] = static_cast<char>('0' + year % 10);
}

}  // namespace

int32_t DecodeInteger(std::string_view field, bool* parse_ok) {
  int32_t value = 0;
  // Plain digits have nothing to trim.
  if (ParseShortDecimal(field, &value)) return value;
  std::string_view trimmed = Trim(field);
  if (trimmed.empty()) return 0;
  if (ParseShortDecimal(trimmed, &value)) return value;
  if (!ParseInt32(trimmed, &value)) *parse_ok = false;
  return value;
}

double DecodeCost(std::string_view field, bool* parse_ok) {
  // Trimming before the comma becomes a point trims the same characters.
  double plain = 0.0;
  if (ParsePlainCost(Trim(field), &plain)) return plain;
  return DecodeAnyCost(field, parse_ok);
}

void DecodeCallDate(platform::Platform& os, std::string_view line,
                    uint8_t year_column, uint8_t month_column,
                    uint8_t day_column, DateText* date, bool* parse_ok) {
  const std::string_view month_text = SubText(line, month_column, kPartLength);
  const std::string_view day_text = SubText(line, day_column, kPartLength);

  char today_year[kPartLength];
  std::string_view year_text;
  if (year_column != 0) {
    year_text = SubText(line, year_column, kPartLength);
  } else {
    YearFromToday(os, month_text, today_year);
    year_text = std::string_view(today_year, kPartLength);
  }

  char text[kDateLength];
  size_t size = 0;
  if (year_text.size() == kPartLength && month_text.size() == kPartLength &&
      day_text.size() == kPartLength) {
    // The common case: three whole parts.
    text[0] = year_text[0];
    text[1] = year_text[1];
    text[2] = month_text[0];
    text[3] = month_text[1];
    text[4] = day_text[0];
    text[5] = day_text[1];
    size = kDateLength;
  } else {
    AppendCut(year_text, text, kDateLength, &size);
    AppendCut(month_text, text, kDateLength, &size);
    AppendCut(day_text, text, kDateLength, &size);
  }

  // A line that ends before the month or day column leaves a short date:
  // nothing sensible lies behind its end, so it is refused outright.
  if (size < kDateLength) *parse_ok = false;

  if (*parse_ok) {
    for (size_t i = 0; i < size; ++i) {
      if (text[i] == ' ') text[i] = '0';
      if (!IsDigit(text[i])) {
        *parse_ok = false;
        break;
      }
    }
  }
  date->Assign(std::string_view(text, size));

  if (*parse_ok) {
    // Six digits here. Neither the year nor the day against its month's
    // length is tested.
    const int month = TwoDigitValue(text + kMonthColumn - 1);
    const int day = TwoDigitValue(text + kDayColumn - 1);
    if (month < 1 || month > 12 || day < 1 || day > 31) *parse_ok = false;
  }
}

void DecodeTimeOfDay(std::string_view line, uint8_t hour_column,
                     uint8_t hour_length, uint8_t minute_column,
                     uint8_t minute_length, uint8_t ampm_column,
                     uint16_t* minutes, bool* parse_ok) {
  const uint16_t hours =
      LowSixteenBits(DecodeIntegerAt(line, hour_column, hour_length, parse_ok));
  if (hours >= kHoursPerDay) *parse_ok = false;
  uint16_t total =
      static_cast<uint16_t>(static_cast<uint32_t>(hours) * kMinutesPerHour);

  const uint16_t mins = LowSixteenBits(
      DecodeIntegerAt(line, minute_column, minute_length, parse_ok));
  if (mins >= kMinutesPerHour) *parse_ok = false;
  total = static_cast<uint16_t>(static_cast<uint32_t>(total) + mins);

  if (ampm_column != 0) {
    std::string_view marker = SubText(line, ampm_column, kAmPmLength);
    char upper[kAmPmLength];
    UpperCaseAscii(marker, upper);
    std::string_view t(upper, marker.size());
    if (t == "PM" && total < kMinutesPerHalfDay) {
      total = static_cast<uint16_t>(total + kMinutesPerHalfDay);
    } else if (t == "AM" && total >= kMinutesPerHalfDay) {
      total = static_cast<uint16_t>(total - kMinutesPerHalfDay);
    }
  }

  if (total >= kMinutesPerDay) *parse_ok = false;
  *minutes = total;  // written even when the time is bad
}

void DecodeDuration(std::string_view line, uint8_t hour_column,
                    uint8_t hour_length, uint8_t minute_column,
                    uint8_t minute_length, uint8_t second_column,
                    uint8_t second_length, int32_t* seconds, bool* parse_ok) {
  // Signed 32-bit arithmetic that wraps: computed unsigned, converted back.
  uint32_t total = 0;
  if (hour_column != 0) {
    total = static_cast<uint32_t>(
                DecodeIntegerAt(line, hour_column, hour_length, parse_ok)) *
            3600u;
  }
  if (minute_column != 0) {
    total += static_cast<uint32_t>(DecodeIntegerAt(line, minute_column,
                                                   minute_length, parse_ok)) *
             60u;
  }
  if (second_column != 0) {
    total += static_cast<uint32_t>(
        DecodeIntegerAt(line, second_column, second_length, parse_ok));
  }
  *seconds = static_cast<int32_t>(total);
}

void ExtractDigits(std::string_view text, int32_t start_column, int32_t count,
                   DigitText* digits) {
  char found[DigitText::capacity()];
  size_t size = 0;
  // The window is `count` columns wide. A column below 1 is taken as 1, as
  // SubText does; the window ends at the text's end. 64-bit so that no sum
  // overflows.
  const int64_t first = start_column < 1 ? 1 : start_column;
  int64_t last = first + count - 1;
  if (last > static_cast<int64_t>(text.size())) {
    last = static_cast<int64_t>(text.size());
  }
  if (first <= last) {
    const char* p = text.data() + (first - 1);
    const char* const end = text.data() + last;
    for (; p != end; ++p) {
      const char c = *p;
      // Blanks before the first digit are skipped, a blank after it ends
      // the number; any other character is skipped.
      if (c == ' ' && size != 0) break;
      // Digits beyond the capacity are dropped; the window ends the loop.
      if (IsDigit(c) && size < DigitText::capacity()) found[size++] = c;
    }
  }
  digits->Assign(std::string_view(found, size));
}

void MatchFieldText(std::string_view line, uint8_t column,
                    std::string_view marker, bool* match) {
  if (column == 0 || marker.empty()) return;
  int32_t length =
      marker.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())
          ? std::numeric_limits<int32_t>::max()
          : static_cast<int32_t>(marker.size());
  if (SubText(line, column, length) != marker) *match = false;
}

void ShiftDateBack(DateText* date, int32_t days) {
  const int64_t shifted =
      static_cast<int64_t>(DateToDayNumber(date->view())) - days;
  // Out of the 32-bit range is out of the calendar's range as well: day 0
  // answers six blanks like any other invalid day.
  const int32_t day_number = (shifted < std::numeric_limits<int32_t>::min() ||
                              shifted > std::numeric_limits<int32_t>::max())
                                 ? 0
                                 : static_cast<int32_t>(shifted);
  date->Assign(DayNumberToDate(day_number));
}

}  // namespace vorize
