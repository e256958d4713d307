// RFC 4180 comma-separated values: a writer for the tool's output and a
// reader for the conversion table's source.
#ifndef VORIZE_TOOLS_VORIZE_CSV_H_
#define VORIZE_TOOLS_VORIZE_CSV_H_

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vorize {
namespace tool {

// One field: as it is when it holds no comma, double quote, CR or LF and
// does not start or end with a blank; otherwise in double quotes with every
// double quote doubled.
std::string CsvField(std::string_view text);
// The same, written to `out`, which holds at least 2 * text.size() + 2
// bytes; returns the end of what it wrote.
char* WriteCsvField(std::string_view text, char* out);

// Writes records ending in CRLF, as RFC 4180 asks.
class CsvWriter {
 public:
  explicit CsvWriter(std::ostream* out) : out_(out) {}
  void WriteRecord(const std::vector<std::string>& fields);

 private:
  std::ostream* out_;
};

// Reads records one at a time. Accepts LF or CRLF line ends, quoted fields
// with doubled quotes and line breaks inside quotes.
class CsvReader {
 public:
  explicit CsvReader(std::istream* in) : in_(in) {}
  // Next record into *fields; false at the end of the input. A malformed
  // record (text after a closing quote, a quote left open) returns true with
  // *error set and the record's fields as far as they were read.
  bool Next(std::vector<std::string>* fields, std::string* error);
  // Line number (from 1) on which the last record returned began.
  int line() const { return record_line_; }

 private:
  std::istream* in_;
  int next_line_ = 1;
  int record_line_ = 0;
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_CSV_H_
