// The parsing state of one DrvProcessLine call, shared by its two halves:
// cutting the fields out of the raw record (line_parser.cc) and joining the
// record with held stages and segments, checking and delivering it
// (call_merge.cc). Each call has its own, on the stack.
#ifndef VORIZE_PARSE_PARSE_STATE_H_
#define VORIZE_PARSE_PARSE_STATE_H_

#include <cstdint>
#include <string_view>

#include "config/driver_config.h"
#include "parse/decoders.h"
#include "parse/line_parser.h"
#include "parse/raw_record.h"
#include "store/pending_store.h"
#include "store/run_state.h"
#include "util/fixed_text.h"

namespace vorize {
namespace parse_internal {

// What the call decided about the raw record. kHeld never leaves the call:
// a held record is answered as accepted (or rejected by the final check).
enum class Outcome { kRejected, kAccepted, kHeld };

// A text of capacity 1 (the status and marker characters), kept apart from
// FixedText so that setting it is a byte store rather than a copy call.
class OneChar {
 public:
  // Stores `text` cut to one character.
  void Assign(std::string_view text) {
    size_ = text.empty() ? 0 : 1;
    if (size_ != 0) c_ = text[0];
  }
  void Clear() { size_ = 0; }
  std::string_view view() const { return std::string_view(&c_, size_); }
  size_t size() const { return size_; }

 private:
  size_t size_ = 0;
  char c_ = 0;
};

// The ORG and TER texts hold at most this many characters.
constexpr size_t kPartyTextCap = 24;

// `text` cut to kPartyTextCap.
inline std::string_view PartyText(std::string_view text) {
  return text.size() > kPartyTextCap ? text.substr(0, kPartyTextCap) : text;
}

struct ParseState {
  bool parse_ok = true;
  Outcome outcome = Outcome::kRejected;
  // Raw texts at ORG_POS and TER_POS, not trimmed, cut by PartyText: views
  // into the call's RawRecord, valid until the call returns.
  std::string_view org;
  std::string_view ter;
  OneChar private_marker;
  bool is_private = false;
  OneChar status;
  OneChar out_status;
  DigitText party;
  FixedText<8> orig_ext;
  bool overflow = false;
  DateText date;  // mirror of the host's date buffer
};

// The merging code's own buffers, apart from the parser's output: the
// entries it puts and takes, and what it took.
struct MergeBuffers {
  uint8_t sv_put[sv_entry::kSize] = {};
  uint8_t sv_take[sv_entry::kSize] = {};
  uint8_t of_buffer[of_entry::kSize] = {};
  // Set when the fields failed to decode: the record then leaves the
  // stores as they are.
  bool stores_frozen = false;
  // Entries that matching Takes of this call passed on and no later Put
  // carried on yet, in the order taken: the buffer holding each and its
  // store.
  struct Taken {
    const PendingStore* store;
    const uint8_t* entry;
  };
  Taken taken[2] = {};
  int taken_count = 0;
};

// True iff `text` is exactly the one character `c`.
inline bool IsChar(const OneChar& text, char c) {
  return text.size() == 1 && text.view()[0] == c;
}

// The first failure names the call's error code: records `code` when the
// state has failed and no code was recorded yet.
inline void RecordCode(const ParseState& state, const LineCall& call,
                       int32_t code) {
  if (!state.parse_ok && *call.error_code == 0) *call.error_code = code;
}

// Copies the state's date into the host's date buffer (length byte + 6).
void PublishDate(const ParseState& state, const LineCall& call);

// The first half: cuts every field of `raw` into the
// working record (slot 0 of call.records) and into `state`; a printout
// without a year takes today's from `os`.
void ParseFields(platform::Platform& os, const DriverConfig& config,
                 const RawRecord& raw, const LineCall& call, ParseState* state);

// The second half: overflow segments, incoming stages, outgoing extensions,
// the final check and the delivery, with buffers of its own. Returns 2
// (accepted) or 1 (rejected).
int32_t MergeAndDeliver(const DriverConfig& config, const RawRecord& raw,
                        RunState& run, const LineCall& call, ParseState* state);

// 32-bit two's-complement arithmetic without signed overflow.
inline int32_t AddWrap32(int32_t a, int32_t b) {
  return ToSigned32(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t SubWrap32(int32_t a, int32_t b) {
  return ToSigned32(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The low 16 bits of a 32-bit value (modulo 65536).
inline uint16_t Low16(int32_t value) {
  return static_cast<uint16_t>(static_cast<uint32_t>(value));
}

}  // namespace parse_internal
}  // namespace vorize

#endif  // VORIZE_PARSE_PARSE_STATE_H_
