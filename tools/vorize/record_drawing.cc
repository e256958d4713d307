/*
 * Draws raw records for inspection: a column ruler, each line of text, and below it a line of
 * one-letter marks showing which field covers each column, optionally coloured with ANSI escape
 * sequences. CapturedSpans turns the named-group captures of a pattern match on the joined record
 * text into per-line FieldSpans, which DrawRecord renders, and the two legend functions list the
 * marks in use. A field's mark is taken from kFieldTags at the field's position in
 * PatternFieldNames, so the tags must follow that order.
 */
#include "vorize/record_drawing.h"

#include <algorithm>
#include <iostream>
#include <set>

namespace vorize {
namespace tool {
namespace {

// Marks of the pattern fields, in the order of their names.
constexpr char kFieldTags[] = "dYMDseuUxnGtacpiSOvPVb";
// Adding a pattern field means adding its mark here in the same position, or this check fails.
static_assert(sizeof kFieldTags - 1 == 22, "one mark per pattern field");

// Six colours are cycled by field index, so the seventh field shares the first one's colour.
const char* const kPalette[] = {"\033[31m", "\033[32m", "\033[33m",
                                "\033[34m", "\033[35m", "\033[36m"};
constexpr char kReset[] = "\033[0m";
// Reverse video marks columns covered by more than one field.
constexpr char kOverlap[] = "\033[7m";

// Column numbers from 1: a dot, "+" every fifth column and the tens digit every tenth; width 12
// gives "....+....1..", and column 100 shows "0".
std::string Ruler(size_t width) {
  std::string r;
  for (size_t i = 1; i <= width; ++i) {
    if (i % 10 == 0) {
      r += static_cast<char>('0' + (i / 10) % 10);
    } else {
      r += i % 5 == 0 ? '+' : '.';
    }
  }
  return r;
}

}  // namespace

// Shows each key once even when its field has several spans, six entries to a line.
void PrintLegend(const std::vector<FieldSpan>& fields) {
  std::cout << "Marks under the columns:";
  std::set<std::string> shown;
  int n = 0;
  for (const FieldSpan& f : fields) {
    if (!shown.insert(f.key).second) continue;
    std::cout << (n++ % 6 == 0 ? "\n  " : "   ") << f.tag << " " << f.key;
  }
  std::cout << "\n  * two fields overlap\n";
}

// The record's lines with a ruler above them and the fields marked below.
void DrawRecord(const RawRecordText& r, const std::vector<FieldSpan>& fields,
                bool color) {
  const int count = static_cast<int>(r.lines.size());
  size_t width = 0;
  for (const std::string& line : r.lines) width = std::max(width, line.size());
  // Widens to the last column of every field so marks past the end of the text still fit; column 5
  // with length 3 ends at column 7.
  for (const FieldSpan& f : fields) {
    width = std::max(width, static_cast<size_t>(f.column + f.length - 1));
  }
  std::cout << "       " << Ruler(width) << '\n';
  for (int n = 1; n <= count; ++n) {
    const std::string& text = r.lines[static_cast<size_t>(n - 1)];
    // Which field covers each column of this line: -1 none, -2 several.
    std::vector<int> owner(width, -1);
    for (size_t i = 0; i < fields.size(); ++i) {
      const FieldSpan& f = fields[i];
      int line = f.line == 0 ? count : f.line;
      if (line != n) continue;
      for (int c = f.column; c < f.column + f.length; ++c) {
        size_t at = static_cast<size_t>(c - 1);
        // A second field on the same column turns the owner into -2, the overlap mark.
        owner[at] = owner[at] == -1 ? static_cast<int>(i) : -2;
      }
    }
    // One colour per field, switched only where the owner changes.
    auto paint = [&](const std::vector<char>& chars) {
      std::string out;
      int current = -1;
      for (size_t at = 0; at < chars.size(); ++at) {
        // Without colour every column counts as unowned, so no escape sequence is written.
        int o = color ? owner[at] : -1;
        if (o != current) {
          if (current != -1) out += kReset;
          if (o != -1)
            out += o == -2 ? kOverlap : kPalette[static_cast<size_t>(o) % 6];
          current = o;
        }
        out += chars[at];
      }
      if (current != -1) out += kReset;
      return out;
    };
    std::vector<char> text_chars, mark_chars;
    for (size_t at = 0; at < width; ++at) {
      char ch = at < text.size() ? text[at] : ' ';
      unsigned char u = static_cast<unsigned char>(ch);
      // Bytes outside printable ASCII show as "?" so each column stays one character wide and the
      // marks line up.
      text_chars.push_back(u < 32 || u > 126 ? '?' : ch);
      int o = owner[at];
      mark_chars.push_back(o == -1   ? ' '
                           : o == -2 ? '*'
                                     : fields[static_cast<size_t>(o)].tag);
    }
    // Blanks at the end show nothing, not even in colour.
    auto trim = [](std::vector<char>* chars) {
      while (!chars->empty() && chars->back() == ' ') chars->pop_back();
    };
    // Trimming before painting keeps colour codes off trailing blanks.
    trim(&text_chars);
    trim(&mark_chars);
    std::string shown = paint(text_chars);
    std::string marks = paint(mark_chars);
    std::cout << "  " << n << "  | " << shown << '\n';
    std::cout << "     | " << marks << '\n';
  }
}

// The captures' offsets refer to the record's lines joined with one newline each; each capture
// becomes one span per line it touches.
std::vector<FieldSpan> CapturedSpans(const std::vector<NamedGroup>& groups,
                                     const std::vector<std::string>& lines) {
  std::vector<FieldSpan> spans;
  const std::vector<std::string>& names = PatternFieldNames();
  for (const NamedGroup& g : groups) {
    auto name = std::find(names.begin(), names.end(), g.name);
    // Names that are no pattern field and empty captures give no span.
    if (name == names.end() || g.text.empty()) continue;
    const char tag = kFieldTags[static_cast<size_t>(name - names.begin())];
    // Line and column of the capture's first character in the joined text.
    size_t line = 0, begin = g.offset;
    // An offset equal to a line's size stays on that line, where it yields no span; the newline is
    // consumed below.
    while (line < lines.size() && begin > lines[line].size()) {
      begin -= lines[line].size() + 1;
      ++line;
    }
    size_t left = g.text.size();
    while (left > 0 && line < lines.size()) {
      const size_t here = std::min(left, lines[line].size() - begin);
      if (here > 0) {
        spans.push_back(FieldSpan{name->c_str(), tag, static_cast<int>(line + 1),
                                  static_cast<int>(begin + 1),
                                  static_cast<int>(here)});
      }
      left -= std::min(left, here + 1);  // and the line end
      begin = 0;
      ++line;
    }
  }
  return spans;
}

// used_fields is sorted, which binary_search needs; entries still come out in the order of
// PatternFieldNames.
void PrintPatternLegend(const PatternLayout& layout) {
  std::cout << "Marks under the captured fields:";
  const std::vector<std::string>& names = PatternFieldNames();
  int n = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!std::binary_search(layout.used_fields.begin(),
                            layout.used_fields.end(), names[i])) {
      continue;
    }
    std::cout << (n++ % 6 == 0 ? "\n  " : "   ") << kFieldTags[i] << " "
              << names[i];
  }
  std::cout << "\n  * two fields overlap\n";
}

}  // namespace tool
}  // namespace vorize
