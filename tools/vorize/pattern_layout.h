// Pattern layouts: a printout described by regular expressions with named
// fields instead of columns. Each matching raw record is translated into one
// canonical fixed-column line, and a generated [pbx] section tells the
// driver where that line holds each field, so the driver's decoders,
// merging, stores and conversion table work unchanged.
// The translation itself is in canonical_line.h.
#ifndef VORIZE_TOOLS_VORIZE_PATTERN_LAYOUT_H_
#define VORIZE_TOOLS_VORIZE_PATTERN_LAYOUT_H_

#include <optional>
#include <string>
#include <vector>

#include "vorize/layout_warnings.h"
#include "vorize/notation.h"
#include "vorize/pattern.h"

namespace vorize {
namespace tool {

constexpr char kPatternSection[] = "vorize.pattern";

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

// Record patterns that leave the driver without a date or a time for every
// record they match, counting what the header carries: without a date each
// such record is refused, without a time its call is put at midnight.
std::vector<LayoutWarning> PatternLayoutWarnings(const PatternLayout& layout);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_PATTERN_LAYOUT_H_
