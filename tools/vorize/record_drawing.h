// check's drawing of a raw record: a ruler above its lines and, under each
// line, the mark of the field that covers each column, in colour on a
// terminal. Column layouts mark the fields the parser cuts; pattern layouts
// the fields their record pattern captured.
#ifndef VORIZE_TOOLS_VORIZE_RECORD_DRAWING_H_
#define VORIZE_TOOLS_VORIZE_RECORD_DRAWING_H_

#include <string>
#include <vector>

#include "vorize/layout.h"
#include "vorize/pattern.h"
#include "vorize/pattern_layout.h"
#include "vorize/raw_input.h"

namespace vorize {
namespace tool {

// The marks of `fields` and the keys they stand for.
void PrintLegend(const std::vector<FieldSpan>& fields);
// The marks of the fields a pattern layout captures.
void PrintPatternLegend(const PatternLayout& layout);

// The record's lines with a ruler above them and the fields marked below;
// a column that two fields cover is marked "*".
void DrawRecord(const RawRecordText& r, const std::vector<FieldSpan>& fields,
                bool color);

// The named groups of a match in `lines` (joined by "\n"), as spans to draw:
// one for each line a capture covers, tagged by the field's place among the
// pattern field names.
std::vector<FieldSpan> CapturedSpans(const std::vector<NamedGroup>& groups,
                                     const std::vector<std::string>& lines);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_RECORD_DRAWING_H_
