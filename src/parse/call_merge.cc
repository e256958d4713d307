// The second half of DrvProcessLine: a long call's segments are joined
// through PROC.OF, the stages of an incoming call through PROC.SV by their
// status character, an outgoing call gets its extension, and the record is
// checked and delivered. A record whose fields failed to decode leaves the
// stores alone; one refused only here can still put or take a pending entry,
// and what it took and did not carry on is reported.
#include <cstring>
#include <string_view>

#include "parse/call_record.h"
#include "parse/decoders.h"
#include "parse/number_conversion.h"
#include "parse/parse_state.h"
#include "store/run_state.h"
#include "util/coding.h"
#include "util/text.h"

namespace vorize {
namespace parse_internal {

namespace {

constexpr size_t kExtCap = record::kExtensionCap;

std::string_view FirstEight(std::string_view text) {
  return text.size() > kExtCap ? text.substr(0, kExtCap) : text;
}

std::string_view LastEight(std::string_view text) {
  return text.size() > kExtCap ? text.substr(text.size() - kExtCap) : text;
}

bool IsEmptyText(const uint8_t* field) { return field[0] == 0; }

int32_t GetDuration(const uint8_t* rec) {
  return DecodeSigned32(rec + record::kDuration);
}
void SetDuration(uint8_t* rec, int32_t value) {
  EncodeSigned32(rec + record::kDuration, value);
}
void SetWaitTime(uint8_t* rec, uint16_t value) {
  EncodeFixed16(rec + record::kWaitTime, value);
}
uint32_t GetFlags(const uint8_t* rec) {
  return DecodeFixed32(rec + record::kFlags);
}
void SetFlags(uint8_t* rec, uint32_t value) {
  EncodeFixed32(rec + record::kFlags, value);
}
void AddFlags(uint8_t* rec, uint32_t bits) {
  SetFlags(rec, GetFlags(rec) | bits);
}

// Copies a text field of capacity 8 (Extension, PrevExtension) from one
// record to another through a local copy, so that source and target may be
// the same bytes.
void CopyExtension(uint8_t* to, const uint8_t* from) {
  FixedText<kExtCap> text(GetText(from, kExtCap));
  SetText(to, kExtCap, text.view());
}

// Extension := first 8 of `text`, with a non-empty PrevExtension taking the
// extension's place and `text` moving to PrevExtension instead.
void SettleExtension(uint8_t* rec, std::string_view text) {
  uint8_t* ext = rec + record::kExtension;
  uint8_t* prev = rec + record::kPrevExtension;
  if (IsEmptyText(prev)) {
    SetText(ext, kExtCap, FirstEight(text));
  } else {
    CopyExtension(ext, prev);
    SetText(prev, kExtCap, FirstEight(text));
  }
}

// --- store operations ------------------------------------------------------
//
// A record whose fields failed to decode takes nothing and puts nothing. A
// Put carries on in the store whatever earlier Takes of the call passed on.

bool TakeFrom(PendingStore& store, uint8_t* buffer, MergeBuffers* m) {
  if (m->stores_frozen) return false;
  return store.Take(buffer);
}

void PutTo(PendingStore& store, const uint8_t* buffer, MergeBuffers* m) {
  if (m->stores_frozen) return;
  store.Put(buffer);
  m->taken_count = 0;
}

void NoteTaken(const PendingStore& store, const uint8_t* buffer,
               MergeBuffers* m) {
  if (m->taken_count < 2) {
    m->taken[m->taken_count++] = {&store, buffer};
  }
}

// --- PROC.OF -------------------------------------------------------------

void FillOverflowBuffer(const ParseState& state, const uint8_t* rec,
                        uint8_t* buffer) {
  SetText(buffer + of_entry::kOrg, of_entry::kOrgCap, state.org);
  SetText(buffer + of_entry::kTer, of_entry::kTerCap, state.ter);
  SetText(buffer + of_entry::kDate, DateText::capacity(), state.date.view());
  std::memcpy(buffer + of_entry::kRecord, rec, record::kSize);
}

// Joins the record with the held segment that ends where it starts: the
// call keeps the first segment's date, start and wait and sums durations.
void MergeOverflow(const DriverConfig& config, const RawRecord& raw,
                   RunState& run, const LineCall& call, ParseState* state,
                   MergeBuffers* m) {
  uint8_t* rec = call.records;
  if (!run.overflow.HoldsKeyOf(rec)) return;  // Take would find nothing
  uint8_t* buffer = m->of_buffer;
  FillOverflowBuffer(*state, rec, buffer);
  if (!TakeFrom(run.overflow, buffer, m)) return;
  NoteTaken(run.overflow, buffer, m);

  const uint8_t* stored = buffer + of_entry::kRecord;
  state->date.Assign(GetText(buffer + of_entry::kDate, DateText::capacity()));
  PublishDate(*state, call);
  SetDuration(rec, AddWrap32(GetDuration(rec), GetDuration(stored)));
  std::memcpy(rec + record::kStartMinute, stored + record::kStartMinute, 2);
  rec[record::kStartSecond] = stored[record::kStartSecond];
  std::memcpy(rec + record::kWaitTime, stored + record::kWaitTime, 2);
  if (!config.in_calls) {
    // Read even without a pulses column (then from column 1).
    int32_t pulses =
        DecodeInteger(SubText(raw.Line(config.pulses.line),
                              config.pulses.column, config.pulses.length),
                      &state->parse_ok);
    EncodeSigned32(rec + record::kPulses,
                   AddWrap32(pulses, DecodeSigned32(stored + record::kPulses)));
    RecordCode(*state, call, record::kErrPulses);
  }
}

// --- PROC.SV -------------------------------------------------------------

void PutStage(RunState& run, const uint8_t* rec, const ParseState& state,
              MergeBuffers* m) {
  uint8_t* buffer = m->sv_put;
  SetText(buffer + sv_entry::kStatus, 1, state.status.view());
  SetText(buffer + sv_entry::kParty, 24, state.party.view());
  std::memcpy(buffer + sv_entry::kRecord, rec, record::kSize);
  PutTo(run.incoming, buffer, m);
}

// On true the take buffer holds the stored stage; the found entry is gone
// either way.
bool TakeStage(RunState& run, const uint8_t* rec, MergeBuffers* m) {
  uint8_t* buffer = m->sv_take;
  std::memcpy(buffer + sv_entry::kRecord, rec, record::kSize);
  return TakeFrom(run.incoming, buffer, m);
}

// Joins an incoming record with its held stage by the status character.
void MergeIncomingStage(RunState& run, uint8_t* rec, ParseState* state,
                        MergeBuffers* m) {
  const OneChar& status = state->status;
  if (IsChar(status, '1')) {
    PutStage(run, rec, *state, m);
    state->outcome = Outcome::kHeld;
    return;
  }
  if (status.size() != 1 || status.view()[0] < '2' || status.view()[0] > '7') {
    return;  // any other status: the record is a call of its own
  }
  uint8_t* taken = m->sv_take;
  if (!TakeStage(run, rec, m)) return;  // delivered unchanged
  NoteTaken(run.incoming, taken, m);

  const uint8_t* stored = taken + sv_entry::kRecord;
  const uint8_t* stored_status = taken + sv_entry::kStatus;
  const int32_t duration = GetDuration(rec);
  const int32_t stored_duration = GetDuration(stored);
  // The wait since the stored stage, taken before any field changes.
  const uint16_t wait = Low16(SubWrap32(duration, stored_duration));
  auto adopt_extension = [&] {
    CopyExtension(rec + record::kExtension, stored + record::kExtension);
  };
  auto prev_is_stored_extension = [&] {
    SetText(rec + record::kPrevExtension, kExtCap,
            LastEight(GetText(stored + record::kExtension, kExtCap)));
  };
  auto copy_stored_wait = [&] {
    std::memcpy(rec + record::kWaitTime, stored + record::kWaitTime, 2);
  };

  switch (status.view()[0]) {
    case '2':
      if (TextEquals(stored_status, 1, "1")) {
        SetWaitTime(rec, Low16(duration));
        adopt_extension();
        PutStage(run, rec, *state, m);
        state->outcome = Outcome::kHeld;
      } else if (TextEquals(stored_status, 1, "2")) {
        // A second "2": the earlier stage is a call of its own and is
        // delivered now; this stage waits in its place.
        SetWaitTime(rec, 0);
        prev_is_stored_extension();
        AddFlags(rec, record::kFlagBit11);
        PutStage(run, rec, *state, m);
        SetDuration(taken + sv_entry::kRecord,
                    SubWrap32(duration, stored_duration));
        std::memcpy(rec, taken + sv_entry::kRecord, record::kSize);
        state->outcome = Outcome::kAccepted;
      } else if (TextEquals(stored_status, 1, "3")) {
        SetWaitTime(rec, wait);
        prev_is_stored_extension();
        AddFlags(rec, record::kFlagBit12);
        PutStage(run, rec, *state, m);
        state->outcome = Outcome::kHeld;
      } else {
        // No rule joins a "2" to this stage: the record is a call of its own
        // and the stage is gone.
        --m->taken_count;
        run.incoming.ReportUnused(taken);
      }
      break;
    case '3':
      if (IsEmptyText(rec + record::kExtension)) adopt_extension();
      SetWaitTime(rec, wait);
      prev_is_stored_extension();
      AddFlags(rec, record::kFlagBit12);
      PutStage(run, rec, *state, m);
      SetDuration(rec, 0);
      break;
    case '4':
    case '7':
      adopt_extension();
      SetWaitTime(rec, wait);
      SetDuration(rec, 0);
      AddFlags(rec, record::kFlagBit9);
      break;
    case '5':
      adopt_extension();
      SetWaitTime(rec, wait);
      AddFlags(rec, record::kFlagBit13);
      PutStage(run, rec, *state, m);
      state->outcome = Outcome::kHeld;
      break;
    case '6':
      if (TextEquals(stored_status, 1, "2")) {
        adopt_extension();
        CopyExtension(rec + record::kPrevExtension,
                      stored + record::kPrevExtension);
        copy_stored_wait();
        SetDuration(rec, SubWrap32(duration, stored_duration));
        SetFlags(rec, GetFlags(stored));
      } else if (TextEquals(stored_status, 1, "5")) {
        adopt_extension();
        copy_stored_wait();
        SetDuration(rec, 0);
        SetFlags(rec, GetFlags(stored));
      } else {
        adopt_extension();
      }
      break;
  }
}

void IncomingRecord(const DriverConfig& config, RunState& run, uint8_t* rec,
                    ParseState* state, MergeBuffers* m) {
  if (config.clasic_format || config.i3_format) {
    SetText(rec + record::kExtension, kExtCap, FirstEight(Trim(state->org)));
    ExtractDigits(state->ter, 1, config.ter.length, &state->party);
  } else {
    SettleExtension(rec, Trim(state->ter));
    ExtractDigits(state->org, 1, config.org.length, &state->party);
  }
  MergeIncomingStage(run, rec, state, m);
}

// The ORIG_EXT field, trimmed and cut to 8.
std::string_view OrigExtField(const DriverConfig& config,
                              const RawRecord& raw) {
  return FirstEight(
      Trim(SubText(raw.Line(config.orig_ext.line), config.orig_ext.column,
                   config.orig_ext.length)));
}

void OutgoingRecord(const DriverConfig& config, const RawRecord& raw,
                    RunState& run, const LineCall& call, ParseState* state,
                    MergeBuffers* m) {
  uint8_t* rec = call.records;
  uint8_t* ext = rec + record::kExtension;
  uint8_t* prev = rec + record::kPrevExtension;
  const bool has_orig_ext = config.orig_ext.column != 0;

  // 1-3. Extension from the ORG text, the party from the TER text.
  std::string_view org = Trim(state->org);
  SettleExtension(rec, org);
  if (IsEmptyText(ext)) {
    state->parse_ok = false;
    RecordCode(*state, call, record::kErrExtension);
  }
  ExtractDigits(state->ter, 1, config.ter.length, &state->party);

  // 4. Out-status "1": the extension that placed the call is printed apart.
  if (state->parse_ok && IsChar(state->out_status, '1') && has_orig_ext) {
    state->orig_ext.Assign(OrigExtField(config, raw));
    if (!state->orig_ext.empty()) {
      SetText(ext, kExtCap, state->orig_ext.view());
    }
  }

  // 5. Out-status above "1": a transferred or returned call.
  if (state->parse_ok && IsEmptyText(prev) &&
      CompareOrdinal(state->out_status.view(), "1") > 0) {
    std::string_view extension = GetText(ext, kExtCap);
    bool digit_first =
        !extension.empty() && extension[0] >= '0' && extension[0] <= '9';
    if (org.size() > 7 || !digit_first) {
      if (has_orig_ext) {
        CopyExtension(prev, ext);
        SetText(ext, kExtCap, OrigExtField(config, raw));
      }
      AddFlags(rec, record::kFlagBit12);
    } else {
      if (has_orig_ext) {
        // The eight columns that end at the ORIG_EXT field's last column.
        int32_t column = int32_t{config.orig_ext.column} +
                         int32_t{config.orig_ext.length} - 8;
        SetText(prev, kExtCap,
                FirstEight(
                    Trim(SubText(raw.Line(config.orig_ext.line), column, 8))));
      }
      const bool status2 = IsChar(state->out_status, '2');
      const bool status7 = IsChar(state->out_status, '7');
      if ((config.i3_format && status2) || status7) {
        uint32_t flags = GetFlags(rec) & ~record::kFlagOutgoing;
        if (status2) {
          flags |= record::kFlagIncoming | record::kFlagBit11;
        } else {
          SetWaitTime(rec, Low16(GetDuration(rec)));
          SetDuration(rec, 0);
          flags |= record::kFlagIncoming | record::kFlagBit9;
        }
        SetFlags(rec, flags);
      } else {
        AddFlags(rec, record::kFlagBit11);
      }
    }
    if (FieldsEqual(prev, ext, kExtCap)) prev[0] = 0;
  }

  // 6. Status "0" clears a pending stage on this trunk, whatever parse_ok.
  if (IsChar(state->status, '0') && TakeStage(run, rec, m)) {
    run.incoming.ReportUnused(m->sv_take);
  }
}

// An extension field passes when its declared length fits the field and
// every character is a letter or a digit.
bool ExtensionFieldOk(const uint8_t* field) {
  return field[0] <= kExtCap && IsAlphanumeric(GetText(field, kExtCap));
}

}  // namespace

int32_t MergeAndDeliver(const DriverConfig& config, const RawRecord& raw,
                        RunState& run, const LineCall& call,
                        ParseState* state) {
  uint8_t* rec = call.records;
  MergeBuffers buffers;
  MergeBuffers* m = &buffers;
  m->stores_frozen = !state->parse_ok;

  // 1. A held segment that ends where this record starts.
  MergeOverflow(config, raw, run, call, state, m);

  // 2. Overflow marker; a line too short for it marks an overflow.
  if (config.over_flow.column != 0) {
    std::string_view marker =
        SubText(raw.Line(config.over_flow.line), config.over_flow.column, 1);
    state->overflow = marker != "0";
  }

  if (state->overflow) {
    // 3. The call goes on in a later record: hold the merged segment.
    state->outcome = Outcome::kHeld;
    FillOverflowBuffer(*state, rec, m->of_buffer);
    PutTo(run.overflow, m->of_buffer, m);
  } else {
    // 4-6. Whose call it is.
    state->outcome = Outcome::kAccepted;
    if (GetFlags(rec) & record::kFlagIncoming) {
      IncomingRecord(config, run, rec, state, m);
    }
    if (GetFlags(rec) & record::kFlagOutgoing) {
      OutgoingRecord(config, raw, run, call, state, m);
    }
  }

  // 7. Final check and delivery.
  const uint8_t* ext = rec + record::kExtension;
  const uint8_t* prev = rec + record::kPrevExtension;
  state->parse_ok = state->parse_ok && !IsEmptyText(ext) &&
                    ExtensionFieldOk(ext) &&
                    (IsEmptyText(prev) || ExtensionFieldOk(prev));
  RecordCode(*state, call, record::kErrExtension);
  if (!state->parse_ok) {
    // What this refused record took went on in no call.
    for (int i = 0; i < m->taken_count; ++i) {
      m->taken[i].store->ReportUnused(m->taken[i].entry);
    }
    return record::kResultRejected;
  }

  const bool held = state->outcome == Outcome::kHeld;
  if (state->is_private && !held) AddFlags(rec, record::kFlagPrivate);
  if (held) return record::kResultAccepted;
  if (GetFlags(rec) & record::kFlagOutgoing) {
    ConvertNumber(run.table, rec, state->party.view());
    SetText(rec + record::kPartyNumber, record::kPartyNumberCap,
            state->party.view());
  } else if (!state->party.empty()) {
    SetText(rec + record::kPartyNumber, record::kPartyNumberCap,
            state->party.view());
  }
  DeliverRecord(call.records, call.record_count);
  return record::kResultAccepted;
}

}  // namespace parse_internal
}  // namespace vorize
