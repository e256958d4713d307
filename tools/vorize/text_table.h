// Plain-text tables for people: aligned columns, texts shown byte for byte
// with unprintable bytes escaped.
#ifndef VORIZE_TOOLS_VORIZE_TEXT_TABLE_H_
#define VORIZE_TOOLS_VORIZE_TEXT_TABLE_H_

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vorize {
namespace tool {

// `text` with bytes below 32 or above 126 written as \xNN.
std::string Printable(std::string_view text);
// Printable(text) in double quotes, so that blanks at either end show.
std::string Quoted(std::string_view text);

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> header)
      : header_(std::move(header)) {}
  void AddRow(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  bool empty() const { return rows_.empty(); }
  // Writes the header and the rows, each line starting with `indent`.
  void Print(std::ostream& out, std::string_view indent = "") const;

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_TEXT_TABLE_H_
