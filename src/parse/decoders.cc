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
// what still fits.
void AppendCut(std::string_view part, char* buffer, size_t capacity,
               size_t* size) {
  size_t room = capacity - *size;
  size_t n = part.size() < room ? part.size() : room;
  if (n != 0) std::memcpy(buffer + *size, part.data(), n);
  *size += n;
}

// The year of a printout without one: this year, or last year for a month
// after today's (a December record read in January).
std::string YearFromToday(std::string_view month_text) {
  const std::string today = TodayShortDate();
  int32_t year = TextToIntOrZero(SubText(today, 1, 2));
  if (CompareOrdinal(month_text, SubText(today, 3, 2)) > 0) {
    year = (year == 0) ? 99 : year - 1;
  }
  return IntToTextWidth(year, 2);
}

}  // namespace

int32_t DecodeInteger(std::string_view field, bool* parse_ok) {
  std::string_view trimmed = Trim(field);
  if (trimmed.empty()) return 0;
  int32_t value = 0;
  if (!ParseInt32(trimmed, &value)) *parse_ok = false;
  return value;
}

double DecodeCost(std::string_view field, bool* parse_ok) {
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

void DecodeCallDate(std::string_view line, uint8_t year_column,
                    uint8_t month_column, uint8_t day_column, DateText* date,
                    bool* parse_ok) {
  const std::string_view month_text = SubText(line, month_column, kPartLength);
  const std::string_view day_text = SubText(line, day_column, kPartLength);

  char text[kDateLength];
  size_t size = 0;
  if (year_column != 0) {
    AppendCut(SubText(line, year_column, kPartLength), text, kDateLength,
              &size);
  } else {
    AppendCut(YearFromToday(month_text), text, kDateLength, &size);
  }
  AppendCut(month_text, text, kDateLength, &size);
  AppendCut(day_text, text, kDateLength, &size);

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
    // Neither the year nor the day against its month's length is tested.
    const std::string_view assembled(text, size);
    const std::string_view month =
        SubText(assembled, kMonthColumn, kPartLength);
    const std::string_view day = SubText(assembled, kDayColumn, kPartLength);
    bool in_range =
        CompareOrdinal(month, "01") >= 0 && CompareOrdinal(month, "12") <= 0 &&
        CompareOrdinal(day, "01") >= 0 && CompareOrdinal(day, "31") <= 0;
    if (!in_range) *parse_ok = false;
  }
}

void DecodeTimeOfDay(std::string_view line, uint8_t hour_column,
                     uint8_t hour_length, uint8_t minute_column,
                     uint8_t minute_length, uint8_t ampm_column,
                     uint16_t* minutes, bool* parse_ok) {
  const uint16_t hours = LowSixteenBits(
      DecodeInteger(SubText(line, hour_column, hour_length), parse_ok));
  if (hours >= kHoursPerDay) *parse_ok = false;
  uint16_t total =
      static_cast<uint16_t>(static_cast<uint32_t>(hours) * kMinutesPerHour);

  const uint16_t mins = LowSixteenBits(
      DecodeInteger(SubText(line, minute_column, minute_length), parse_ok));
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
    total = static_cast<uint32_t>(DecodeInteger(
                SubText(line, hour_column, hour_length), parse_ok)) *
            3600u;
  }
  if (minute_column != 0) {
    total += static_cast<uint32_t>(DecodeInteger(
                 SubText(line, minute_column, minute_length), parse_ok)) *
             60u;
  }
  if (second_column != 0) {
    total += static_cast<uint32_t>(
        DecodeInteger(SubText(line, second_column, second_length), parse_ok));
  }
  *seconds = static_cast<int32_t>(total);
}

void ExtractDigits(std::string_view text, int32_t start_column, int32_t count,
                   DigitText* digits) {
  char found[DigitText::capacity()];
  size_t size = 0;
  // The window is `count` columns wide. A column below 1 is taken as 1, as
  // SubText does. 64-bit so that no sum overflows.
  int64_t position = start_column < 1 ? 1 : start_column;
  const int64_t last = position + count - 1;
  while (static_cast<int64_t>(size) < count) {
    if (position > static_cast<int64_t>(text.size())) break;
    if (position > last) break;
    const char c = text[static_cast<size_t>(position - 1)];
    if (size != 0 && c == ' ') break;
    // Digits beyond the capacity are dropped; the window ends the loop.
    if (IsDigit(c) && size < DigitText::capacity()) found[size++] = c;
    ++position;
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
