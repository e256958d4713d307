#include "util/text.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "util/coding.h"

namespace vorize {

namespace {

// The widest field IntToTextWidth pads to.
constexpr int32_t kMaxTextWidth = 255;
// A 32-bit pattern holds eight hexadecimal digits.
constexpr int kMaxHexDigits = 8;
// Magnitudes of the decimal range: 2147483647 and 2147483648.
constexpr uint32_t kMaxPositive = 0x7FFFFFFFu;
constexpr uint32_t kMaxNegative = 0x80000000u;
// Once the accumulated digits pass this, further digits only move the scale,
// so that no intermediate value overflows to infinity.
constexpr double kDigitsCeiling = 1e300;
// Exponents beyond this give zero or infinity for any digit string anyway;
// saturating keeps the accumulation free of overflow.
constexpr int64_t kExponentCeiling = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit, or -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

size_t SkipBlanks(std::string_view text, size_t i) {
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

// Hexadecimal digits from text[i] to the end. Leading zeros are not
// significant; a ninth significant digit fails like any other bad character.
bool ParseHexDigits(std::string_view text, size_t i, int32_t* value) {
  uint32_t bits = 0;
  int significant = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    int digit = HexValue(text[i]);
    if (digit < 0 || significant == kMaxHexDigits) {
      *value = ToSigned32(bits);
      return false;
    }
    any = true;
    if (bits != 0 || digit != 0) ++significant;
    bits = (bits << 4) | static_cast<uint32_t>(digit);
  }
  *value = ToSigned32(bits);
  return any;
}

// Decimal digits from text[i] to the end, at most `limit` in magnitude. On
// failure *magnitude holds the digits read before the failing character (for
// an out-of-range number: before the digit that would pass the limit).
bool ParseDecimalDigits(std::string_view text, size_t i, uint32_t limit,
                        uint32_t* magnitude) {
  uint32_t m = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (!IsDigit(c)) {
      *magnitude = m;
      return false;
    }
    uint32_t digit = static_cast<uint32_t>(c - '0');
    if (m > (limit - digit) / 10) {
      *magnitude = m;
      return false;
    }
    m = m * 10 + digit;
    any = true;
  }
  *magnitude = m;
  return any;
}

// Without a call into the maths library for every cost of every record.
constexpr int64_t kExactPowerCount =
    static_cast<int64_t>(sizeof kExactPowersOfTen / sizeof(double));

// 10^k for k >= 0.
double PowerOfTen(int64_t k) {
  if (k < kExactPowerCount) return kExactPowersOfTen[k];
  return std::pow(10.0, static_cast<double>(k));
}

// digits * 10^exponent, without the 0 * infinity of a huge exponent.
double ScaleByPowerOfTen(double digits, int64_t exponent) {
  if (digits == 0) return 0;
  if (exponent >= 0) return digits * PowerOfTen(exponent);
  // Dividing keeps 15 / 10 exactly 1.5, where multiplying by 0.1 would not.
  return digits / PowerOfTen(-exponent);
}

}  // namespace

std::string UpperCaseAscii(std::string_view text) {
  std::string result(text.size(), '\0');
  UpperCaseAscii(text, result.data());
  return result;
}

void UpperCaseAscii(std::string_view text, char* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

int CompareOrdinal(std::string_view a, std::string_view b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  if (common != 0) {
    // memcmp compares as unsigned char, which is the order wanted here.
    int r = std::memcmp(a.data(), b.data(), common);
    if (r != 0) return r < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool ParseInt32(std::string_view text, int32_t* value) {
  if (ParseShortDecimal(text, value)) return true;
  *value = 0;
  size_t i = SkipBlanks(text, 0);
  if (i == text.size()) return false;

  char c = text[i];
  if (c == '$' || c == 'x' || c == 'X')
    return ParseHexDigits(text, i + 1, value);
  if (c == '0' && i + 1 < text.size() &&
      (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    return ParseHexDigits(text, i + 2, value);
  }

  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    ++i;
  }
  uint32_t magnitude = 0;
  bool ok = ParseDecimalDigits(text, i, negative ? kMaxNegative : kMaxPositive,
                               &magnitude);
  // A failure reports the digits without their sign. Only "-2147483648"
  // followed by a bad character reaches a magnitude of 2^31; it keeps its
  // 32-bit pattern.
  *value = ToSigned32(ok && negative ? 0u - magnitude : magnitude);
  return ok;
}

bool ParseDecimal(std::string_view text, double* value) {
  *value = 0;
  size_t i = SkipBlanks(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;

  // The mantissa's digits as one whole number. Digits past the ceiling are
  // counted instead of accumulated; they are beyond a double's precision.
  double digits = 0;
  int64_t dropped_integer = 0;
  int64_t dropped_fraction = 0;
  int64_t kept_fraction = 0;
  auto take_digit = [&](char c, int64_t* dropped) {
    if (digits < kDigitsCeiling) {
      digits = digits * 10 + (c - '0');
      return true;
    }
    if (*dropped < kExponentCeiling) ++*dropped;
    return false;
  };
  // A failure reports the digits read so far as one whole number: neither
  // the point, nor the exponent, nor the sign applies.
  auto fail = [&]() {
    *value = ScaleByPowerOfTen(digits, dropped_integer + dropped_fraction);
    return false;
  };

  while (i < text.size() && IsDigit(text[i])) {
    take_digit(text[i++], &dropped_integer);
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      if (take_digit(text[i++], &dropped_fraction)) ++kept_fraction;
    }
  }

  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    if (i == text.size() || !IsDigit(text[i])) return fail();
    while (i < text.size() && IsDigit(text[i])) {
      if (exponent < kExponentCeiling) {
        exponent = exponent * 10 + (text[i] - '0');
      }
      ++i;
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return fail();

  double result =
      ScaleByPowerOfTen(digits, dropped_integer - kept_fraction + exponent);
  *value = negative ? -result : result;
  return true;
}

std::string RepeatChar(int32_t count, char c) {
  if (count <= 0) return std::string();
  return std::string(static_cast<size_t>(count), c);
}

std::string PadRight(std::string_view text, int32_t width, char fill) {
  std::string result(text);
  if (width > 0 && text.size() < static_cast<size_t>(width)) {
    result.append(static_cast<size_t>(width) - text.size(), fill);
  }
  return result;
}

bool IsInteger(std::string_view text) {
  int32_t value;
  return ParseInt32(text, &value);
}

bool IsAlphanumeric(std::string_view text) {
  for (char c : text) {
    bool ok = IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!ok) return false;
  }
  return true;
}

int32_t TextToIntOrZero(std::string_view text) {
  int32_t value;
  return ParseInt32(Trim(text), &value) ? value : 0;
}

std::string IntToTextWidth(int64_t value, int32_t width) {
  // 19 digits and a sign hold every 64-bit value.
  char buffer[20];
  char* end = buffer + sizeof buffer;
  char* p = end;
  // The magnitude in unsigned arithmetic, so INT64_MIN needs no special case.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value)
                                 : static_cast<uint64_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';

  size_t length = static_cast<size_t>(end - p);
  if (width > kMaxTextWidth) width = kMaxTextWidth;
  size_t field = width > 0 ? static_cast<size_t>(width) : 0;
  std::string result;
  if (field > length) result.assign(field - length, ' ');
  result.append(p, length);
  return result;
}

}  // namespace vorize
