// The first half of DrvProcessLine: set-up of the parsing state and the
// out-values, then every field cut out of the raw record in a fixed order.
// No failure stops the sequence; each decoder only clears parse_ok, and the
// step after it records the field's code if it is the call's first failure.
//
// Hot path: no heap allocation. Field texts are views into the raw record's
// copies of the lines, work texts are FixedText on the stack or in the state.
#include "parse/line_parser.h"

#include <cstring>
#include <string>
#include <string_view>

#include "parse/call_record.h"
#include "parse/decoders.h"
#include "parse/parse_state.h"
#include "util/coding.h"
#include "util/text.h"

namespace vorize {
namespace parse_internal {

namespace {

constexpr int32_t kSecondsPerDay = 86400;

// Stores `text`, cut to the capacity of 6, in a trunk field: "0" for the
// empty text; where it is an integer, the value's decimal text (leading
// zeros and a "+" dropped, hexadecimal turned decimal); any other text as it
// is. The text is stored first and then replaced by its normal form, so that
// the bytes behind the field's length are those every earlier version of the
// record showed. `text` must not lie in the field.
void SetTrunkText(uint8_t* field, std::string_view text) {
  constexpr size_t kCap = record::kTrunkCap;
  static_assert(record::kTrunkGroupCap == kCap, "one capacity for both");
  static_assert(kCap <= 9, "six digits always fit in 32 bits");
  if (text.size() > kCap) text = text.substr(0, kCap);
  if (text.empty()) text = "0";
  SetText(field, kCap, text);
  // The common case, plain digits, without a round trip through a number:
  // the value's text is the digits without their leading zeros.
  size_t zeros = 0;
  while (zeros + 1 < text.size() && text[zeros] == '0') ++zeros;
  size_t i = zeros;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == text.size()) {
    if (zeros != 0) SetText(field, kCap, text.substr(zeros));
    return;
  }
  int32_t value = 0;
  if (ParseInt32(text, &value)) SetText(field, kCap, IntToTextWidth(value, 0));
}

// Trunk group: always from the last line; "0" when blank.
void ParseTrunkGroup(const DriverConfig& config, const RawRecord& raw,
                     uint8_t* rec) {
  SetTrunkText(
      rec + record::kTrunkGroup,
      Trim(SubText(raw.LastLine(), config.tg.column, config.tg.length)));
}

// Trunk: a leading character outside "0".."9" as text (so also the "9" of a
// longer text) is a prefix the exchange prints, not part of the number.
void ParseTrunk(const DriverConfig& config, const RawRecord& raw,
                uint8_t* rec) {
  uint8_t* field = rec + record::kTrunk;
  std::string_view text = Trim(SubText(
      raw.Line(config.trunk.line), config.trunk.column, config.trunk.length));
  if (text.size() > record::kTrunkCap) text = text.substr(0, record::kTrunkCap);
  if (!text.empty() && (CompareOrdinalToChar(text, '0') < 0 ||
                        CompareOrdinalToChar(text, '9') > 0)) {
    // Stored with its prefix first, as the field always was.
    SetText(field, record::kTrunkCap, text);
    text.remove_prefix(1);
  }
  SetTrunkText(field, text);
}

// Time mode 1: start time and duration printed.
void ParseStartAndDuration(const DriverConfig& config, const RawRecord& raw,
                           const LineCall& call, uint8_t* rec,
                           ParseState* state) {
  std::string_view line = raw.Line(config.start_line);
  uint16_t minutes = 0;
  DecodeTimeOfDay(line, config.timehh_column, 2, config.timemm_column, 2,
                  config.ampm_column, &minutes, &state->parse_ok);
  EncodeFixed16(rec + record::kStartMinute, minutes);
  RecordCode(*state, call, record::kErrTime);

  if (config.timess_column != 0) {
    int32_t seconds =
        DecodeInteger(SubText(line, config.timess_column, 2), &state->parse_ok);
    rec[record::kStartSecond] =
        static_cast<uint8_t>(static_cast<uint32_t>(seconds));
    RecordCode(*state, call, record::kErrTime);
  }
  // Without a seconds column the start second is what the record held.
  int32_t start = DecodeFixed16(rec + record::kStartMinute) * 60 +
                  rec[record::kStartSecond];

  int32_t duration = 0;
  DecodeDuration(raw.Line(config.duration_line), config.lenhh_column, 2,
                 config.lenmm_column, config.lenmm_length, config.lenss_column,
                 config.lenss_length, &duration, &state->parse_ok);
  EncodeSigned32(rec + record::kDuration, duration);
  RecordCode(*state, call, record::kErrDuration);

  if (config.date_end) {
    // The printed date is the day the call ended; move it to the day it
    // began. Zero days still normalises the date text.
    ShiftDateBack(&state->date, AddWrap32(duration, start) / kSecondsPerDay);
  }
}

// Time mode 2: end time and duration printed; the start is worked out.
void ParseEndAndDuration(const DriverConfig& config, const RawRecord& raw,
                         const LineCall& call, uint8_t* rec,
                         ParseState* state) {
  int32_t duration = 0;
  DecodeDuration(raw.Line(config.duration_line), config.lenhh_column, 2,
                 config.lenmm_column, config.lenmm_length, config.lenss_column,
                 config.lenss_length, &duration, &state->parse_ok);
  EncodeSigned32(rec + record::kDuration, duration);
  RecordCode(*state, call, record::kErrDuration);

  std::string_view line = raw.Line(config.end_line);
  uint16_t end_minutes = 0;
  DecodeTimeOfDay(line, config.endhh_column, 2, config.endmm_column, 2, 0,
                  &end_minutes, &state->parse_ok);
  int32_t end = end_minutes * 60;
  RecordCode(*state, call, record::kErrTime);
  if (config.endss_column != 0) {
    end = AddWrap32(end, DecodeInteger(SubText(line, config.endss_column, 2),
                                       &state->parse_ok));
    RecordCode(*state, call, record::kErrTime);
  }

  int32_t start;
  if (duration > end) {
    // Began on an earlier day: as many days back as the excess spans, plus
    // the day that the end time itself lies in.
    int32_t excess = SubWrap32(duration, end);
    ShiftDateBack(&state->date, excess / kSecondsPerDay + 1);
    start = kSecondsPerDay - excess % kSecondsPerDay;
  } else {
    start = SubWrap32(end, duration);
  }
  EncodeFixed16(rec + record::kStartMinute, Low16(start / 60));
  rec[record::kStartSecond] =
      static_cast<uint8_t>(static_cast<uint32_t>(start % 60));
}

// Account code: digits only; "0" (after the options) means none.
void ParseAccount(const DriverConfig& config, const RawRecord& raw,
                  uint8_t* rec, const ParseState& state) {
  const FieldPos& pos = config.account;
  if (pos.column == 0 || pos.length == 0) return;
  DigitText digits;
  ExtractDigits(raw.Line(pos.line), pos.column, pos.length, &digits);
  if (digits.empty()) return;  // Account keeps its value

  std::string_view text = digits.view();
  std::string without_zeros;  // at most 11 characters: no heap
  if (config.account_lzero) {
    without_zeros = IntToTextWidth(TextToIntOrZero(text), 0);
    text = without_zeros;
  }
  char marked[record::kAccountCap];
  if (state.is_private && config.account_azero) {
    // A private call's code is marked by a leading "0"; the twelfth digit
    // falls off the end.
    marked[0] = '0';
    size_t n = text.size() < record::kAccountCap - 1 ? text.size()
                                                     : record::kAccountCap - 1;
    std::memcpy(marked + 1, text.data(), n);
    text = std::string_view(marked, n + 1);
  }
  if (text.size() > record::kAccountCap) {
    text = text.substr(0, record::kAccountCap);
  }
  if (CompareOrdinalToChar(text, '0') > 0) {
    SetText(rec + record::kAccount, record::kAccountCap, text);
  }
}

// ISDN service: every configured code equal to the field stores its index,
// so the highest equal index wins.
void ParseService(const DriverConfig& config, const RawRecord& raw,
                  uint8_t* rec) {
  constexpr size_t kServiceTextCap = 10;
  // Trimming and upper-casing commute (upper-casing maps only a..z), so the
  // field is trimmed and cut first and only its kept characters are mapped.
  std::string_view field = Trim(SubText(
      raw.Line(config.isdn.line), config.isdn.column, config.isdn.length));
  if (field.size() > kServiceTextCap) field = field.substr(0, kServiceTextCap);
  char upper[kServiceTextCap];
  if (!field.empty()) UpperCaseAscii(field, upper);
  std::string_view text(upper, field.size());
  // Searched from the top: the first equal code is the highest.
  for (int i = kServiceCount - 1; i >= 0; --i) {
    if (config.service_codes[static_cast<size_t>(i)].view() == text) {
      rec[record::kService] = static_cast<uint8_t>(i);
      return;
    }
  }
}

}  // namespace

void PublishDate(const ParseState& state, const LineCall& call) {
  SetText(call.date, DateText::capacity(), state.date.view());
}

void ParseFields(platform::Platform& os, const DriverConfig& config,
                 const RawRecord& raw, const LineCall& call,
                 ParseState* state) {
  uint8_t* rec = call.records;

  // 1. Set-up. The state starts fresh; ORG and TER texts are overwritten
  // below on every call.
  call.date[0] = 0;
  *call.error_code = 0;
  *call.reserved = -1;
  state->private_marker.Assign("0");

  // 2, 3. Trunk group and trunk: the key of the pending-call stores.
  ParseTrunkGroup(config, raw, rec);
  ParseTrunk(config, raw, rec);

  // 4. Party texts, untrimmed: views into the raw record, which outlives
  // the call.
  state->org = PartyText(
      SubText(raw.Line(config.org.line), config.org.column, config.org.length));
  state->ter = PartyText(
      SubText(raw.Line(config.ter.line), config.ter.column, config.ter.length));

  // 5. Date.
  DecodeCallDate(os, raw.Line(config.date_line), config.year_column,
                 config.month_column, config.day_column, &state->date,
                 &state->parse_ok);
  RecordCode(*state, call, record::kErrDate);

  // 6. Time by the time mode; any other mode reads no time at all.
  if (config.time_mode == kTimeModeStart) {
    ParseStartAndDuration(config, raw, call, rec, state);
  } else if (config.time_mode == kTimeModeEnd) {
    ParseEndAndDuration(config, raw, call, rec, state);
  }
  PublishDate(*state, call);

  // 7. Private marker. Decided on every call, so that no earlier record's
  // marker carries over.
  if (config.prv.column != 0) {
    state->private_marker.Assign(
        SubText(raw.Line(config.prv.line), config.prv.column, 1));
  }
  state->is_private = IsChar(state->private_marker, '1');

  // 8, 9. Account code and ISDN service.
  ParseAccount(config, raw, rec, *state);
  ParseService(config, raw, rec);

  // 10. Every record starts out as outgoing.
  EncodeFixed32(rec + record::kFlags, record::kFlagOutgoing);

  // 11. Pulses.
  if (config.pulses.column != 0) {
    int32_t pulses =
        DecodeInteger(SubText(raw.Line(config.pulses.line),
                              config.pulses.column, config.pulses.length),
                      &state->parse_ok);
    EncodeSigned32(rec + record::kPulses, pulses);
    RecordCode(*state, call, record::kErrPulses);
  }

  // 12. Cost, scaled by the divisor (never 0, so never a division by zero).
  if (config.cost.column != 0) {
    double cost = DecodeCost(SubText(raw.Line(config.cost.line),
                                     config.cost.column, config.cost.length),
                             &state->parse_ok);
    uint16_t divisor = config.cost_div != 0 ? config.cost_div : 1;
    EncodeDouble(rec + record::kCost, cost / divisor);
    RecordCode(*state, call, record::kErrCost);
  }

  // 13. Incoming test: without a marker every record is incoming.
  if (config.in_calls) {
    bool incoming = true;
    MatchFieldText(raw.Line(config.in_chk.line), config.in_chk.column,
                   config.in_chk_str.view(), &incoming);
    if (incoming) {
      EncodeSigned32(rec + record::kPulses, 0);
      EncodeFixed32(rec + record::kFlags, record::kFlagIncoming);
    }
  }

  // 14. Status characters, read even without a configured column.
  state->status.Assign(
      SubText(raw.Line(config.status.line), config.status.column, 1));
  state->out_status.Assign(
      SubText(raw.Line(config.out_status.line), config.out_status.column, 1));
  if (config.i3_format) state->status.Assign("0");
}

}  // namespace parse_internal

int32_t ProcessRawRecord(platform::Platform& os, const DriverConfig& config,
                         const RawRecord& raw, RunState& run,
                         const LineCall& call) {
  parse_internal::ParseState state;
  parse_internal::ParseFields(os, config, raw, call, &state);
  return parse_internal::MergeAndDeliver(config, raw, run, call, &state);
}

}  // namespace vorize
