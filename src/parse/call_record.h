// The 184-byte call record: a wire format shared with the host and copied
// byte for byte into the pending-call stores. Fields are addressed by named
// offsets over a byte array; texts are length-prefixed with a fixed capacity.
#ifndef VORIZE_PARSE_CALL_RECORD_H_
#define VORIZE_PARSE_CALL_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/pending_store.h"
#include "util/coding.h"
#include "util/field_text.h"
#include "vorize/vorize.h"

namespace vorize {
namespace record {

// A text field of capacity N occupies N + 1 bytes (length byte, characters).
constexpr size_t kExtension = 0;  // text[8]
constexpr size_t kExtensionCap = 8;
constexpr size_t kPrevExtension = 9;  // text[8]
constexpr size_t kPrevExtensionCap = 8;
constexpr size_t kTrunkGroup = 18;  // text[6]
constexpr size_t kTrunkGroupCap = 6;
constexpr size_t kTrunk = 25;  // text[6]
constexpr size_t kTrunkCap = 6;
constexpr size_t kStartMinute = 32;  // uint16
constexpr size_t kStartSecond = 34;  // uint8
constexpr size_t kDuration = 35;     // int32
constexpr size_t kWaitTime = 39;     // uint16
constexpr size_t kPulses = 41;       // int32
constexpr size_t kReserved1 = 45;    // 4 bytes, never written
constexpr size_t kCost = 49;         // binary64
constexpr size_t kReserved2 = 57;    // 8 bytes, never written
constexpr size_t kFlags = 65;        // uint32
constexpr size_t kPartyNumber = 69;  // text[24]
constexpr size_t kPartyNumberCap = 24;
constexpr size_t kReserved3 = 94;  // 1 byte, never written
constexpr size_t kAccount = 95;    // text[12]
constexpr size_t kAccountCap = 12;
constexpr size_t kReserved4 = 108;  // 8 bytes, never written
constexpr size_t kService = 116;    // uint8
constexpr size_t kReserved5 = 117;  // 67 bytes, never written
constexpr size_t kSize = 184;

static_assert(kPrevExtension == kExtension + 1 + kExtensionCap, "layout");
static_assert(kTrunkGroup == kPrevExtension + 1 + kPrevExtensionCap, "layout");
static_assert(kTrunk == kTrunkGroup + 1 + kTrunkGroupCap, "layout");
static_assert(kStartMinute == kTrunk + 1 + kTrunkCap, "layout");
static_assert(kStartSecond == kStartMinute + 2, "layout");
static_assert(kDuration == kStartSecond + 1, "layout");
static_assert(kWaitTime == kDuration + 4, "layout");
static_assert(kPulses == kWaitTime + 2, "layout");
static_assert(kReserved1 == kPulses + 4, "layout");
static_assert(kCost == kReserved1 + 4, "layout");
static_assert(kReserved2 == kCost + 8, "layout");
static_assert(kFlags == kReserved2 + 8, "layout");
static_assert(kPartyNumber == kFlags + 4, "layout");
static_assert(kReserved3 == kPartyNumber + 1 + kPartyNumberCap, "layout");
static_assert(kAccount == kReserved3 + 1, "layout");
static_assert(kReserved4 == kAccount + 1 + kAccountCap, "layout");
static_assert(kService == kReserved4 + 8, "layout");
static_assert(kReserved5 == kService + 1, "layout");
static_assert(kSize == kReserved5 + 67, "layout");

// The host's array: slots of 195 bytes, the record in the first 184.
constexpr size_t kSlotSize = 195;
constexpr int32_t kSlotCount = 20;

// Flags bits.
constexpr uint32_t kFlagOutgoing = 0x0001;
constexpr uint32_t kFlagIncoming = 0x0002;
constexpr uint32_t kFlagConverted = 0x0020;
constexpr uint32_t kFlagPrivate = 0x0100;
constexpr uint32_t kFlagBit9 = 0x0200;
constexpr uint32_t kFlagBit11 = 0x0800;
constexpr uint32_t kFlagBit12 = 0x1000;
constexpr uint32_t kFlagBit13 = 0x2000;

// Results and error codes of DrvProcessLine.
constexpr int32_t kResultRejected = 1;
constexpr int32_t kResultAccepted = 2;
constexpr int32_t kErrExtension = 12;
constexpr int32_t kErrDate = 20;
constexpr int32_t kErrTime = 22;
constexpr int32_t kErrDuration = 24;
constexpr int32_t kErrPulses = 31;
constexpr int32_t kErrCost = 32;
constexpr int32_t kErrBadCall = 90;  // our own: misuse of the entry points

// The same facts as the host sees them.
static_assert(kSize == VZ_RECORD_SIZE && kSlotSize == VZ_SLOT_SIZE &&
                  kSlotCount == VZ_SLOT_COUNT,
              "record array");
static_assert(kFlagOutgoing == VZ_FLAG_OUTGOING &&
                  kFlagIncoming == VZ_FLAG_INCOMING &&
                  kFlagConverted == VZ_FLAG_CONVERTED &&
                  kFlagPrivate == VZ_FLAG_PRIVATE &&
                  kFlagBit9 == VZ_FLAG_BIT9 && kFlagBit11 == VZ_FLAG_BIT11 &&
                  kFlagBit12 == VZ_FLAG_BIT12 && kFlagBit13 == VZ_FLAG_BIT13,
              "flags");
static_assert(kResultRejected == VZ_RESULT_REJECTED &&
                  kResultAccepted == VZ_RESULT_ACCEPTED,
              "results");
static_assert(kErrExtension == VZ_ERR_EXTENSION && kErrDate == VZ_ERR_DATE &&
                  kErrTime == VZ_ERR_TIME &&
                  kErrDuration == VZ_ERR_DURATION &&
                  kErrPulses == VZ_ERR_PULSES && kErrCost == VZ_ERR_COST &&
                  kErrBadCall == VZ_ERR_BAD_CALL,
              "error codes");

// Where the pending-call stores find their key and times in the record.
constexpr StoreKeyLayout kStoreKeyLayout = {
    kTrunkGroup,  kTrunkGroupCap, kTrunk,    kTrunkCap,
    kStartMinute, kStartSecond,   kDuration, kWaitTime};

}  // namespace record

// Appends the working record (slot 0) to the host's array: raises the count
// by one and, while the new count is at most 20, copies slot 0 into slot
// count - 1. Counts above 20 still grow; nothing is copied then.
void DeliverRecord(uint8_t* records, int32_t* record_count);

}  // namespace vorize

#endif  // VORIZE_PARSE_CALL_RECORD_H_
