/*
 * Works out where the parser cuts each field from a raw record of a loaded DriverConfig, and what
 * follows from that. ReadFields builds a list of FieldSpans in a fixed order. It adds most
 * optional fields only when their column is set, and the time fields only for the matching time
 * mode. RecordLines, RecordLength and OverlappingFields all work from that list. RecordLength
 * loads the INI itself and settles a requested line count against what the layout reads, while
 * OverlappingFields compares every pair of configured spans that share a line.
 */
#include "vorize/layout.h"

#include "platform/platform.h"

namespace vorize {
namespace tool {
namespace {

void Add(std::vector<FieldSpan>* out, bool configured_only, const char* key,
         char tag, int line, int column, int length) {
  // Only column-0 fields are dropped, so the drawing and the overlap check see just the fields
  // whose key names a column; without configured_only a column-0 field stays listed, since the
  // parser reads it anyway.
  if (configured_only && column == 0) return;
  out->push_back(FieldSpan{key, tag, line, column, length});
}

std::string Describe(const FieldSpan& f, int record_lines) {
  int line = f.line == 0 ? record_lines : f.line;
  std::string out =
      std::string(f.key) + " (line " + std::to_string(line) + ", column";
  // Column 10 with length 8 gives "columns 10-17"; a length of 1 or less prints the single column.
  if (f.length > 1) {
    out += "s " + std::to_string(f.column) + "-" +
           std::to_string(f.column + f.length - 1);
  } else {
    out += " " + std::to_string(f.column);
  }
  return out + ")";
}

}  // namespace

std::vector<FieldSpan> ReadFields(const DriverConfig& c, bool only) {
  std::vector<FieldSpan> f;
  Add(&f, only, "TG_POS", 'G', 0, c.tg.column, c.tg.length);
  Add(&f, only, "TRUNK_POS", 'K', c.trunk.line, c.trunk.column, c.trunk.length);
  Add(&f, only, "ORG_POS", 'O', c.org.line, c.org.column, c.org.length);
  Add(&f, only, "TER_POS", 'T', c.ter.line, c.ter.column, c.ter.length);
  // YEAR_POS is left out when unset, while month and day are listed even at column 0 because the
  // parser still reads them from column 1.
  if (c.year_column != 0)
    Add(&f, only, "YEAR_POS", 'Y', c.date_line, c.year_column, 2);
  Add(&f, only, "MONTH_POS", 'M', c.date_line, c.month_column, 2);
  Add(&f, only, "DAY_POS", 'D', c.date_line, c.day_column, 2);
  // Start-time fields belong only to kTimeModeStart and end-time fields only to kTimeModeEnd;
  // durations are listed for every mode but kTimeModeNone.
  if (c.time_mode == kTimeModeStart) {
    Add(&f, only, "TIMEHH_POS", 'h', c.start_line, c.timehh_column, 2);
    Add(&f, only, "TIMEMM_POS", 'm', c.start_line, c.timemm_column, 2);
    if (c.timess_column != 0)
      Add(&f, only, "TIMESS_POS", 's', c.start_line, c.timess_column, 2);
    if (c.ampm_column != 0)
      Add(&f, only, "AMPM_POS", 'p', c.start_line, c.ampm_column, 2);
  }
  if (c.time_mode != kTimeModeNone) {
    if (c.lenhh_column != 0)
      Add(&f, only, "LENHH_POS", 'u', c.duration_line, c.lenhh_column, 2);
    if (c.lenmm_column != 0)
      Add(&f, only, "LENMM_POS", 'v', c.duration_line, c.lenmm_column,
          c.lenmm_length);
    if (c.lenss_column != 0)
      Add(&f, only, "LENSS_POS", 'w', c.duration_line, c.lenss_column,
          c.lenss_length);
  }
  if (c.time_mode == kTimeModeEnd) {
    Add(&f, only, "ENDHH_POS", 'H', c.end_line, c.endhh_column, 2);
    Add(&f, only, "ENDMM_POS", 'N', c.end_line, c.endmm_column, 2);
    if (c.endss_column != 0)
      Add(&f, only, "ENDSS_POS", 'S', c.end_line, c.endss_column, 2);
  }
  if (c.prv.column != 0)
    Add(&f, only, "PRV_POS", 'V', c.prv.line, c.prv.column, 1);
  // An account with its column set but a length of 0 or less is left out entirely, so it neither
  // draws nor counts toward the lines.
  if (c.account.column != 0 && c.account.length > 0)
    Add(&f, only, "ACCOUNT_POS", 'A', c.account.line, c.account.column,
        c.account.length);
  Add(&f, only, "ISDN_TYPE_POS", 'I', c.isdn.line, c.isdn.column,
      c.isdn.length);
  if (c.pulses.column != 0)
    Add(&f, only, "PULSES_POS", 'P', c.pulses.line, c.pulses.column,
        c.pulses.length);
  if (c.cost.column != 0)
    Add(&f, only, "COST_POS", 'C', c.cost.line, c.cost.column, c.cost.length);
  // The in-check span is as long as the check string, so a 3-character string gives length 3; it
  // is listed only with incoming calls on and both the column and the string set.
  if (c.in_calls && c.in_chk.column != 0 && !c.in_chk_str.empty()) {
    Add(&f, only, "IN_CHK_POS", 'c', c.in_chk.line, c.in_chk.column,
        static_cast<int>(c.in_chk_str.size()));
  }
  Add(&f, only, "STATUS_POS", 'Q', c.status.line, c.status.column, 1);
  Add(&f, only, "OUT_STATUS_POS", 'q', c.out_status.line, c.out_status.column,
      1);
  if (c.over_flow.column != 0)
    Add(&f, only, "OVER_FLOW_POS", 'F', c.over_flow.line, c.over_flow.column,
        1);
  if (c.orig_ext.column != 0)
    Add(&f, only, "ORIG_EXT_POS", 'X', c.orig_ext.line, c.orig_ext.column,
        c.orig_ext.length);
  return f;
}

int RecordLines(const DriverConfig& config) {
  int lines = 1;
  // Passing false also counts fields read from column 1 by default, because their lines must exist
  // in the record too.
  for (const FieldSpan& f : ReadFields(config, false)) {
    if (f.line > lines) lines = f.line;
  }
  return lines;
}

bool RecordLength(const std::string& ini, int requested, int* lines,
                  std::string* error) {
  DriverConfig config;  // the inspection half's own reading of the INI file
  // The layout is loaded afresh from the INI path through the current platform, so callers pass
  // only the file.
  LoadDriverConfig(platform::Current(), ini, &config);
  const int needed = RecordLines(config);
  // 0 asks for the default. With needed 3: requested 0 gives 3, 4 gives 4, and 2 fails with the
  // message below.
  if (requested != 0 && requested < needed) {
    *error = "--lines " + std::to_string(requested) + " is fewer than the " +
             std::to_string(needed) + " lines the layout reads";
    return false;
  }
  *lines = requested != 0 ? requested : needed;
  return true;
}

std::vector<std::string> OverlappingFields(const DriverConfig& config,
                                           int record_lines) {
  // Only configured fields are compared, so a default column-1 read never yields an overlap
  // warning.
  std::vector<FieldSpan> fields = ReadFields(config, true);
  std::vector<std::string> out;
  auto line_of = [record_lines](const FieldSpan& f) {
    return f.line == 0 ? record_lines : f.line;
  };
  for (size_t i = 0; i < fields.size(); ++i) {
    for (size_t j = i + 1; j < fields.size(); ++j) {
      const FieldSpan& a = fields[i];
      const FieldSpan& b = fields[j];
      if (a.length <= 0 || b.length <= 0 || line_of(a) != line_of(b)) continue;
      // Spans are half-open [column, column+length). For ORG 10-17 and TER 15-30, 10+8 = 18 > 15
      // and 15+16 = 31 > 10, so they overlap; a span ending before column 18 and one starting at
      // 18 do not.
      if (a.column + a.length <= b.column || b.column + b.length <= a.column)
        continue;
      out.push_back(Describe(a, record_lines) + " and " +
                    Describe(b, record_lines));
    }
  }
  return out;
}

// Lists each time key that has a column, whatever the time mode, in a fixed order; TimeMode keys
// its warning by the first one.
std::vector<std::string> ConfiguredTimeKeys(const DriverConfig& c) {
  std::vector<std::string> keys;
  auto add = [&keys](const char* key, int column) {
    if (column != 0) keys.emplace_back(key);
  };
  add("TIMEHH_POS", c.timehh_column);
  add("TIMEMM_POS", c.timemm_column);
  add("TIMESS_POS", c.timess_column);
  add("AMPM_POS", c.ampm_column);
  add("ENDHH_POS", c.endhh_column);
  add("ENDMM_POS", c.endmm_column);
  add("ENDSS_POS", c.endss_column);
  add("LENHH_POS", c.lenhh_column);
  add("LENMM_POS", c.lenmm_column);
  add("LENSS_POS", c.lenss_column);
  return keys;
}

}  // namespace tool
}  // namespace vorize
