// The one place where the tool turns the bytes of a call record into text:
// every output (run's CSV and JSON, check's preview, pending's listing) goes
// through these functions.
#ifndef VORIZE_TOOLS_VORIZE_CALL_ROW_H_
#define VORIZE_TOOLS_VORIZE_CALL_ROW_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorize {
namespace tool {

// A delivered call as the tool prints it. Texts are the record's bytes as
// they stand (single-byte characters, no encoding).
struct CallRow {
  std::string date;   // YYYY-MM-DD, empty when the driver's date is no date
  std::string start;  // HH:MM:SS
  int32_t duration = 0;
  uint16_t wait = 0;
  std::string extension;
  std::string prev_extension;
  std::string party_number;
  std::string trunk_group;
  std::string trunk;
  std::string direction;  // "outgoing", "incoming" or empty (neither bit)
  int32_t pulses = 0;
  double cost = 0.0;
  std::string account;
  unsigned service = 0;
  bool is_private = false;
  uint32_t flag_bits = 0;
  std::string flags;  // names joined by "|"
};

// An output column: its name and whether its value is a number (JSON writes
// it bare; every other value is a string).
struct CallColumn {
  const char* name;
  bool number;
};

// The columns, in output order.
const std::vector<CallColumn>& CallColumns();
// Just their names.
std::vector<std::string> CallColumnNames();

// `record`: 184 bytes. `date`: the driver's date buffer, a length-prefixed
// YYMMDD text of capacity 6 (length byte + 6 bytes).
CallRow DecodeCall(const uint8_t* record, const uint8_t* date);

// The row's values as texts, in the order of CallColumns().
std::vector<std::string> CallRowTexts(const CallRow& row);

// "YYYY-MM-DD" of a YYMMDD text, 90-99 as 19xx and 00-89 as 20xx; empty
// unless it is six digits naming a real calendar day.
std::string IsoDate(std::string_view yymmdd);
// "HH:MM:SS" of a start given in minutes and seconds since midnight; hours
// above 23 are printed as they are.
std::string ClockText(uint32_t minute, uint32_t second);
// Lower-case flag names joined by "|", in bit order; unnamed bits as 0x....
std::string FlagNames(uint32_t flags);
// The shortest decimal text that reads back to the same binary64 value;
// "inf", "-inf" or "nan" for those.
std::string ShortestDecimal(double value);

// The same four texts written to `out`, which holds at least the k* bytes
// below; each returns the end of what it wrote. For the paths that format
// every delivered call.
constexpr size_t kMaxIsoDate = 10;
constexpr size_t kMaxClockText = 20;
constexpr size_t kMaxFlagNames = 80;
constexpr size_t kMaxShortestDecimal = 32;
char* WriteIsoDate(std::string_view yymmdd, char* out);
char* WriteClockText(uint32_t minute, uint32_t second, char* out);
char* WriteFlagNames(uint32_t flags, char* out);
char* WriteShortestDecimal(double value, char* out);
// "ErrDate" and so on, or "" for an unknown code.
const char* ErrorName(int32_t code);
// What the code means, for people: "the date fields did not decode".
const char* ErrorMeaning(int32_t code);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_CALL_ROW_H_
