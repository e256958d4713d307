/*
 * Decodes a 184-byte call record and the driver's length-prefixed YYMMDD date into a CallRow, then
 * renders that row as texts in the order CallColumns() lists. DecodeCall reads each field at its
 * fixed record offset and formats date, start, flags and cost through the string helpers. Each
 * string helper wraps a Write* function, which writes into a caller buffer of the matching kMax*
 * size and returns the end of what it wrote, so busy paths can format without allocating. Two
 * tables map error codes to a short name and to a sentence for people.
 */
#include "vorize/call_row.h"

#include <charconv>
#include <cstring>

#include "parse/call_record.h"
#include "util/coding.h"

namespace vorize {
namespace tool {
namespace {

// Takes the text field at `offset` with capacity `cap`, as GetText reads it, and copies it into an
// owned string.
std::string Text(const uint8_t* record, size_t offset, size_t cap) {
  return std::string(GetText(record + offset, cap));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct FlagName {
  uint32_t bit;
  const char* name;
};

// Table order is the order names appear in WriteFlagNames, and every bit listed here counts as
// named; set bits not in the table come out as hex.
const FlagName kFlagNames[] = {
    {record::kFlagOutgoing, "outgoing"},   {record::kFlagIncoming, "incoming"},
    {record::kFlagConverted, "converted"}, {record::kFlagPrivate, "private"},
    {record::kFlagBit9, "bit9"},           {record::kFlagBit11, "bit11"},
    {record::kFlagBit12, "bit12"},         {record::kFlagBit13, "bit13"},
};

struct ErrorInfo {
  int32_t code;
  const char* name;
  const char* meaning;
};

// Searched linearly by ErrorName and ErrorMeaning; a code missing here gets "" or the unknown-code
// sentence.
const ErrorInfo kErrors[] = {
    {record::kErrExtension, "ErrExtension",
     "the extension is empty or not letters and digits"},
    {record::kErrDate, "ErrDate", "the date fields did not decode"},
    {record::kErrTime, "ErrTime", "the time of day did not decode"},
    {record::kErrDuration, "ErrDuration", "the duration fields did not decode"},
    {record::kErrPulses, "ErrPulses", "the pulses field did not decode"},
    {record::kErrCost, "ErrCost", "the cost field did not decode"},
    {record::kErrBadCall, "ErrBadCall", "the driver was called out of order"},
};

}  // namespace

const std::vector<CallColumn>& CallColumns() {
  // Built once as a function-local static. The 16 entries must stay in the same order as the 16
  // values CallRowTexts returns; `number` is true for duration, wait, pulses, cost, service and
  // private.
  static const std::vector<CallColumn> columns = {
      {"date", false},         {"start", false},
      {"duration", true},      {"wait", true},
      {"extension", false},    {"prev_extension", false},
      {"party_number", false}, {"trunk_group", false},
      {"trunk", false},        {"direction", false},
      {"pulses", true},        {"cost", true},
      {"account", false},      {"service", true},
      {"private", true},       {"flags", false}};
  return columns;
}

std::vector<std::string> CallColumnNames() {
  std::vector<std::string> names;
  for (const CallColumn& c : CallColumns()) names.emplace_back(c.name);
  return names;
}

CallRow DecodeCall(const uint8_t* rec, const uint8_t* date) {
  CallRow row;
  // The length byte is capped at 6 so the read never goes past the 7-byte date buffer; a length
  // below 6 gives a view IsoDate rejects, so the date is empty (length 4 gives "").
  size_t date_length = date[0] <= 6 ? date[0] : 6;
  row.date = IsoDate(std::string_view(AsChars(date + 1), date_length));
  // The start comes from a 16-bit minute of day and a one-byte second, so hours can reach 1092 and
  // seconds 255; ClockText prints such values as they are.
  row.start = ClockText(DecodeFixed16(rec + record::kStartMinute),
                        rec[record::kStartSecond]);
  row.duration = DecodeSigned32(rec + record::kDuration);
  row.wait = DecodeFixed16(rec + record::kWaitTime);
  row.extension = Text(rec, record::kExtension, record::kExtensionCap);
  row.prev_extension =
      Text(rec, record::kPrevExtension, record::kPrevExtensionCap);
  row.party_number = Text(rec, record::kPartyNumber, record::kPartyNumberCap);
  row.trunk_group = Text(rec, record::kTrunkGroup, record::kTrunkGroupCap);
  row.trunk = Text(rec, record::kTrunk, record::kTrunkCap);
  row.flag_bits = DecodeFixed32(rec + record::kFlags);
  // Outgoing is tested first, so a record with both bits set reads as outgoing; with neither,
  // direction stays empty.
  if (row.flag_bits & record::kFlagOutgoing) {
    row.direction = "outgoing";
  } else if (row.flag_bits & record::kFlagIncoming) {
    row.direction = "incoming";
  }
  row.pulses = DecodeSigned32(rec + record::kPulses);
  row.cost = DecodeDouble(rec + record::kCost);
  row.account = Text(rec, record::kAccount, record::kAccountCap);
  row.service = rec[record::kService];
  row.is_private = (row.flag_bits & record::kFlagPrivate) != 0;
  row.flags = FlagNames(row.flag_bits);
  return row;
}

std::vector<std::string> CallRowTexts(const CallRow& row) {
  // Numbers go through std::to_string, cost through ShortestDecimal, and is_private becomes "1" or
  // "0".
  return {row.date,
          row.start,
          std::to_string(row.duration),
          std::to_string(row.wait),
          row.extension,
          row.prev_extension,
          row.party_number,
          row.trunk_group,
          row.trunk,
          row.direction,
          std::to_string(row.pulses),
          ShortestDecimal(row.cost),
          row.account,
          std::to_string(row.service),
          row.is_private ? "1" : "0",
          row.flags};
}

namespace {

// Writes the last `width` decimal digits of `value`, with leading zeros.
char* WriteZeroPadded(uint32_t value, int width, char* out) {
  // Fills from the right, so digits beyond `width` are dropped and short values get leading zeros:
  // 7 with width 2 gives "07", 2024 gives "24".
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

// `text` at `out`; returns the end.
char* WriteText(std::string_view text, char* out) {
  // Writes no terminator; the caller's buffer must have room for the whole text.
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

char* WriteIsoDate(std::string_view d, char* out) {
  // Any rejection returns `out` unmoved, which makes the wrapping string empty.
  if (d.size() != 6) return out;
  for (char c : d) {
    if (!IsDigit(c)) return out;
  }
  int yy = (d[0] - '0') * 10 + (d[1] - '0');
  int mm = (d[2] - '0') * 10 + (d[3] - '0');
  int dd = (d[4] - '0') * 10 + (d[5] - '0');
  // Two-digit years 90 to 99 map to 1990 to 1999, all others to 2000 to 2089: "000229" is
  // 2000-02-29, a leap year because 2000 divides by 400, while "990229" is 1999 and fails the day
  // check.
  int year = yy >= 90 ? 1900 + yy : 2000 + yy;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before indexing kDays, which would otherwise read outside the table.
  if (mm < 1 || mm > 12 || dd < 1) return out;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int days = kDays[mm - 1] + (mm == 2 && leap ? 1 : 0);
  if (dd > days) return out;
  // Four-digit year, two separators, two-digit month and day: 10 characters, the kMaxIsoDate size.
  out = WriteZeroPadded(static_cast<uint32_t>(year), 4, out);
  *out++ = '-';
  out = WriteZeroPadded(static_cast<uint32_t>(mm), 2, out);
  *out++ = '-';
  return WriteZeroPadded(static_cast<uint32_t>(dd), 2, out);
}

char* WriteClockText(uint32_t minute, uint32_t second, char* out) {
  // Hours take two digits or as many as they need.
  uint32_t hours = minute / 60;
  // Under 100 hours the field is padded to two digits; from 100 on, to_chars writes every digit. A
  // minute of 1500 gives hours 25, printed "25".
  out = hours < 100 ? WriteZeroPadded(hours, 2, out)
                    : std::to_chars(out, out + 10, hours).ptr;
  *out++ = ':';
  out = WriteZeroPadded(minute % 60, 2, out);
  *out++ = ':';
  // Seconds are not checked against 60: 75 prints as "75", and 100 or more print in full.
  return second < 100 ? WriteZeroPadded(second, 2, out)
                      : std::to_chars(out, out + 10, second).ptr;
}

char* WriteFlagNames(uint32_t flags, char* out) {
  const char* start = out;
  // `named` collects every table bit whether set or not, so `rest` below holds exactly the set
  // bits the table has no name for.
  uint32_t named = 0;
  for (const FlagName& f : kFlagNames) {
    named |= f.bit;
    if ((flags & f.bit) == 0) continue;
    // A separator is written only once something has been written, so the text never starts with
    // "|".
    if (out != start) *out++ = '|';
    out = WriteText(f.name, out);
  }
  // Unnamed bits are written together as one lower-case hexadecimal number after "0x", joined to
  // the names by "|".
  if (uint32_t rest = flags & ~named; rest != 0) {
    if (out != start) *out++ = '|';
    *out++ = '0';
    *out++ = 'x';
    out = std::to_chars(out, out + 8, rest, 16).ptr;
  }
  return out;
}

char* WriteShortestDecimal(double value, char* out) {
  // to_chars with no format or precision gives the shortest text that reads back to the same
  // double, and "inf", "-inf" or "nan" for those values.
  return std::to_chars(out, out + kMaxShortestDecimal, value).ptr;
}

// Each string wrapper formats into a stack buffer of the matching kMax* size and copies up to the
// returned end.
std::string IsoDate(std::string_view yymmdd) {
  char out[kMaxIsoDate];
  return std::string(out, WriteIsoDate(yymmdd, out));
}

std::string ClockText(uint32_t minute, uint32_t second) {
  char out[kMaxClockText];
  return std::string(out, WriteClockText(minute, second, out));
}

std::string FlagNames(uint32_t flags) {
  char out[kMaxFlagNames];
  return std::string(out, WriteFlagNames(flags, out));
}

std::string ShortestDecimal(double value) {
  char out[kMaxShortestDecimal];
  return std::string(out, WriteShortestDecimal(value, out));
}

// The first entry with the code wins; an unknown code gives "".
const char* ErrorName(int32_t code) {
  for (const ErrorInfo& e : kErrors) {
    if (e.code == code) return e.name;
  }
  return "";
}

const char* ErrorMeaning(int32_t code) {
  for (const ErrorInfo& e : kErrors) {
    if (e.code == code) return e.meaning;
  }
  return "an error code the tool does not know";
}

}  // namespace tool
}  // namespace vorize
