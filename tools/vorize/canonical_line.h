// The canonical line: the one fixed-column line that each raw record of a
// pattern layout becomes, and the generated [pbx] section that reads it.
//
// It is a stored format: the overflow store compares the ORG and TER texts
// cut from it across runs. Its columns are frozen under
// kCanonicalLayoutVersion; moving any of them is a breaking change, and a run
// directory records the version its held entries were made through.
#ifndef VORIZE_TOOLS_VORIZE_CANONICAL_LINE_H_
#define VORIZE_TOOLS_VORIZE_CANONICAL_LINE_H_

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorize/pattern.h"
#include "vorize/pattern_layout.h"

namespace vorize {
namespace tool {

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
  // kLine: why a value went in marked for the driver to refuse.
  std::vector<std::string> unfit;
};

// Translates one raw record (its lines joined by "\n").
Translation Translate(const PatternLayout& layout,
                      const std::vector<std::string>& lines,
                      const CarriedFields& carried);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_CANONICAL_LINE_H_
