// The per-handle driver configuration: where each field stands in a raw
// record, its length, the options and the ISDN service codes, read from the
// section "pbx" of an INI file.
#ifndef VORIZE_CONFIG_DRIVER_CONFIG_H_
#define VORIZE_CONFIG_DRIVER_CONFIG_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "util/fixed_text.h"

namespace vorize {

// A field position: 1-based line (1..6) and column (0 = not configured), and
// a length where the field has one.
struct FieldPos {
  uint8_t line = 1;
  uint8_t column = 0;
  uint8_t length = 0;
};

constexpr int kServiceCount = 13;

// Time modes.
constexpr int32_t kTimeModeNone = 0;
constexpr int32_t kTimeModeStart = 1;  // start time and duration printed
constexpr int32_t kTimeModeEnd = 2;    // end time and duration printed

struct DriverConfig {
  bool clasic_format = false;
  bool i3_format = false;
  FieldPos
      tg;  // its line is stored but never used: TG is read from the last line
  FieldPos trunk;
  FieldPos org;
  FieldPos ter;
  FieldPos account;
  bool account_lzero = false;
  bool account_azero = false;
  FieldPos cost;
  uint16_t cost_div = 1;
  FieldPos pulses;
  // Duration: line of LENHH_POS; LENHH length is always 2.
  uint8_t duration_line = 1;
  uint8_t lenhh_column = 0;
  uint8_t lenmm_column = 0;
  uint8_t lenmm_length = 0;
  uint8_t lenss_column = 0;
  uint8_t lenss_length = 0;
  FieldPos prv;
  FieldPos over_flow;
  FieldPos out_status;
  FieldPos status;
  // Date: line of MONTH_POS.
  uint8_t date_line = 1;
  uint8_t year_column = 0;
  uint8_t month_column = 0;
  uint8_t day_column = 0;
  // Start time: line of TIMEHH_POS.
  uint8_t start_line = 1;
  uint8_t timehh_column = 0;
  uint8_t timemm_column = 0;
  uint8_t timess_column = 0;
  uint8_t ampm_column = 0;
  bool date_end = false;
  // End time: line of ENDHH_POS.
  uint8_t end_line = 1;
  uint8_t endhh_column = 0;
  uint8_t endmm_column = 0;
  uint8_t endss_column = 0;
  FieldPos isdn;
  FieldPos trace;  // stored; nothing reads it
  bool in_calls = false;
  FieldPos in_chk;
  FixedText<10> in_chk_str;
  FieldPos orig_ext;
  std::array<FixedText<10>, kServiceCount> service_codes;
  int32_t time_mode = kTimeModeNone;
};

// Fills `config` from section "pbx" of `ini_file` (already cut to 80
// characters), read through `os`: 61 keys in their order, each through its
// own reader object. Never fails: unusable values give the key's default.
void LoadDriverConfig(platform::Platform& os, const std::string& ini_file,
                      DriverConfig* config);

// The time mode that the columns of `config` give: kTimeModeStart with a
// TIMEHH column and any duration column; kTimeModeEnd with no start column,
// a duration column and an end column; kTimeModeNone otherwise.
int32_t DeriveTimeMode(const DriverConfig& config);

// The 61 key names in the order they are read.
const std::vector<std::string>& DriverConfigKeys();

}  // namespace vorize

#endif  // VORIZE_CONFIG_DRIVER_CONFIG_H_
