/*
 * Checks that the coding helpers write and read multi-byte values least significant byte first:
 * 16-, 32- and 64-bit unsigned values, signed 32-bit values in two's complement, and IEEE 754
 * doubles. Encoding and decoding are tested apart, then signed values are round-tripped.
 */
#include "util/coding.h"

#include <cstdint>
#include <limits>

#include "gtest/gtest.h"

namespace vorize {
namespace {

// Pins the byte order of every layout that reaches the host or a file.
TEST(CodingTest, EncodingOutput) {
  uint8_t b[8] = {};
  EncodeFixed16(b, 0x1234);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);

  EncodeFixed32(b, 0x12345678u);
  const uint8_t want32[] = {0x78, 0x56, 0x34, 0x12};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], want32[i]) << i;

  EncodeSigned32(b, -2);
  const uint8_t want_minus_two[] = {0xFE, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], want_minus_two[i]) << i;

  EncodeDouble(b, 1.5);  // IEEE 754 binary64: 0x3FF8000000000000
  const uint8_t want_double[] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], want_double[i]) << i;
}

TEST(CodingTest, DecodingInput) {
  // One buffer serves several widths: 16 bits read 0x5678, 32 bits 0x12345678, 64 bits all eight
  // bytes with 0x80 on top. Bytes 4-7 alone form 0x80000000, which read as signed is INT32_MIN.
  const uint8_t b[] = {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(DecodeFixed16(b), 0x5678);
  EXPECT_EQ(DecodeFixed32(b), 0x12345678u);
  EXPECT_EQ(DecodeFixed64(b), 0x8000000012345678ull);
  EXPECT_EQ(DecodeSigned32(b + 4), std::numeric_limits<int32_t>::min());

  const uint8_t high[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(DecodeFixed16(high), 0xFFFF);
  EXPECT_EQ(DecodeSigned32(high), -1);

  // Only the top byte differs from the encoded 1.5 (0xBF against 0x3F), which sets the sign bit
  // and gives -1.5.
  const uint8_t double_bytes[] = {0, 0, 0, 0, 0, 0, 0xF8, 0xBF};
  EXPECT_EQ(DecodeDouble(double_bytes), -1.5);
}

TEST(CodingTest, SignedValuesRoundTrip) {
  const int32_t values[] = {0, 1, -1, 0x7FFFFFFF,
                            std::numeric_limits<int32_t>::min()};
  for (int32_t v : values) {
    uint8_t b[4];
    EncodeSigned32(b, v);
    EXPECT_EQ(DecodeSigned32(b), v);
    // ToSigned32 must turn the unsigned bit pattern back into the same signed value, INT32_MIN
    // included.
    EXPECT_EQ(ToSigned32(static_cast<uint32_t>(v)), v);
  }
}

}  // namespace
}  // namespace vorize
