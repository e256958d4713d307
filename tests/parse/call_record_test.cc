/*
 * Tests the fixed byte layout of a call record and the helpers that read and write it. The golden
 * test writes each field once through the Set/Encode helpers and pins exact bytes at fixed
 * offsets: text is a length byte followed by characters, and numbers are little-endian. The other
 * tests check that text reads stop at a field's capacity, that SetText truncates, and that
 * DeliverRecord copies slot 0 only into the slot its count selects.
 */
#include "parse/call_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorize {
namespace {

// Every field written once with a distinct value; the bytes pin the layout.
TEST(CallRecord, GoldenBytes) {
  // Zero-filled so the final nonzero count can reveal stray writes.
  uint8_t rec[record::kSize] = {};
  SetText(rec + record::kExtension, record::kExtensionCap, "101");
  SetText(rec + record::kPrevExtension, record::kPrevExtensionCap, "2");
  SetText(rec + record::kTrunkGroup, record::kTrunkGroupCap, "7");
  SetText(rec + record::kTrunk, record::kTrunkCap, "12");
  EncodeFixed16(rec + record::kStartMinute, 0x0102);
  rec[record::kStartSecond] = 0x03;
  // -2 lands as FE FF FF FF, two's complement stored low byte first.
  EncodeSigned32(rec + record::kDuration, -2);
  EncodeFixed16(rec + record::kWaitTime, 0x0405);
  EncodeSigned32(rec + record::kPulses, 0x06070809);
  EncodeDouble(rec + record::kCost, 0.125);
  EncodeFixed32(rec + record::kFlags,
                record::kFlagOutgoing | record::kFlagBit13);
  SetText(rec + record::kPartyNumber, record::kPartyNumberCap, "0301");
  SetText(rec + record::kAccount, record::kAccountCap, "42");
  rec[record::kService] = 12;

  const std::vector<std::pair<size_t, std::vector<uint8_t>>> expected = {
      {0, {3, '1', '0', '1'}},
      {9, {1, '2'}},
      {18, {1, '7'}},
      {25, {2, '1', '2'}},
      {32, {0x02, 0x01, 0x03}},
      {35, {0xFE, 0xFF, 0xFF, 0xFF}},
      {39, {0x05, 0x04}},
      {41, {0x09, 0x08, 0x07, 0x06}},
      {49, {0, 0, 0, 0, 0, 0, 0xC0, 0x3F}},
      {65, {0x01, 0x20, 0, 0}},
      {69, {4, '0', '3', '0', '1'}},
      {95, {2, '4', '2'}},
      {116, {12}},
  };
  // Sums every expected byte; zero bytes inside a field only make the bound looser.
  size_t written = 0;
  for (const auto& [offset, bytes] : expected) {
    for (size_t i = 0; i < bytes.size(); ++i)
      EXPECT_EQ(rec[offset + i], bytes[i]) << "offset " << offset + i;
    written += bytes.size();
  }
  size_t nonzero = 0;
  for (uint8_t b : rec) nonzero += b != 0;
  EXPECT_LE(nonzero, written);  // nothing landed outside the fields above
}

TEST(CallRecord, TextFieldsNeverReadPastTheirCapacity) {
  // Four bytes past the capacity are also 'A', so a read that trusted the length byte of 200 would
  // return more than capacity.
  uint8_t field[1 + record::kExtensionCap + 4] = {};
  field[0] = 200;  // a damaged length byte
  for (size_t i = 1; i < sizeof field; ++i) field[i] = 'A';
  EXPECT_EQ(GetText(field, record::kExtensionCap).size(),
            record::kExtensionCap);
  // The declared length still decides equality: no text of ours equals it.
  EXPECT_FALSE(TextEquals(field, record::kExtensionCap, "AAAAAAAA"));
  // A field whose length exceeds capacity compares unequal even to itself.
  EXPECT_FALSE(FieldsEqual(field, field, record::kExtensionCap));

  field[0] = 3;
  EXPECT_TRUE(TextEquals(field, record::kExtensionCap, "AAA"));
  EXPECT_FALSE(TextEquals(field, record::kExtensionCap, "AA"));
}

TEST(CallRecord, SetTextCutsAtCapacityAndLeavesTheRestAlone) {
  // Nine digits are cut to the six that GetText later returns.
  uint8_t field[1 + record::kTrunkCap] = {0, 'x', 'x', 'x', 'x', 'x', 'x'};
  SetText(field, record::kTrunkCap, "123456789");
  EXPECT_EQ(GetText(field, record::kTrunkCap), "123456");
  SetText(field, record::kTrunkCap, "9");
  EXPECT_EQ(field[0], 1);
  // The shorter write changes only the length byte and the first character, so the old '2' stays
  // behind it.
  EXPECT_EQ(field[2], '2');  // bytes behind the length carry no meaning
}

struct DeliverCase {
  int32_t count_in;
  int32_t count_out;
  int32_t slot_written;  // -1: no slot but 0 changes
};

TEST(CallRecord, DeliverRecordFollowsTheTwentySlotRule) {
  const DeliverCase cases[] = {
      {0, 1, -1},  // delivered call stays in slot 0
      {1, 2, 1},
      {19, 20, 19},
      {20, 21, -1},  // count grows, nothing copied
      {500, 501, -1},
      {-5, -4, -1},  // a host's negative count is raised but never copied
  };
  for (const DeliverCase& c : cases) {
    // The 0xEE fill shows any write outside the expected slot, and slot 0 holds the record as its
    // own byte indices.
    std::vector<uint8_t> slots(record::kSlotSize * 21, 0xEE);
    for (size_t i = 0; i < record::kSize; ++i)
      slots[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> before = slots;
    int32_t count = c.count_in;
    DeliverRecord(slots.data(), &count);
    EXPECT_EQ(count, c.count_out) << c.count_in;
    // Slot kSlotCount, one past the rule's range, is checked too, so a copy one slot too far
    // fails.
    for (int32_t k = 0; k <= record::kSlotCount; ++k) {
      size_t start = static_cast<size_t>(k) * record::kSlotSize;
      bool want_copy = k == c.slot_written;
      for (size_t i = 0; i < record::kSlotSize; ++i) {
        uint8_t expect = before[start + i];
        // Only the first kSize bytes are copied; the slot's padding keeps 0xEE.
        if (want_copy && i < record::kSize) expect = before[i];
        ASSERT_EQ(slots[start + i], expect)
            << "count " << c.count_in << " slot " << k;
      }
    }
  }
}

TEST(CallRecord, DeliverRecordCountWrapsWithoutOverflow) {
  std::vector<uint8_t> slots(record::kSlotSize * record::kSlotCount, 0);
  // The increment must wrap from INT32_MAX to INT32_MIN instead of overflowing.
  int32_t count = INT32_MAX;
  DeliverRecord(slots.data(), &count);
  EXPECT_EQ(count, INT32_MIN);
}

}  // namespace
}  // namespace vorize
