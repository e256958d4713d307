/*
 * Holds the table of the section "pbx" keys that the driver reads. Each entry pairs what a user
 * sees (kind, unit, default, example, meaning) with a load function that reads the key into a
 * DriverConfig and a show function that copies what it set into a ConfigRow. Every load function
 * goes through the small readers here, each of which opens the INI file afresh for its key;
 * position keys are parsed from "column;line" text into byte-sized fields. Four position keys also
 * set a line that column-only keys share, so those column keys get their line from their owner.
 * The table is offered as a range, with a case-insensitive lookup by name and a separate list of
 * flag notes.
 */
#include "config/config_keys.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "config/ini_file.h"
#include "util/text.h"

namespace vorize {
namespace {

// Every key of the table, flags, numbers, texts and positions alike, is read from this one
// section.
constexpr char kSection[] = "pbx";

// Position values: only this many leading characters are looked at, and at
// most this many of them after the ";" for the line.
constexpr size_t kPositionChars = 20;
// A longer line part is cut: only the first ten characters after the ";" ever reach the number
// parser.
constexpr size_t kLineChars = 10;
// Highest line a position may name; ReadPosition turns any larger line into 1.
constexpr uint8_t kMaxLine = 6;

// Keeps the low 8 bits, as the byte-sized fields do: 300 gives 44 and -1 gives 255, so an
// out-of-range value wraps instead of being refused.
uint8_t Low8(int32_t value) {
  return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu);
}

// Every key is read through an object of its own, which flushes the
// platform's cache of the file when it goes.
bool ReadFlag(const ConfigSource& source, const char* key, bool default_value) {
  TKestIniFile ini(source.os, source.file);
  return ini.ReadYesNo(kSection, key, default_value);
}

// A missing key reads as 0, so every numeric key read through here has 0 as its default.
int32_t ReadNumber(const ConfigSource& source, const char* key) {
  TKestIniFile ini(source.os, source.file);
  return ini.ReadInteger(kSection, key, 0);
}

// Lengths are bytes: a value of 260 is stored as 4.
uint8_t ReadLength(const ConfigSource& source, const char* key) {
  return Low8(ReadNumber(source, key));
}

// N is the capacity of the target text; what happens to a longer value is up to Assign.
template <size_t N>
void ReadText(const ConfigSource& source, const char* key, FixedText<N>* text) {
  TKestIniFile ini(source.os, source.file);
  text->Assign(ini.ReadString(kSection, key, ""));
}

struct Position {
  uint8_t column = 0;
  uint8_t line = 1;
};

// "column;line": a bare number is a column on line 1; a line outside 1..6,
// or any line of an unset column, becomes 1.
Position ReadPosition(const ConfigSource& source, const char* key) {
  std::string text;
  {
    // The reader lives only in this block, so it is gone before the text is parsed.
    TKestIniFile ini(source.os, source.file);
    text = ini.ReadString(kSection, key, "");
  }
  // Only the first 20 characters count: a ";" beyond them is not seen, and the whole head is then
  // taken as the column text.
  std::string_view head = std::string_view(text).substr(0, kPositionChars);
  size_t semicolon = head.find(';');
  // With no ";", npos makes substr take the whole head, so "72" is all column.
  std::string_view column_text = head.substr(0, semicolon);
  // Without a ";" the line text is empty; otherwise it is at most ten characters after it, e.g.
  // "45;2" gives column "45" and line "2".
  std::string_view line_text = semicolon == std::string_view::npos
                                   ? std::string_view()
                                   : head.substr(semicolon + 1, kLineChars);

  Position position;
  // Both parts wrap to a byte before the check, so a column of 256 becomes 0 and is treated as
  // unset.
  position.column = Low8(TextToIntOrZero(column_text));
  position.line = Low8(TextToIntOrZero(line_text));
  if (position.line == 0 || position.line > kMaxLine || position.column == 0) {
    position.line = 1;
  }
  return position;
}

// Sets only the column and line; the field's length comes from its own length key, read by a
// separate table entry.
void ReadFieldPos(const ConfigSource& source, const char* key,
                  FieldPos* field) {
  Position position = ReadPosition(source, key);
  field->column = position.column;
  field->line = position.line;
}

// A position key of which only the column is kept: its field shares the
// line of another key.
uint8_t ReadColumn(const ConfigSource& source, const char* key) {
  // Also serves the length keys written like positions: "8;2" gives 8, and the line, valid or not,
  // is dropped.
  return ReadPosition(source, key).column;
}

// ---- how a key shows in the listing
// ------------------------------------------

void Pos(const FieldPos& field, ConfigRow* row) {
  row->line = field.line;
  row->column = field.column;
}
// For the keys whose line is shared: the owner's line and its own column are shown together.
void LineColumn(uint8_t line, uint8_t column, ConfigRow* row) {
  row->line = line;
  row->column = column;
}
// Column-only keys show no line; ConfigRow::line_of names the key whose line they use.
void Column(uint8_t column, ConfigRow* row) { row->column = column; }
void Length(uint8_t length, ConfigRow* row) { row->length = length; }
// Shows a flag with the same letters its unit text asks the user to write.
void Flag(bool flag, ConfigRow* row) { row->value = flag ? "Y" : "N"; }
void Text(const FixedText<10>& text, ConfigRow* row) {
  row->value = std::string(text.view());
}

using Kind = ConfigKeyKind;
using F = const ConfigSource&;
using K = const char*;
using D = DriverConfig*;
using C = const DriverConfig&;
using R = ConfigRow*;

// Unit texts shared by many entries; they appear in the listing and the key reference, not in
// parsing.
constexpr char kUnitFlag[] = "Y or N";
constexpr char kUnitPosition[] = "column;line (line 1-6, default 1)";
constexpr char kUnitLength[] = "characters";
constexpr char kUnitText[] = "text, at most 10 characters";
// Default text for position keys: with nothing set the column is 0, which the parser treats as no
// field.
constexpr char kUnset[] = "unset (column 0)";

// A service code key: the code text that stands for service number `I`.
template <size_t I>
constexpr ConfigKey ServiceCode(const char* name, const char* example,
                                const char* meaning) {
  return ConfigKey{name,
                   Kind::kText,
                   "",
                   kUnitText,
                   "empty",
                   example,
                   meaning,
                   [](F f, K k, D c) { ReadText(f, k, &c->service_codes[I]); },
                   [](C c, R r) { Text(c.service_codes[I], r); }};
}

// In the driver's read order. Each entry gives name, kind, the key whose line it shares (column
// keys only), unit, default, example, meaning, then load and show; every lambda captures nothing
// so it converts to a ConfigKey function pointer.
const ConfigKey kKeys[] = {
    {"CLASIC_FORMAT", Kind::kFlag, "", kUnitFlag, "N", "Y",
     "An incoming call's extension is in the ORG field and the caller's "
     "number in the TER field (the other way round without it).",
     [](F f, K k, D c) { c->clasic_format = ReadFlag(f, k, false); },
     [](C c, R r) { Flag(c.clasic_format, r); }},
    {"I3_FORMAT", Kind::kFlag, "", kUnitFlag, "N", "Y",
     "Like CLASIC_FORMAT for incoming calls; besides, no record is a stage "
     "(the stage is always read as \"0\"), and an outgoing record with "
     "out-status \"2\" becomes an incoming call passed on (flag bit11).",
     [](F f, K k, D c) { c->i3_format = ReadFlag(f, k, false); },
     [](C c, R r) { Flag(c.i3_format, r); }},
    {"TG_POS", Kind::kPosition, "", kUnitPosition, kUnset, "45;2",
     "Column of the trunk group. It is always read from the last line of a "
     "raw record, whatever line the key names.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->tg); },
     [](C c, R r) { Pos(c.tg, r); }},
    {"TG_LEN", Kind::kLength, "", kUnitLength, "0", "2",
     "Length of the trunk group; a blank trunk group is stored as \"0\".",
     [](F f, K k, D c) { c->tg.length = ReadLength(f, k); },
     [](C c, R r) { Length(c.tg.length, r); }},
    {"TRUNK_POS", Kind::kPosition, "", kUnitPosition, kUnset, "48;2",
     "Where the trunk is printed. With the trunk group it is the key under "
     "which incoming stages and overflow segments wait for the rest of their "
     "call. A trunk that begins with a letter, or with a \"9\" followed by "
     "more characters, loses that first character: \"T012\" is trunk 012, "
     "\"912\" is trunk 12, a lone \"9\" stays 9.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->trunk); },
     [](C c, R r) { Pos(c.trunk, r); }},
    {"TRUNK_LEN", Kind::kLength, "", kUnitLength, "0", "3",
     "Length of the trunk field; at most 6 characters are kept.",
     [](F f, K k, D c) { c->trunk.length = ReadLength(f, k); },
     [](C c, R r) { Length(c.trunk.length, r); }},
    {"ORG_POS", Kind::kPosition, "", kUnitPosition, kUnset, "3;2",
     "The originating party: the extension of an outgoing call, the caller "
     "of an incoming one (see CLASIC_FORMAT).",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->org); },
     [](C c, R r) { Pos(c.org, r); }},
    {"ORG_LEN", Kind::kLength, "", kUnitLength, "0", "16",
     "Length of the ORG field.",
     [](F f, K k, D c) { c->org.length = ReadLength(f, k); },
     [](C c, R r) { Length(c.org.length, r); }},
    {"TER_POS", Kind::kPosition, "", kUnitPosition, kUnset, "20;2",
     "The terminating party: the number dialled by an outgoing call, the "
     "answering extension of an incoming one (see CLASIC_FORMAT).",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->ter); },
     [](C c, R r) { Pos(c.ter, r); }},
    {"TER_LEN", Kind::kLength, "", kUnitLength, "0", "16",
     "Length of the TER field. A call keeps at most 24 digits of a number.",
     [](F f, K k, D c) { c->ter.length = ReadLength(f, k); },
     [](C c, R r) { Length(c.ter.length, r); }},
    {"ACCOUNT_POS", Kind::kPosition, "", kUnitPosition, kUnset, "72",
     "Where an account (project) code is printed; its digits are kept.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->account); },
     [](C c, R r) { Pos(c.account, r); }},
    {"ACCOUNT_LEN", Kind::kLengthAsPosition, "",
     "characters, at most 12 (a \"N;M\" value gives N)", "0", "6",
     "Length of the account field; no account is read while it is 0.",
     [](F f, K k, D c) { c->account.length = ReadColumn(f, k); },
     [](C c, R r) { Length(c.account.length, r); }},
    {"ACCOUNT_LZERO", Kind::kFlag, "", kUnitFlag, "Y", "N",
     "Y drops the leading zeros of an account code (\"006868\" becomes "
     "\"6868\"); N keeps them.",
     [](F f, K k, D c) { c->account_lzero = ReadFlag(f, k, true); },
     [](C c, R r) { Flag(c.account_lzero, r); }},
    {"ACCOUNT_AZERO", Kind::kFlag, "", kUnitFlag, "N", "Y",
     "Y marks the account code of a private call (PRV_POS holds \"1\") with "
     "a leading \"0\".",
     [](F f, K k, D c) { c->account_azero = ReadFlag(f, k, false); },
     [](C c, R r) { Flag(c.account_azero, r); }},
    {"COST_POS", Kind::kPosition, "", kUnitPosition, kUnset, "55",
     "Where the cost of a call is printed; a decimal comma or point is "
     "understood.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->cost); },
     [](C c, R r) { Pos(c.cost, r); }},
    {"COST_LEN", Kind::kLengthAsPosition, "",
     "characters (a \"N;M\" value gives N)", "0", "7",
     "Length of the cost field.",
     [](F f, K k, D c) { c->cost.length = ReadColumn(f, k); },
     [](C c, R r) { Length(c.cost.length, r); }},
    {"COST_DIV", Kind::kDivisor, "", "a number from 1 to 65535", "1", "100",
     "The printed cost is divided by this (100 turns cents into units); 0 "
     "counts as 1.",
     [](F f, K k, D c) {
       // Keeps the low 16 bits: 100 stays 100, 65636 becomes 100 and -1 becomes 65535; a 0 is
       // stored as 0 by this load.
       c->cost_div = static_cast<uint16_t>(
           static_cast<uint32_t>(ReadNumber(f, k)) & 0xFFFFu);
     },
     [](C c, R r) { r->value = std::to_string(c.cost_div); }},
    {"PULSES_POS", Kind::kPosition, "", kUnitPosition, kUnset, "52;2",
     "Where the charge pulses of an outgoing call are printed; an incoming "
     "call has none.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->pulses); },
     [](C c, R r) { Pos(c.pulses, r); }},
    {"PULSES_LEN", Kind::kLength, "", kUnitLength, "0", "4",
     "Length of the pulses field.",
     [](F f, K k, D c) { c->pulses.length = ReadLength(f, k); },
     [](C c, R r) { Length(c.pulses.length, r); }},
    {"LENHH_POS", Kind::kPosition, "", kUnitPosition, kUnset, "29;1",
     "The hours of the duration (2 characters); its line is also that of "
     "the minutes and seconds. Any duration column with TIMEHH_POS gives "
     "start times; without start columns but with end columns, end times.",
     [](F f, K k, D c) {
       // One position key feeds two fields: its line becomes duration_line, which LENMM_POS and
       // LENSS_POS use, as they read only a column.
       Position p = ReadPosition(f, k);
       c->duration_line = p.line;
       c->lenhh_column = p.column;
     },
     [](C c, R r) { LineColumn(c.duration_line, c.lenhh_column, r); }},
    {"LENMM_POS", Kind::kColumn, "LENHH_POS", "column", kUnset, "32",
     "The minutes of the duration, on the line of LENHH_POS.",
     [](F f, K k, D c) { c->lenmm_column = ReadColumn(f, k); },
     [](C c, R r) { Column(c.lenmm_column, r); }},
    {"LENMM_LEN", Kind::kLength, "", kUnitLength, "2 when LENMM_POS is set",
     "3", "Length of the minutes, for a duration printed in minutes only.",
     [](F f, K k, D c) { c->lenmm_length = ReadLength(f, k); },
     [](C c, R r) { Length(c.lenmm_length, r); }},
    {"LENSS_POS", Kind::kColumn, "LENHH_POS", "column", kUnset, "35",
     "The seconds of the duration, on the line of LENHH_POS.",
     [](F f, K k, D c) { c->lenss_column = ReadColumn(f, k); },
     [](C c, R r) { Column(c.lenss_column, r); }},
    {"LENSS_LEN", Kind::kLength, "", kUnitLength, "2 when LENSS_POS is set",
     "5", "Length of the seconds, for a duration printed in seconds only.",
     [](F f, K k, D c) { c->lenss_length = ReadLength(f, k); },
     [](C c, R r) { Length(c.lenss_length, r); }},
    {"PRV_POS", Kind::kPosition, "", kUnitPosition, kUnset, "70",
     "A one-character private marker: \"1\" makes the call private.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->prv); },
     [](C c, R r) { Pos(c.prv, r); }},
    {"OVER_FLOW_POS", Kind::kPosition, "", kUnitPosition, kUnset, "7;1",
     "A one-character marker: anything but \"0\" makes the record a segment "
     "of a long call, held until the segment that continues it arrives; the "
     "segments are delivered as one call.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->over_flow); },
     [](C c, R r) { Pos(c.over_flow, r); }},
    {"OUT_STATUS_POS", Kind::kPosition, "", kUnitPosition,
     "unset: column 1 of line 1 is read", "5;1",
     "The out-status of an outgoing call: \"1\" bills the call to the "
     "ORIG_EXT extension; above \"1\" the call was transferred (flags bit11 "
     "or bit12), and \"7\" a call returned unanswered (bit9). Read even "
     "when unset, from column 1 of line 1: set it to a column that holds the "
     "status, or to one that is always blank.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->out_status); },
     [](C c, R r) { Pos(c.out_status, r); }},
    {"STATUS_POS", Kind::kPosition, "", kUnitPosition,
     "unset: column 1 of line 1 is read", "3;1",
     "The stage of an incoming call (with IN_CALLS=Y): \"1\" offered (held), "
     "\"2\" answered, \"3\" forwarded, \"4\" or \"7\" not answered, \"5\" held "
     "by the exchange, \"6\" ended. Stages wait in PROC.SV by trunk until the "
     "call ends. Read even when unset, from column 1 of line 1.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->status); },
     [](C c, R r) { Pos(c.status, r); }},
    {"YEAR_POS", Kind::kColumn, "MONTH_POS", "column", kUnset, "13",
     "The year, two characters, on the line of MONTH_POS. For a four-digit "
     "year give the column of its last two digits. Unset: this year, or "
     "last year for a month after the current one.",
     [](F f, K k, D c) { c->year_column = ReadColumn(f, k); },
     [](C c, R r) { Column(c.year_column, r); }},
    {"MONTH_POS", Kind::kPosition, "", kUnitPosition, kUnset, "14;1",
     "The month, two characters; its line is that of the whole date.",
     [](F f, K k, D c) {
       // Likewise the date line comes from MONTH_POS alone; YEAR_POS and DAY_POS give only columns
       // on it.
       Position p = ReadPosition(f, k);
       c->date_line = p.line;
       c->month_column = p.column;
     },
     [](C c, R r) { LineColumn(c.date_line, c.month_column, r); }},
    {"DAY_POS", Kind::kColumn, "MONTH_POS", "column", kUnset, "17",
     "The day, two characters, on the line of MONTH_POS.",
     [](F f, K k, D c) { c->day_column = ReadColumn(f, k); },
     [](C c, R r) { Column(c.day_column, r); }},
    {"DATE_END", Kind::kFlag, "", kUnitFlag, "N", "Y",
     "Y: the printed date is the day the call ended (start-time layouts); "
     "the driver moves it back to the day the call began.",
     [](F f, K k, D c) { c->date_end = ReadFlag(f, k, false); },
     [](C c, R r) { Flag(c.date_end, r); }},
    {"TIMEHH_POS", Kind::kPosition, "", kUnitPosition, kUnset, "20;1",
     "The hour the call began (2 characters); its line is that of the "
     "minutes, seconds and AM/PM.",
     [](F f, K k, D c) {
       // start_line is the line shared by TIMEMM_POS, TIMESS_POS and AMPM_POS.
       Position p = ReadPosition(f, k);
       c->start_line = p.line;
       c->timehh_column = p.column;
     },
     [](C c, R r) { LineColumn(c.start_line, c.timehh_column, r); }},
    {"TIMEMM_POS", Kind::kColumn, "TIMEHH_POS", "column", kUnset, "23",
     "The minute the call began.",
     [](F f, K k, D c) { c->timemm_column = ReadColumn(f, k); },
     [](C c, R r) { Column(c.timemm_column, r); }},
    {"TIMESS_POS", Kind::kColumn, "TIMEHH_POS", "column", kUnset, "26",
     "The second the call began.",
     [](F f, K k, D c) { c->timess_column = ReadColumn(f, k); },
     [](C c, R r) { Column(c.timess_column, r); }},
    {"AMPM_POS", Kind::kColumn, "TIMEHH_POS", "column", kUnset, "12",
     "\"AM\" or \"PM\" after a 12-hour start time. Read only with start "
     "times (TIMEHH_POS set).",
     [](F f, K k, D c) { c->ampm_column = ReadColumn(f, k); },
     [](C c, R r) { Column(c.ampm_column, r); }},
    {"ENDHH_POS", Kind::kPosition, "", kUnitPosition, kUnset, "13;1",
     "The hour the call ended, for exchanges that print the end instead of "
     "the start; the start is the end less the duration.",
     [](F f, K k, D c) {
       // end_line is the line shared by ENDMM_POS and ENDSS_POS.
       Position p = ReadPosition(f, k);
       c->end_line = p.line;
       c->endhh_column = p.column;
     },
     [](C c, R r) { LineColumn(c.end_line, c.endhh_column, r); }},
    {"ENDMM_POS", Kind::kColumn, "ENDHH_POS", "column", kUnset, "16",
     "The minute the call ended.",
     [](F f, K k, D c) { c->endmm_column = ReadColumn(f, k); },
     [](C c, R r) { Column(c.endmm_column, r); }},
    {"ENDSS_POS", Kind::kColumn, "ENDHH_POS", "column", kUnset, "19",
     "The second the call ended.",
     [](F f, K k, D c) { c->endss_column = ReadColumn(f, k); },
     [](C c, R r) { Column(c.endss_column, r); }},
    {"ISDN_TYPE_POS", Kind::kPosition, "", kUnitPosition, kUnset, "38;1",
     "The service of the call (telephony, fax, ...): the field, in capital "
     "letters, is compared with the IS_..._CODE texts (so write them in "
     "capitals).",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->isdn); },
     [](C c, R r) { Pos(c.isdn, r); }},
    {"ISDN_TYPE_LEN", Kind::kLength, "", kUnitLength, "0", "4",
     "Length of the service field.",
     [](F f, K k, D c) { c->isdn.length = ReadLength(f, k); },
     [](C c, R r) { Length(c.isdn.length, r); }},
    {"TRACE_POS", Kind::kPosition, "", kUnitPosition, kUnset, "60;2",
     "Read and kept, but nothing uses it.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->trace); },
     [](C c, R r) { Pos(c.trace, r); }},
    {"TRACE_LEN", Kind::kLength, "", kUnitLength, "0", "4",
     "Length of TRACE_POS's field; nothing uses it.",
     [](F f, K k, D c) { c->trace.length = ReadLength(f, k); },
     [](C c, R r) { Length(c.trace.length, r); }},
    {"IN_CALLS", Kind::kFlag, "", kUnitFlag, "N", "Y",
     "Y: the printout has incoming calls. A record is incoming when its "
     "IN_CHK_POS field holds IN_CHK_STR (every record, without them), "
     "and its stages are joined through STATUS_POS.",
     [](F f, K k, D c) { c->in_calls = ReadFlag(f, k, false); },
     [](C c, R r) { Flag(c.in_calls, r); }},
    {"IN_CHK_POS", Kind::kPosition, "", kUnitPosition, kUnset, "1;1",
     "Where the marker of an incoming call stands.",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->in_chk); },
     [](C c, R r) { Pos(c.in_chk, r); }},
    {"IN_CHK_STR", Kind::kText, "", kUnitText, "empty", "I",
     "The marker text of an incoming call at IN_CHK_POS.",
     [](F f, K k, D c) { ReadText(f, k, &c->in_chk_str); },
     [](C c, R r) { Text(c.in_chk_str, r); }},
    {"ORIG_EXT_POS", Kind::kPosition, "", kUnitPosition, kUnset, "38;2",
     "A second extension: the one billed for an outgoing call with "
     "out-status \"1\", the one before a transfer for out-status above "
     "\"1\".",
     [](F f, K k, D c) { ReadFieldPos(f, k, &c->orig_ext); },
     [](C c, R r) { Pos(c.orig_ext, r); }},
    {"ORIG_EXT_LEN", Kind::kLength, "", kUnitLength, "0", "6",
     "Length of the ORIG_EXT field; at most 8 characters are kept.",
     [](F f, K k, D c) { c->orig_ext.length = ReadLength(f, k); },
     [](C c, R r) { Length(c.orig_ext.length, r); }},
    ServiceCode<0>("IS_NULL_CODE", "NONE",
                   "Service 0: the code of no service."),
    ServiceCode<1>("IS_FACILITIES_CODE", "FAC", "Service 1: facilities."),
    ServiceCode<2>("IS_TELEPHONY_CODE", "TEL", "Service 2: telephony."),
    ServiceCode<3>("IS_FAX_CODE", "FAX", "Service 3: fax."),
    ServiceCode<4>("IS_VIDEOTEX_CODE", "VTX", "Service 4: videotex."),
    ServiceCode<5>("IS_DATA_CODE", "DATA", "Service 5: data."),
    ServiceCode<6>("IS_X21_CODE", "X21", "Service 6: X.21."),
    ServiceCode<7>("IS_TELEMATIC_CODE", "TMT",
                   "Service 7: telematic services."),
    ServiceCode<8>("IS_BTX_CODE", "BTX", "Service 8: BTX."),
    ServiceCode<9>("IS_BILDVEBERT_CODE", "BILD",
                   "Service 9: picture transfer."),
    ServiceCode<10>("IS_TELEFAX_CODE", "TFAX", "Service 10: telefax."),
    ServiceCode<11>("IS_TELEX_CODE", "TLX", "Service 11: telex."),
    ServiceCode<12>("IS_ENDE_CODE", "END",
                    "Service 12: end. When several codes equal the field, "
                    "the highest number wins."),
};

// Adding or dropping a table entry breaks the build until this count is changed, so the table and
// its stated size stay together.
static_assert(std::size(kKeys) == 61, "the driver reads 61 keys");

// Text for the listing only; no load or show function reads these notes.
const FlagNote kFlagNotes[] = {
    {"bit9",
     "not answered: an incoming call whose stage \"4\" or \"7\" followed its "
     "earlier stage, or an outgoing record with out-status \"7\" (a call "
     "returned unanswered). The time it rang is the wait; the duration is "
     "0."},
    {"bit11",
     "passed on: an incoming call answered a second time (a stage \"2\" "
     "after a \"2\"; the earlier stage is delivered as a call of its own), "
     "or an outgoing call transferred inside the exchange (out-status above "
     "\"1\"). prev_extension names the extension before."},
    {"bit12",
     "forwarded: an incoming stage \"3\", or a \"2\" after a \"3\"; or an "
     "outgoing call with out-status above \"1\" whose extension field is "
     "longer than 7 characters or does not start with a digit."},
    {"bit13",
     "held by the exchange: an incoming stage \"5\"; the call goes on when "
     "its stage \"6\" comes."},
};

// ASCII-only upper-casing with no locale, so key names compare the same way on any platform.
char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// The switch names every enumerator; "?" is reached only for a value cast outside the enum.
const char* ConfigKeyKindName(ConfigKeyKind kind) {
  switch (kind) {
    case Kind::kFlag:
      return "flag";
    case Kind::kPosition:
      return "position";
    case Kind::kColumn:
      return "column";
    case Kind::kLength:
      return "length";
    case Kind::kLengthAsPosition:
      return "length (position)";
    case Kind::kDivisor:
      return "divisor";
    case Kind::kText:
      return "text";
  }
  return "?";
}

// Begin and end span the whole table in read order; DescribeConfig walks this range.
const ConfigKey* ConfigKeysBegin() { return std::begin(kKeys); }
const ConfigKey* ConfigKeysEnd() { return std::end(kKeys); }
size_t ConfigKeyCount() { return std::size(kKeys); }

// Linear search; the first key whose name matches with letters folded to capitals is returned, so
// "tg_pos" finds TG_POS.
const ConfigKey* FindConfigKey(const std::string& name) {
  for (const ConfigKey& k : kKeys) {
    std::string_view key = k.name;
    // Sizes are compared first so std::equal never reads past the end of name.
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(),
                   [](char a, char b) { return FoldCase(a) == FoldCase(b); }))
      return &k;
  }
  // Also the result for an empty name, since no key in the table has an empty name.
  return nullptr;
}

const FlagNote* FlagNotesBegin() { return std::begin(kFlagNotes); }
const FlagNote* FlagNotesEnd() { return std::end(kFlagNotes); }

}  // namespace vorize
