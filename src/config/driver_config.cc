#include "config/driver_config.h"

#include <string_view>

#include "config/ini_file.h"
#include "util/text.h"

namespace vorize {
namespace {

constexpr char kSection[] = "pbx";

// Position values: only this many leading characters are looked at, and at
// most this many of them after the ";" for the line.
constexpr size_t kPositionChars = 20;
constexpr size_t kLineChars = 10;
constexpr uint8_t kMaxLine = 6;

constexpr uint8_t kMaxAccountLength = 12;
constexpr uint8_t kDefaultMinuteSecondLength = 2;

uint8_t Low8(int32_t value) {
  return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu);
}

// Every key is read through an object of its own, which flushes the
// platform's cache of the file when it goes.
bool ReadFlag(const std::string& file, const char* key, bool default_value) {
  TKestIniFile ini(file);
  return ini.ReadYesNo(kSection, key, default_value);
}

int32_t ReadNumber(const std::string& file, const char* key) {
  TKestIniFile ini(file);
  return ini.ReadInteger(kSection, key, 0);
}

uint8_t ReadLength(const std::string& file, const char* key) {
  return Low8(ReadNumber(file, key));
}

template <size_t N>
void ReadText(const std::string& file, const char* key, FixedText<N>* text) {
  TKestIniFile ini(file);
  text->Assign(ini.ReadString(kSection, key, ""));
}

struct Position {
  uint8_t column = 0;
  uint8_t line = 1;
};

// "column;line": a bare number is a column on line 1; a line outside 1..6,
// or any line of an unset column, becomes 1.
Position ReadPosition(const std::string& file, const char* key) {
  std::string text;
  {
    TKestIniFile ini(file);
    text = ini.ReadString(kSection, key, "");
  }
  std::string_view head = std::string_view(text).substr(0, kPositionChars);
  size_t semicolon = head.find(';');
  std::string_view column_text = head.substr(0, semicolon);
  std::string_view line_text = semicolon == std::string_view::npos
                                   ? std::string_view()
                                   : head.substr(semicolon + 1, kLineChars);

  Position position;
  position.column = Low8(TextToIntOrZero(column_text));
  position.line = Low8(TextToIntOrZero(line_text));
  if (position.line == 0 || position.line > kMaxLine || position.column == 0) {
    position.line = 1;
  }
  return position;
}

void ReadFieldPos(const std::string& file, const char* key, FieldPos* field) {
  Position position = ReadPosition(file, key);
  field->column = position.column;
  field->line = position.line;
}

// A position key of which only the column is kept: its field shares the
// line of another key.
uint8_t ReadColumn(const std::string& file, const char* key) {
  return ReadPosition(file, key).column;
}

}  // namespace

int32_t DeriveTimeMode(const DriverConfig& c) {
  bool duration =
      c.lenhh_column != 0 || c.lenmm_column != 0 || c.lenss_column != 0;
  bool any_start =
      c.timehh_column != 0 || c.timemm_column != 0 || c.timess_column != 0;
  bool end = c.endhh_column != 0 || c.endmm_column != 0 || c.endss_column != 0;
  if (c.timehh_column != 0 && duration) return kTimeModeStart;
  if (!any_start && duration && end) return kTimeModeEnd;
  return kTimeModeNone;
}

void LoadDriverConfig(const std::string& ini_file, DriverConfig* config) {
  const std::string& f = ini_file;
  // Filled from scratch so that a second load replaces every field.
  DriverConfig c;
  Position p;

  c.clasic_format = ReadFlag(f, "CLASIC_FORMAT", false);
  c.i3_format = ReadFlag(f, "I3_FORMAT", false);
  ReadFieldPos(f, "TG_POS", &c.tg);
  c.tg.length = ReadLength(f, "TG_LEN");
  ReadFieldPos(f, "TRUNK_POS", &c.trunk);
  c.trunk.length = ReadLength(f, "TRUNK_LEN");
  ReadFieldPos(f, "ORG_POS", &c.org);
  c.org.length = ReadLength(f, "ORG_LEN");
  ReadFieldPos(f, "TER_POS", &c.ter);
  c.ter.length = ReadLength(f, "TER_LEN");
  ReadFieldPos(f, "ACCOUNT_POS", &c.account);
  // Read as a position so that "8;2" gives 8; only the column counts.
  c.account.length = ReadColumn(f, "ACCOUNT_LEN");
  c.account_lzero = ReadFlag(f, "ACCOUNT_LZERO", true);
  c.account_azero = ReadFlag(f, "ACCOUNT_AZERO", false);
  if (c.account.length > kMaxAccountLength) {
    c.account.length = kMaxAccountLength;
  }
  ReadFieldPos(f, "COST_POS", &c.cost);
  c.cost.length = ReadColumn(f, "COST_LEN");
  c.cost_div = static_cast<uint16_t>(
      static_cast<uint32_t>(ReadNumber(f, "COST_DIV")) & 0xFFFFu);
  if (c.cost_div == 0) c.cost_div = 1;  // a divisor, never 0
  ReadFieldPos(f, "PULSES_POS", &c.pulses);
  c.pulses.length = ReadLength(f, "PULSES_LEN");

  p = ReadPosition(f, "LENHH_POS");
  c.duration_line = p.line;
  c.lenhh_column = p.column;
  c.lenmm_column = ReadColumn(f, "LENMM_POS");
  c.lenmm_length = ReadLength(f, "LENMM_LEN");
  if (c.lenmm_length == 0 && c.lenmm_column != 0) {
    c.lenmm_length = kDefaultMinuteSecondLength;
  }
  c.lenss_column = ReadColumn(f, "LENSS_POS");
  c.lenss_length = ReadLength(f, "LENSS_LEN");
  if (c.lenss_length == 0 && c.lenss_column != 0) {
    c.lenss_length = kDefaultMinuteSecondLength;
  }

  ReadFieldPos(f, "PRV_POS", &c.prv);
  ReadFieldPos(f, "OVER_FLOW_POS", &c.over_flow);
  ReadFieldPos(f, "OUT_STATUS_POS", &c.out_status);
  ReadFieldPos(f, "STATUS_POS", &c.status);

  c.year_column = ReadColumn(f, "YEAR_POS");
  p = ReadPosition(f, "MONTH_POS");
  c.date_line = p.line;
  c.month_column = p.column;
  c.day_column = ReadColumn(f, "DAY_POS");
  c.date_end = ReadFlag(f, "DATE_END", false);

  p = ReadPosition(f, "TIMEHH_POS");
  c.start_line = p.line;
  c.timehh_column = p.column;
  c.timemm_column = ReadColumn(f, "TIMEMM_POS");
  c.timess_column = ReadColumn(f, "TIMESS_POS");
  c.ampm_column = ReadColumn(f, "AMPM_POS");

  p = ReadPosition(f, "ENDHH_POS");
  c.end_line = p.line;
  c.endhh_column = p.column;
  c.endmm_column = ReadColumn(f, "ENDMM_POS");
  c.endss_column = ReadColumn(f, "ENDSS_POS");

  ReadFieldPos(f, "ISDN_TYPE_POS", &c.isdn);
  c.isdn.length = ReadLength(f, "ISDN_TYPE_LEN");
  ReadFieldPos(f, "TRACE_POS", &c.trace);
  c.trace.length = ReadLength(f, "TRACE_LEN");
  c.in_calls = ReadFlag(f, "IN_CALLS", false);
  ReadFieldPos(f, "IN_CHK_POS", &c.in_chk);
  ReadText(f, "IN_CHK_STR", &c.in_chk_str);
  ReadFieldPos(f, "ORIG_EXT_POS", &c.orig_ext);
  c.orig_ext.length = ReadLength(f, "ORIG_EXT_LEN");

  // The service codes, numbered by their place in the key list.
  const std::vector<std::string>& keys = DriverConfigKeys();
  const size_t first_code = keys.size() - kServiceCount;
  for (size_t i = 0; i < c.service_codes.size(); ++i) {
    ReadText(f, keys[first_code + i].c_str(), &c.service_codes[i]);
  }

  c.time_mode = DeriveTimeMode(c);
  *config = c;
}

const std::vector<std::string>& DriverConfigKeys() {
  static const auto* const kKeys =
      new std::vector<std::string>{"CLASIC_FORMAT",
                                   "I3_FORMAT",
                                   "TG_POS",
                                   "TG_LEN",
                                   "TRUNK_POS",
                                   "TRUNK_LEN",
                                   "ORG_POS",
                                   "ORG_LEN",
                                   "TER_POS",
                                   "TER_LEN",
                                   "ACCOUNT_POS",
                                   "ACCOUNT_LEN",
                                   "ACCOUNT_LZERO",
                                   "ACCOUNT_AZERO",
                                   "COST_POS",
                                   "COST_LEN",
                                   "COST_DIV",
                                   "PULSES_POS",
                                   "PULSES_LEN",
                                   "LENHH_POS",
                                   "LENMM_POS",
                                   "LENMM_LEN",
                                   "LENSS_POS",
                                   "LENSS_LEN",
                                   "PRV_POS",
                                   "OVER_FLOW_POS",
                                   "OUT_STATUS_POS",
                                   "STATUS_POS",
                                   "YEAR_POS",
                                   "MONTH_POS",
                                   "DAY_POS",
                                   "DATE_END",
                                   "TIMEHH_POS",
                                   "TIMEMM_POS",
                                   "TIMESS_POS",
                                   "AMPM_POS",
                                   "ENDHH_POS",
                                   "ENDMM_POS",
                                   "ENDSS_POS",
                                   "ISDN_TYPE_POS",
                                   "ISDN_TYPE_LEN",
                                   "TRACE_POS",
                                   "TRACE_LEN",
                                   "IN_CALLS",
                                   "IN_CHK_POS",
                                   "IN_CHK_STR",
                                   "ORIG_EXT_POS",
                                   "ORIG_EXT_LEN",
                                   "IS_NULL_CODE",
                                   "IS_FACILITIES_CODE",
                                   "IS_TELEPHONY_CODE",
                                   "IS_FAX_CODE",
                                   "IS_VIDEOTEX_CODE",
                                   "IS_DATA_CODE",
                                   "IS_X21_CODE",
                                   "IS_TELEMATIC_CODE",
                                   "IS_BTX_CODE",
                                   "IS_BILDVEBERT_CODE",
                                   "IS_TELEFAX_CODE",
                                   "IS_TELEX_CODE",
                                   "IS_ENDE_CODE"};
  return *kKeys;
}

}  // namespace vorize
