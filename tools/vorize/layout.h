// Where the parser reads each field of a raw record, worked out from a loaded
// configuration: for the --lines default, check's drawing and its overlap
// warnings. Inspection half: uses the core's configuration, not the driver's.
#ifndef VORIZE_TOOLS_VORIZE_LAYOUT_H_
#define VORIZE_TOOLS_VORIZE_LAYOUT_H_

#include <string>
#include <vector>

#include "config/driver_config.h"

namespace vorize {
namespace tool {

// One field as the parser cuts it from the raw record.
struct FieldSpan {
  const char* key;  // the position key, e.g. "TRUNK_POS"
  char tag;         // its mark in check's drawing
  int line;         // 1..6; 0 for the trunk group, read from the last line
  int column;       // 1-based; 0 when the key gives no column
  int length;       // characters
};

// The fields that the parser reads with the configuration's time mode and
// options, in the order it reads them. With `configured_only`, only those
// whose key gives a column (the ones worth drawing); otherwise also those the
// parser reads from column 1 for want of one.
std::vector<FieldSpan> ReadFields(const DriverConfig& config,
                                  bool configured_only);

// The highest line number of a field that the parser reads (not TG_POS's
// unused line, not TRACE_POS): the default number of lines per raw record.
int RecordLines(const DriverConfig& config);

// The lines per raw record for the layout in `ini`: `requested` when it is
// not 0, else RecordLines. False with *error when `requested` is below what
// the parser reads, since the driver relies on every line it reads being
// there.
bool RecordLength(const std::string& ini, int requested, int* lines,
                  std::string* error);

// "ORG_POS (line 1, columns 10-17) and TER_POS (line 1, columns 15-30)" for
// every pair of configured fields that share a column, the trunk group
// counted on line `record_lines`.
std::vector<std::string> OverlappingFields(const DriverConfig& config,
                                           int record_lines);

// Keys of the time fields that carry a column.
std::vector<std::string> ConfiguredTimeKeys(const DriverConfig& config);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_LAYOUT_H_
