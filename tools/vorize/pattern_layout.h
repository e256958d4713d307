// Pattern layouts: a printout described by regular expressions with named
// fields instead of columns. Each matching raw record is translated into one
// canonical fixed-column line, and a generated [pbx] section tells the
// driver where that line holds each field, so the driver's decoders,
// merging, stores and conversion table work unchanged.
//
// The canonical line is a stored format: the overflow store compares the
// ORG and TER texts cut from it across runs. Its columns are frozen under
// kCanonicalLayoutVersion; moving any of them is a breaking change.
#ifndef VORIZE_TOOLS_VORIZE_PATTERN_LAYOUT_H_
#define VORIZE_TOOLS_VORIZE_PATTERN_LAYOUT_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorize/notation.h"
#include "vorize/pattern.h"

namespace vorize {
namespace tool {

constexpr char kPatternSection[] = "vorize.pattern";
constexpr int kCanonicalLayoutVersion = 1;

// The file in a run directory that records which canonical line the held
// entries there were made through: "canonical line version N".
constexpr char kLayoutMarkerFile[] = "PATTERN.LAYOUT";
// The version recorded in `dir` (a directory text ending in "/" or empty):
// 0 when there is no marker, -1 when it cannot be read or says something
// else.
int StoredCanonicalVersion(const std::string& dir);
// Records kCanonicalLayoutVersion in `dir`. False with *error set.
bool RecordCanonicalVersion(const std::string& dir, std::string* error);

// A field of the canonical line: its name in patterns, its columns.
struct CanonicalColumn {
  const char* field;   // pattern field name, or "" for a derived column
  const char* meaning;
  int column;          // 1-based
  int width;
};
// The frozen columns, in line order.
const std::vector<CanonicalColumn>& CanonicalColumns();
// Every field name a pattern may capture.
const std::vector<std::string>& PatternFieldNames();

struct RecordPattern {
  std::string key;  // record1, record2, ...
  Pattern pattern;
  std::vector<std::string> fields;  // named groups, in pattern order
};

struct PatternLayout {
  std::string ini;
  std::vector<RecordPattern> records;
  std::optional<RecordPattern> header;
  Notation date_format;
  Notation time_format;
  Notation duration_format;
  std::vector<std::string> incoming;
  std::vector<std::string> outgoing;
  bool timed_by_end = false;  // `end` in the patterns: time mode 2
  bool has_year = true;       // some field gives the year
  bool has_direction = false;
  std::vector<std::string> used_fields;  // over all patterns, sorted
  // Driver options taken over from [pbx]: key and value, in file order.
  std::vector<std::pair<std::string, std::string>> driver_options;
};

// True when `ini` has a [vorize.pattern] section.
bool IsPatternLayout(const std::string& ini);

// Reads and checks the pattern layout of `ini`. False with *error naming the
// file and the key at fault.
bool LoadPatternLayout(const std::string& ini, PatternLayout* layout,
                       std::string* error);

// The [pbx] section that reads the canonical line, as INI text.
std::string GeneratedDriverSection(const PatternLayout& layout);

// Fields carried from a header line to the records after it.
using CarriedFields = std::map<std::string, std::string>;

// When `line` is a header line, replaces *carried with its fields.
bool ReadHeader(const PatternLayout& layout, std::string_view line,
                CarriedFields* carried);

struct Translation {
  enum Kind { kLine, kUnmatched, kUnknownDirection };
  Kind kind = kUnmatched;
  std::string line;     // kLine: the canonical line
  std::string message;  // otherwise: what to report
  std::string pattern_key;  // the pattern that matched (kLine) or came
                            // closest (kUnmatched)
  // The fields the record pattern captured, for check's display.
  std::vector<NamedGroup> fields;
};

// Translates one raw record (its lines joined by "\n").
Translation Translate(const PatternLayout& layout,
                      const std::vector<std::string>& lines,
                      const CarriedFields& carried);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_PATTERN_LAYOUT_H_
