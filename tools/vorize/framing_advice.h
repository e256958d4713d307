// check's trial runs of a sample printout: every raw record and framing
// fault of the sample with what the driver made of it, the same sample
// framed from a later line, and a record_start pattern proposed from the
// records the driver accepts.
#ifndef VORIZE_TOOLS_VORIZE_FRAMING_ADVICE_H_
#define VORIZE_TOOLS_VORIZE_FRAMING_ADVICE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "vorize/driver_host.h"
#include "vorize/raw_input.h"
#include "vorize/session.h"

namespace vorize {
namespace tool {

// One item of a framed sample and, for a whole raw record, the driver's
// answer (copied, so it outlives the trial).
struct TrialItem {
  RawRecordText text;
  SessionItem::Kind item = SessionItem::kRecord;
  Translation translation;  // pattern layouts
  Outcome::Kind kind = Outcome::kRefused;
  int32_t error_code = 0;
  std::vector<uint8_t> record;  // delivered call
  std::vector<uint8_t> date;

  // Whether the driver got the record.
  bool ran() const { return item == SessionItem::kRecord; }
  // The answer in the form the driver gave it.
  Outcome Result() const;
};

struct TrialSetup {
  const Session* session = nullptr;  // its inputs are the sample
  std::string run_dir;               // where TRUVCNVT.INT may be
};

// Frames the sample with `framing` and runs up to `max_records` whole raw
// records through the driver in a fresh temporary directory (with a copy of
// the run directory's conversion table, never its stores), ended with
// "dummy". Faults of the framing are items too. False with *error set when
// the trial could not be made.
bool RunTrial(const TrialSetup& setup, const Framing& framing, int max_records,
              std::vector<TrialItem>* items, std::string* error);

struct ShiftResult {
  int shift = 0;  // 0: none did better than nothing
  size_t accepted = 0;
  size_t records = 0;
};

// Frames the sample by count from its 2nd, 3rd, ... line (shifts 1 to
// lines - 1) and returns the shift whose records the driver accepts most
// (delivered or held), with that framing's items. A sample on standard
// input cannot be read again: no shift.
ShiftResult TryShifts(const TrialSetup& setup, const Framing& framing,
                      int max_records, std::vector<TrialItem>* best_items);

// A record_start pattern for the framing of `items`: the leading character
// classes (digit, letter, blank, the same literal character) that the first
// line of every accepted raw record shares, as far as the first lines of
// the refused records share them too, and which no other line matches;
// failing that, the whole run the accepted records share. False when there
// is no accepted record or every candidate matches another line.
bool ProposeRecordStart(const std::vector<TrialItem>& items,
                        std::string* pattern);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_FRAMING_ADVICE_H_
