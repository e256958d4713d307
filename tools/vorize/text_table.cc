/*
 * Formats text for listings. Printable escapes each byte outside printable ASCII as \xHH, and
 * Quoted wraps that result in double quotes. TextTable::Print lays the rows out in columns as wide
 * as each column's widest cell, header included.
 */
#include "vorize/text_table.h"

#include <cstdio>

namespace vorize {
namespace tool {

std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // A tab (9) becomes "\x09" and a byte 0xE9 becomes "\xE9"; the space (32) and "~" (126) are
    // kept as they are.
    if (u < 32 || u > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Quoted(std::string_view text) {
  return "\"" + Printable(text) + "\"";
}

void TextTable::Print(std::ostream& out, std::string_view indent) const {
  // There is one width per header cell; cells beyond the header's count are neither measured nor
  // printed.
  std::vector<size_t> width(header_.size(), 0);
  auto measure = [&width](const std::vector<std::string>& row) {
    for (size_t i = 0; i < row.size() && i < width.size(); ++i) {
      if (row[i].size() > width[i]) width[i] = row[i].size();
    }
  };
  measure(header_);
  for (const auto& row : rows_) measure(row);
  auto print = [&](const std::vector<std::string>& row) {
    std::string line(indent);
    for (size_t i = 0; i < row.size() && i < width.size(); ++i) {
      line += row[i];
      // Each cell but the last is padded to its column width plus two blanks: "ab" in a column 6
      // wide gets 6 blanks. The last cell is not padded, so lines end without trailing blanks.
      if (i + 1 < row.size())
        line += std::string(width[i] - row[i].size() + 2, ' ');
    }
    out << line << '\n';
  };
  print(header_);
  for (const auto& row : rows_) print(row);
}

}  // namespace tool
}  // namespace vorize
