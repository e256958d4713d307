// Text primitives. Texts are byte strings (codes 0..255); nothing here depends
// on the locale. Positions are 1-based.
#ifndef VORIZE_UTIL_TEXT_H_
#define VORIZE_UTIL_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vorize {

// The text without its leading and trailing characters of code 0 to 32.
std::string_view Trim(std::string_view text);

// The `count` characters from 1-based `column`. A column below 1 counts as 1;
// a column past the end, an empty text or a negative count give the empty
// text; the count is cut to what is left.
std::string_view SubText(std::string_view text, int32_t column, int32_t count);

// "a".."z" mapped to "A".."Z"; every other byte unchanged.
std::string UpperCaseAscii(std::string_view text);
// Same, into `out`, which has room for text.size() bytes.
void UpperCaseAscii(std::string_view text, char* out);

// Unsigned bytewise comparison, a proper prefix first. <0, 0 or >0.
int CompareOrdinal(std::string_view a, std::string_view b);

// Returns true iff `text` is a valid 32-bit integer (decimal with optional
// sign after leading blanks, or hexadecimal with "$", "x", "X", "0x", "0X").
// On failure *value holds the digits read before the failing character.
bool ParseInt32(std::string_view text, int32_t* value);

// Returns true iff `text` is a valid decimal number (sign, digits, point,
// exponent). On failure *value holds the digits read so far as a whole number.
bool ParseDecimal(std::string_view text, double* value);

std::string RepeatChar(int32_t count, char c);
// `text` filled on the right with `fill` up to `width`; never cut.
std::string PadRight(std::string_view text, int32_t width, char fill);

// ParseInt32 of the whole, untrimmed text succeeds.
bool IsInteger(std::string_view text);
// Every character is 0-9, A-Z or a-z; true for the empty text.
bool IsAlphanumeric(std::string_view text);
// ParseInt32(Trim(text)), or 0 when that fails.
int32_t TextToIntOrZero(std::string_view text);
// Decimal digits, "-" when negative, right-aligned with blanks to `width`
// (0 or below: bare number; above 255: 255). Never cut.
std::string IntToTextWidth(int64_t value, int32_t width);

// Stands where a query of free memory would be: always INT32_MAX.
int32_t AvailableMemory();

}  // namespace vorize

#endif  // VORIZE_UTIL_TEXT_H_
