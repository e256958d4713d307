#include "util/text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace vorize {
namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// Texts with embedded NULs or high bytes need their length spelled out.
template <size_t N>
std::string_view Bytes(const char (&s)[N]) {
  return std::string_view(s, N - 1);
}

TEST(TextTest, Trim) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"   ", ""},
      {" \t\r\nab c\r\n\t ", "ab c"},   // inner blanks stay
      {Bytes("\0\x01x\x1f\x20"), "x"},  // every code 0 to 32
      {Bytes("\0\0"), ""},
      {"!x!", "!x!"},              // code 33 is kept
      {"\xA0x\xFF", "\xA0x\xFF"},  // high bytes are not blanks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trim(c.text), c.want) << "text: \"" << c.text << "\"";
  }
}

TEST(TextTest, SubText) {
  struct Case {
    std::string_view text;
    int32_t column;
    int32_t count;
    std::string_view want;
  };
  const Case cases[] = {
      {"ABCDE", 1, 2, "AB"},
      {"ABCDE", 0, 2, "AB"},  // a column below 1 reads from column 1
      {"ABCDE", -5, 2, "AB"},
      {"ABCDE", kMin32, kMax32, "ABCDE"},
      {"ABCDE", 5, 1, "E"},
      {"ABCDE", 6, 1, ""},  // one past the end
      {"ABCDE", kMax32, 1, ""},
      {"ABCDE", 3, 100, "CDE"},  // the count is cut to what is left
      {"ABCDE", 3, kMax32, "CDE"},
      {"ABCDE", 2, 0, ""},
      {"ABCDE", 2, -1, ""},
      {"ABCDE", 2, kMin32, ""},
      {"", 1, 1, ""},
      {"", 0, 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubText(c.text, c.column, c.count), c.want)
        << "\"" << c.text << "\" " << c.column << " " << c.count;
  }
}

TEST(TextTest, UpperCaseAscii) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  const Case cases[] = {
      {"", ""},
      {"abz", "ABZ"},
      {"aZ09 `{@[", "AZ09 `{@["},        // neighbours of the letter ranges
      {"\xE4\xE9\xFF", "\xE4\xE9\xFF"},  // codes above 127 unchanged
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpperCaseAscii(c.text), c.want);
    std::string out(c.text.size(), '?');
    UpperCaseAscii(c.text, out.data());
    EXPECT_EQ(out, c.want);
  }
}

TEST(TextTest, CompareOrdinal) {
  struct Case {
    std::string_view a;
    std::string_view b;
    int want;  // -1, 0 or 1: the sign of the result
  };
  const Case cases[] = {
      {"", "", 0},
      {"abc", "abc", 0},
      {"", "a", -1},
      {"ab", "abc", -1},  // a proper prefix sorts first
      {"abc", "abd", -1},
      {"b", "abc", 1},
      {"\x7F", "\x80", -1},  // bytes compare unsigned
      {"\xFF", "a", 1},
      {"a", Bytes("a\0"), -1},
      {"        ", "       ", 1},
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(CompareOrdinal(c.a, c.b)), c.want)
        << "\"" << c.a << "\" vs \"" << c.b << "\"";
    EXPECT_EQ(sign(CompareOrdinal(c.b, c.a)), -c.want);
  }
}

TEST(TextTest, ParseInt32) {
  struct Case {
    std::string_view text;
    bool ok;
    int32_t value;  // also the value on failure
  };
  const Case cases[] = {
      {"", false, 0},
      {"0", true, 0},
      {"42", true, 42},
      {"007", true, 7},
      {"   42", true, 42},  // leading blanks are skipped
      {"42 ", false, 42},   // a trailing blank is not
      {"\t42", false, 0},   // nor is any other control character
      {"   ", false, 0},
      {"+7", true, 7},
      {"-12", true, -12},
      {"  -12", true, -12},
      {"-", false, 0},
      {"+", false, 0},
      {"- 5", false, 0},
      {"12a", false, 12},   // the digits before the failing character
      {"-12a", false, 12},  // ... without their sign
      {"1-", false, 1},
      // Hexadecimal.
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"$1f", true, 31},
      {"x1F", true, 31},
      {"X1F", true, 31},
      {"  $1F", true, 31},
      {"$1F ", false, 31},
      {"$1G", false, 1},
      {"$", false, 0},
      {"0x", false, 0},
      {"0y", false, 0},
      {"-$10", false, 0},  // a sign and hexadecimal do not combine
      {"+0x10", false, 0},
      {"-0x10", false, 0},
      {"$$1", false, 0},
      {"$7FFFFFFF", true, kMax32},
      {"$80000000", true, kMin32},
      {"$FFFFFFFF", true, -1},            // the 32-bit pattern, read as signed
      {"$000000001", true, 1},            // leading zeros are not significant
      {"$123456789", false, 0x12345678},  // a ninth significant digit
      // Range.
      {"2147483647", true, kMax32},
      {"+2147483647", true, kMax32},
      {"-2147483648", true, kMin32},
      {"2147483648", false, 214748364},
      {"-2147483649", false, 214748364},
      {"99999999999", false, 999999999},
      {"-2147483648x", false, kMin32},  // 2^31 keeps its 32-bit pattern
  };
  for (const Case& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(ParseInt32(c.text, &value), c.ok) << "text: \"" << c.text << "\"";
    EXPECT_EQ(value, c.value) << "text: \"" << c.text << "\"";
  }
}

TEST(TextTest, ParseDecimal) {
  struct Case {
    std::string_view text;
    bool ok;
    double value;  // also the value on failure
  };
  const Case cases[] = {
      {"", false, 0},
      {"0", true, 0},
      {"42", true, 42},
      {"  -3.25", true, -3.25},
      {"+2", true, 2},
      {"1.5E2", true, 150},
      {"1.5e-1", true, 0.15},
      {"2E+3", true, 2000},
      {".5", true, 0.5},
      {".", true, 0},  // a lone point is zero
      {"5.", true, 5},
      {"-", false, 0},
      {"+", false, 0},
      {"   ", false, 0},
      {"\t1", false, 0},
      {"1e", false, 1},  // an exponent needs a digit
      {"1E+", false, 1},
      {"1E2x", false, 1},      // the exponent is not applied on failure
      {"12.5x", false, 125},   // nor the point
      {"-12.5x", false, 125},  // nor the sign
      {"1.2.3", false, 12},
      {"12 ", false, 12},
      {"0E99999999999999", true, 0},
      {"1E-99999999999999", true, 0},
  };
  for (const Case& c : cases) {
    double value = 12345;
    EXPECT_EQ(ParseDecimal(c.text, &value), c.ok)
        << "text: \"" << c.text << "\"";
    EXPECT_DOUBLE_EQ(value, c.value) << "text: \"" << c.text << "\"";
  }
}

TEST(TextTest, ParseDecimalLongDigitStrings) {
  double value = 0;
  // 400 digits, 200 of them after the point: about 1.1e199, not infinity.
  std::string text = std::string(200, '1') + "." + std::string(200, '1');
  ASSERT_TRUE(ParseDecimal(text, &value));
  EXPECT_NEAR(value / 1.111111111111111e199, 1.0, 1e-12);

  // A tiny number spelled out in full.
  text = "0." + std::string(399, '0') + "5";
  ASSERT_TRUE(ParseDecimal(text, &value));
  EXPECT_EQ(value, 0.0);

  ASSERT_TRUE(ParseDecimal("1E400", &value));
  EXPECT_TRUE(std::isinf(value));
}

TEST(TextTest, RepeatCharAndPadRight) {
  EXPECT_EQ(RepeatChar(3, 'x'), "xxx");
  EXPECT_EQ(RepeatChar(0, 'x'), "");
  EXPECT_EQ(RepeatChar(-1, 'x'), "");
  EXPECT_EQ(RepeatChar(kMin32, 'x'), "");

  struct Case {
    std::string_view text;
    int32_t width;
    char fill;
    std::string_view want;
  };
  const Case cases[] = {
      {"abcde", 3, ' ', "abcde"},  // never cut
      {"abcde", 5, ' ', "abcde"}, {"abcde", 8, '0', "abcde000"},
      {"", 2, '*', "**"},         {"ab", -1, ' ', "ab"},
      {"ab", kMin32, ' ', "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadRight(c.text, c.width, c.fill), c.want);
  }
}

TEST(TextTest, IsIntegerAndIsAlphanumeric) {
  struct IntCase {
    std::string_view text;
    bool want;
  };
  const IntCase int_cases[] = {
      {"42", true},   {" 42", true}, {"42 ", false}, {"", false},
      {"   ", false}, {"$1F", true}, {"-", false},   {"4 2", false},
  };
  for (const IntCase& c : int_cases) {
    EXPECT_EQ(IsInteger(c.text), c.want) << "\"" << c.text << "\"";
  }

  struct AlnumCase {
    std::string_view text;
    bool want;
  };
  const AlnumCase alnum_cases[] = {
      {"", true},      {"Az09", true},        {"a b", false},
      {" ", false},    {"_", false},          {"-1", false},
      {"\xE4", false}, {Bytes("a\0"), false}, {"@[`{/:", false},
  };
  for (const AlnumCase& c : alnum_cases) {
    EXPECT_EQ(IsAlphanumeric(c.text), c.want) << "\"" << c.text << "\"";
  }
}

TEST(TextTest, TextToIntOrZero) {
  struct Case {
    std::string_view text;
    int32_t want;
  };
  const Case cases[] = {
      {"42", 42}, {" 42 ", 42}, {"\t-7\r\n", -7}, {"", 0},           {"   ", 0},
      {"12a", 0}, {"x", 0},     {"$10", 16},      {"2147483648", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToIntOrZero(c.text), c.want) << "\"" << c.text << "\"";
  }
}

TEST(TextTest, IntToTextWidth) {
  struct Case {
    int64_t value;
    int32_t width;
    std::string_view want;
  };
  const Case cases[] = {
      {5, 2, " 5"},
      {-5, 3, " -5"},
      {123, 2, "123"},  // never cut
      {0, 0, "0"},
      {-42, 0, "-42"},
      {7, -3, "7"},
      {7, kMin32, "7"},
      {std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808"},
      {std::numeric_limits<int64_t>::max(), 1, "9223372036854775807"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntToTextWidth(c.value, c.width), c.want)
        << c.value << " width " << c.width;
  }
  // Widths above 255 count as 255.
  EXPECT_EQ(IntToTextWidth(1, 255), std::string(254, ' ') + "1");
  EXPECT_EQ(IntToTextWidth(1, 300), std::string(254, ' ') + "1");
  EXPECT_EQ(IntToTextWidth(1, kMax32), std::string(254, ' ') + "1");
}

}  // namespace
}  // namespace vorize
