// Raw records of any bytes translated through pattern layouts, and the
// date, time and duration notations reading any text.
//
// The input: byte 0 chooses what is done, the rest is split into lines at
// "\n". Bits 0-2 of byte 0 pick one of the layouts below (modulo their
// number); with bit 7 the first line is offered to the layout's header
// pattern first, and its fields are carried into the record. The record is
// the next one to four lines. With bit 6 the first line is instead compiled
// as a notation (bits 4-5: date, time or duration) and every other line is
// read with it. Every line is also read with every notation of the layouts.
//
// Checked for a translated record: the canonical line has its full width,
// holds no line break, keeps every column outside a field blank, says I or O
// for the direction and 0 or 1 for the markers, and holds no byte that is
// neither in the record or the carried fields nor one the translation
// writes itself (blank, I, O, digits, "." and ":"). An unmatched record
// names one of the layout's record patterns; an unknown direction comes
// only from a layout that reads directions. Header fields are texts of the
// header line. A notation reads only the parts it has tokens for, within
// their digit counts, and ignores blanks around the value.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "vorize/notation.h"
#include "vorize/canonical_line.h"
#include "vorize/pattern_layout.h"

namespace {

using vorize::tool::CanonicalColumns;
using vorize::tool::CarriedFields;
using vorize::tool::Notation;
using vorize::tool::PatternLayout;
using vorize::tool::Translation;

// Between them the layouts use every field name and every notation token,
// a header whose fields are carried, direction codes, several record
// patterns per layout, records of several lines, optional parts, fields
// that may take any byte (line breaks included) and driver options.
const char* const kLayouts[] = {
    // A page header carries the date and the trunk group; labelled fields.
    "[vorize.pattern]\n"
    "header = DATE (?<date>\\d\\d\\.\\d\\d\\.\\d{4})(?: TG "
    "(?<trunk_group>\\S+))?\n"
    "record1 = ^(?<start>\\d\\d:\\d\\d:\\d\\d) EXT (?<extension>\\w+) DIAL "
    "(?<number>[\\d -]+?) S=(?<duration_seconds>\\S+) TRK (?<trunk>\\d+) "
    "UNITS (?<pulses>\\d+)$\n"
    "date_format = DD.MM.YYYY\n"
    "time_format = HH:MM:SS\n",

    // Comma-separated values, the date in parts, directions by code.
    "[vorize.pattern]\n"
    "record1 = ^(?<year>\\d+)-(?<month>\\d+)-(?<day>\\d+),(?<start>[^,]*),"
    "(?<duration>[^,]*),(?<direction>[^,]*),(?<extension>[^,]*),"
    "(?<number>[^,]*),(?<trunk_group>[^,]*),(?<trunk>[^,]*),(?<cost>[^,]*),"
    "(?<account>[^,]*)$\n"
    "time_format = HH:MM:SS\n"
    "duration_format = MM'SS\"\n"
    "incoming = I | in\n"
    "outgoing = O|\n",

    // Parties in either order by direction; a catch-all last pattern whose
    // codes may be neither incoming nor outgoing.
    "[vorize.pattern]\n"
    "record1 = ^(?<direction>[2468]) (?<date>\\S+) +(?<start>\\S+) "
    "+(?<duration>\\S+) +(?<trunk>\\d+) +(?<extension>\\d+) +(?<number>[\\d-]+)"
    "\\s*$\n"
    "record2 = ^(?<direction>[1357]) (?<date>\\S+) +(?<start>\\S+) "
    "+(?<duration>\\S+) +(?<trunk>\\d+) +(?<number>[\\d-]+) +(?<extension>\\d+)"
    "\\s*$\n"
    "record3 = ^(?<direction>\\S*) (?<date>\\S+) +(?<start>\\S+) "
    "+(?<duration>\\S+) +(?<trunk>\\S+) +(?<extension>\\S+) +(?<number>.+)$\n"
    "date_format = DD/MM/YYYY\n"
    "time_format = H:MMAP\n"
    "duration_format = HH:MM:SS\n"
    "incoming = 1|3|5|7\n"
    "outgoing = 2|4|6|8\n",

    // Records of three lines with optional parts, timed by their end, the
    // markers and the service; a second pattern whose fields take anything.
    "[vorize.pattern]\n"
    "record1 = ^(?<status>.)(?<out_status>.)? (?<overflow>[01*])?"
    "(?<private>P)? (?<date>\\d\\d-\\d\\d-\\d\\d) (?<end>[\\d:]+[AaPp]?)\\n"
    "(?<trunk_group>\\S*)/(?<trunk>\\S*) (?<extension>\\S+) -> "
    "(?<number>[^\\n]*)\\n(?:(?<service>\\S+) )?(?:BILL (?<billed_to>\\S+) )?"
    "(?<duration>[\\d:]+)$\n"
    "record10 = (?s)^REC (?<extension>.*?)\\|(?<number>.*?)\\|"
    "(?<duration>.*?)\\|(?<end>.*?)\\|(?<date>.*)\n"
    "date_format = YY-MM-DD\n"
    "time_format = HH[:MM][:SS][AP]\n"
    "duration_format = HHHH:MM:SS\n"
    "[pbx]\n"
    "IN_CALLS = N\n"
    "IS_FAX_CODE = FAX\n"
    "COST_DIV = 100\n",

    // Fields of any bytes between separators; the default date and
    // duration notations; a header whose date overrides the record's parts.
    "[vorize.pattern]\n"
    "header = (?s)^H(?<date>.{0,12})(?<account>.*)\n"
    "record1 = (?s)^(?<year>\\d*)(?<month>.?.?)(?<day>.{0,5})"
    "(?<start>.{0,10})\\x01(?<duration_seconds>.*?)\\x01(?<extension>.*?)"
    "\\x01(?<number>.*?)\\x01(?<cost>.*?)\\x01(?<pulses>.*?)\\x01"
    "(?<service>.*)\n"
    "record2 = (?<start>.*)\n"
    "time_format = H\\hMM[\\mSS]\n",
};
constexpr size_t kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];

// Notations read beside those of the layouts.
const struct {
  const char* text;
  Notation::Kind kind;
} kExtraNotations[] = {
    {"YYYYMMDD", Notation::Kind::kDate},
    {"[DD.]MM.[YY]YY", Notation::Kind::kDate},
    {"[H:]MM:SS[ AP]", Notation::Kind::kTime},
    {"MM'SS\\\"", Notation::Kind::kDuration},
    {"[[HHHH:]MM:]SS", Notation::Kind::kDuration},
};

std::vector<PatternLayout> g_layouts;
std::vector<Notation> g_notations;
// The columns some field may fill; every other one stays blank.
std::vector<bool> g_field_column;
// Where the direction and the two markers stand (from 0).
size_t g_direction_at = 0, g_overflow_at = 0, g_private_at = 0;

// Characters the translation writes itself; every other one in the line
// comes from the record or a header. "?" marks a value that did not fit.
constexpr char kWritten[] = " IO0123456789.:?";

void CheckParts(const Notation& notation, const Notation::Parts& p) {
  if (!notation.has('Y')) FUZZ_CHECK(p.year == -1 && p.year_digits == 0);
  if (p.year != -1) {
    FUZZ_CHECK(p.year_digits == 2 || p.year_digits == 4);
    FUZZ_CHECK(p.year >= 0 && p.year < (p.year_digits == 2 ? 100 : 10000));
  }
  const struct {
    char token;
    long value;
  } numbers[] = {{'M', p.month},
                 {'D', p.day},
                 {'H', p.hours},
                 {'m', p.minutes},
                 {'S', p.seconds}};
  for (const auto& n : numbers) {
    if (!notation.has(n.token)) FUZZ_CHECK(n.value == -1);
    FUZZ_CHECK(n.value >= -1 && n.value <= 999999);
  }
  FUZZ_CHECK(p.ampm == 0 || p.ampm == 'A' || p.ampm == 'P');
  if (!notation.has('A')) FUZZ_CHECK(p.ampm == 0);
}

void ReadWith(const Notation& notation, std::string_view value) {
  Notation::Parts parts;
  const bool read = notation.Read(value, &parts);
  if (read) CheckParts(notation, parts);
  Notation::Parts padded;
  const std::string blanks = " \t" + std::string(value) + "\t ";
  FUZZ_CHECK(notation.Read(blanks, &padded) == read);
  if (read) {
    FUZZ_CHECK(padded.year == parts.year && padded.month == parts.month &&
               padded.day == parts.day && padded.hours == parts.hours &&
               padded.minutes == parts.minutes &&
               padded.seconds == parts.seconds && padded.ampm == parts.ampm);
  }
}

void CheckTranslation(const PatternLayout& layout,
                      const std::vector<std::string>& lines,
                      const CarriedFields& carried, const Translation& t) {
  switch (t.kind) {
    case Translation::kLine:
      break;
    case Translation::kUnmatched:
      FUZZ_CHECK(
          std::any_of(layout.records.begin(), layout.records.end(),
                      [&](const auto& r) { return r.key == t.pattern_key; }));
      FUZZ_CHECK(!t.message.empty());
      return;
    case Translation::kUnknownDirection:
      FUZZ_CHECK(layout.has_direction);
      FUZZ_CHECK(!t.message.empty());
      return;
  }
  const std::string& line = t.line;
  FUZZ_CHECK(line.size() == g_field_column.size());
  FUZZ_CHECK(line.find('\n') == std::string::npos);
  for (size_t i = 0; i < line.size(); ++i) {
    if (!g_field_column[i]) FUZZ_CHECK(line[i] == ' ');
  }
  FUZZ_CHECK(line[g_direction_at] == 'I' || line[g_direction_at] == 'O');
  if (!t.unfit.empty()) FUZZ_CHECK(line.find('?') != std::string::npos);
  for (size_t at : {g_overflow_at, g_private_at}) {
    FUZZ_CHECK(line[at] == '0' || line[at] == '1');
  }

  std::array<bool, 256> seen{};
  auto note = [&](std::string_view text) {
    for (char c : text) seen[static_cast<unsigned char>(c)] = true;
  };
  for (const std::string& l : lines) note(l);
  for (const auto& [name, value] : carried) note(value);
  note(kWritten);
  for (char c : line) FUZZ_CHECK(seen[static_cast<unsigned char>(c)]);
}

std::string_view TakeLine(std::string_view* rest) {
  size_t end = rest->find('\n');
  std::string_view line = rest->substr(0, end);
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const std::string dir = vorize::fuzz::ScratchDir("pattern_layout_fuzz");
  for (size_t i = 0; i < kLayoutCount; ++i) {
    const std::string ini = dir + "layout" + std::to_string(i) + ".ini";
    std::ofstream(ini, std::ios::binary) << kLayouts[i];
    PatternLayout layout;
    std::string error;
    if (!vorize::tool::LoadPatternLayout(ini, &layout, &error)) {
      std::fprintf(stderr, "layout %zu: %s\n", i, error.c_str());
      std::abort();
    }
    g_notations.push_back(layout.date_format);
    g_notations.push_back(layout.time_format);
    g_notations.push_back(layout.duration_format);
    g_layouts.push_back(std::move(layout));
  }
  for (const auto& extra : kExtraNotations) {
    Notation notation;
    std::string error;
    FUZZ_CHECK(notation.Compile(extra.text, extra.kind, &error));
    g_notations.push_back(notation);
  }
  for (const auto& c : CanonicalColumns()) {
    const size_t end = static_cast<size_t>(c.column - 1 + c.width);
    if (g_field_column.size() < end) g_field_column.resize(end, false);
    std::fill(g_field_column.begin() + (c.column - 1),
              g_field_column.begin() + static_cast<long>(end), true);
    const std::string_view field = c.field;
    const size_t at = static_cast<size_t>(c.column - 1);
    if (field == "direction") g_direction_at = at;
    if (field == "overflow") g_overflow_at = at;
    if (field == "private") g_private_at = at;
  }
  FUZZ_CHECK(g_overflow_at != 0 && g_private_at != 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string_view> pieces;
  while (!rest.empty()) pieces.push_back(TakeLine(&rest));

  for (const Notation& notation : g_notations) {
    for (std::string_view piece : pieces) ReadWith(notation, piece);
  }

  if (selector & 0x40) {
    // Any text as a notation of the kind bits 4-5 name.
    if (pieces.empty()) return 0;
    static const Notation::Kind kKinds[] = {Notation::Kind::kDate,
                                            Notation::Kind::kTime,
                                            Notation::Kind::kDuration};
    Notation notation;
    std::string error;
    if (!notation.Compile(pieces[0], kKinds[((selector >> 4) & 3) % 3],
                          &error)) {
      FUZZ_CHECK(!error.empty());
      return 0;
    }
    for (size_t i = 1; i < pieces.size(); ++i) ReadWith(notation, pieces[i]);
    return 0;
  }

  const PatternLayout& layout = g_layouts[(selector & 7) % kLayoutCount];
  size_t next = 0;
  CarriedFields carried;
  if ((selector & 0x80) && !pieces.empty()) {
    const std::string_view header = pieces[next++];
    if (vorize::tool::ReadHeader(layout, header, &carried)) {
      for (const auto& [name, value] : carried) {
        FUZZ_CHECK(std::find(layout.header->fields.begin(),
                             layout.header->fields.end(),
                             name) != layout.header->fields.end());
        FUZZ_CHECK(header.find(value) != std::string_view::npos);
      }
    } else {
      FUZZ_CHECK(carried.empty());
    }
  }
  std::vector<std::string> lines;
  while (next < pieces.size() && lines.size() < 4) {
    lines.emplace_back(pieces[next++]);
  }
  if (lines.empty()) lines.emplace_back();
  const Translation t = vorize::tool::Translate(layout, lines, carried);
  CheckTranslation(layout, lines, carried, t);
  return 0;
}
