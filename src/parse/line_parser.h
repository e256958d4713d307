// DrvProcessLine's work: cut the fields of one raw record into the working
// record, join it with held stages and segments, check and deliver it.
#ifndef VORIZE_PARSE_LINE_PARSER_H_
#define VORIZE_PARSE_LINE_PARSER_H_

#include <cstdint>

#include "config/driver_config.h"
#include "parse/raw_record.h"
#include "platform/platform.h"

namespace vorize {

struct RunState;

// The host's out-values of one call.
struct LineCall {
  uint8_t* records;  // slot k at byte k * 195; slot 0 is the working record
  uint8_t* date;     // length byte + 6 characters
  int32_t* record_count;
  int32_t* reserved;
  int32_t* error_code;
};

// Returns 2 (accepted) or 1 (rejected). Today's date, which a printout
// without a year needs, comes from `os`.
int32_t ProcessRawRecord(platform::Platform& os, const DriverConfig& config,
                         const RawRecord& raw, RunState& run,
                         const LineCall& call);

}  // namespace vorize

#endif  // VORIZE_PARSE_LINE_PARSER_H_
