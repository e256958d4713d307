// Text primitives. Texts are byte strings (codes 0..255); nothing here depends
// on the locale. Positions are 1-based.
#ifndef VORIZE_UTIL_TEXT_H_
#define VORIZE_UTIL_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vorize {

// Trimming removes the blank and every control character.
constexpr unsigned char kLastTrimmedCode = 32;

// The text without its leading and trailing characters of code 0 to 32.
// Inline: every field of every raw record passes through it.
inline std::string_view Trim(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && static_cast<unsigned char>(*begin) <= kLastTrimmedCode)
    ++begin;
  while (end > begin && static_cast<unsigned char>(end[-1]) <= kLastTrimmedCode)
    --end;
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

// The `count` characters from 1-based `column`. A column below 1 counts as 1;
// a column past the end, an empty text or a negative count give the empty
// text; the count is cut to what is left.
inline std::string_view SubText(std::string_view text, int32_t column,
                                int32_t count) {
  const size_t start = column < 1 ? 0 : static_cast<size_t>(column) - 1;
  if (count <= 0 || start >= text.size()) return std::string_view();
  const size_t left = text.size() - start;
  const size_t n =
      static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
  return std::string_view(text.data() + start, n);
}

// "a".."z" mapped to "A".."Z"; every other byte unchanged.
std::string UpperCaseAscii(std::string_view text);
// Same, into `out`, which has room for text.size() bytes.
void UpperCaseAscii(std::string_view text, char* out);

// Unsigned bytewise comparison, a proper prefix first. <0, 0 or >0.
int CompareOrdinal(std::string_view a, std::string_view b);
// CompareOrdinal(text, the one-character text `c`), inline.
inline int CompareOrdinalToChar(std::string_view text, char c) {
  if (text.empty()) return -1;
  const unsigned char first = static_cast<unsigned char>(text[0]);
  const unsigned char other = static_cast<unsigned char>(c);
  if (first != other) return first < other ? -1 : 1;
  return text.size() == 1 ? 0 : 1;
}

// Returns true iff `text` is a valid 32-bit integer (decimal with optional
// sign after leading blanks, or hexadecimal with "$", "x", "X", "0x", "0X").
// On failure *value holds the digits read before the failing character.
bool ParseInt32(std::string_view text, int32_t* value);

// The common case of ParseInt32, inline: one to nine plain decimal digits
// (no blank, sign or prefix) always fit and need no range test. Returns false
// without touching *value for any other text; ParseInt32 then decides.
inline bool ParseShortDecimal(std::string_view text, int32_t* value) {
  if (text.empty() || text.size() > 9) return false;
  uint32_t v = 0;
  for (char c : text) {
    const uint32_t digit =
        static_cast<uint32_t>(static_cast<unsigned char>(c)) - '0';
    if (digit > 9) return false;
    v = v * 10 + digit;
  }
  *value = static_cast<int32_t>(v);
  return true;
}

// Returns true iff `text` is a valid decimal number (sign, digits, point,
// exponent). On failure *value holds the digits read so far as a whole number.
bool ParseDecimal(std::string_view text, double* value);

// 10^0 .. 10^22: every one is a double exactly, so scaling by one rounds
// once, to the same value as scaling by pow(10, k) (exact for these k).
inline constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^k for 0 <= k <= 22.
inline double ExactPowerOfTen(int32_t k) { return kExactPowersOfTen[k]; }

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

}  // namespace vorize

#endif  // VORIZE_UTIL_TEXT_H_
