/*
 * Encodes fields as RFC 4180 CSV and reads records back one character at a time through a small
 * state machine. CsvField sizes a buffer for the worst case and lets WriteCsvField fill it.
 * CsvWriter joins fields with commas and ends each record with CRLF. CsvReader::Next counts line
 * breaks, including those inside quoted fields, so line() names the line on which each record
 * began even across multi-line records.
 */
#include "vorize/csv.h"

#include <cstring>

namespace vorize {
namespace tool {

std::string CsvField(std::string_view text) {
  // Worst case is every character a quote, doubled, plus the two enclosing quotes: three quotes
  // need 3 * 2 + 2 = 8 bytes.
  std::string out(2 * text.size() + 2, '\0');
  out.resize(static_cast<size_t>(WriteCsvField(text, &out[0]) - &out[0]));
  return out;
}

char* WriteCsvField(std::string_view text, char* out) {
  // An empty field has no front or back, so it is written bare with no quotes.
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  for (char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
  }
  if (!quote) {
    // The copy is skipped for empty text, whose data() may be null.
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
  *out++ = '"';
  for (char c : text) {
    // For example, a"b becomes "a""b".
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

void CsvWriter::WriteRecord(const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) *out_ << ',';
    *out_ << CsvField(fields[i]);
  }
  *out_ << "\r\n";
}

bool CsvReader::Next(std::vector<std::string>* fields, std::string* error) {
  fields->clear();
  error->clear();
  std::string field;
  // The record begins on the line after the last line break consumed.
  record_line_ = next_line_;
  enum { kStart, kPlain, kQuoted, kAfterQuote } state = kStart;
  int c = in_->get();
  // End of input before any character means no record. Later, it ends the last record even without
  // a final line break.
  if (c == std::char_traits<char>::eof()) return false;
  for (;; c = in_->get()) {
    if (c == std::char_traits<char>::eof()) {
      if (state == kQuoted) *error = "a quoted field is not closed";
      // The field read so far is kept, including a quoted field left open.
      fields->push_back(field);
      return true;
    }
    char ch = static_cast<char>(c);
    if (state == kQuoted) {
      if (ch == '"') {
        // A doubled quote inside quotes is one literal quote. A single quote closes the field.
        if (in_->peek() == '"') {
          in_->get();
          field += '"';
        } else {
          state = kAfterQuote;
        }
      } else {
        // Line breaks inside quotes belong to the field but still advance the line count.
        if (ch == '\n') ++next_line_;
        field += ch;
      }
      continue;
    }
    // Outside quotes, a CR before an LF is dropped. A lone CR stays in the field.
    if (ch == '\r' && in_->peek() == '\n') continue;
    if (ch == '\n') {
      ++next_line_;
      fields->push_back(field);
      return true;
    }
    if (ch == ',') {
      fields->push_back(field);
      field.clear();
      state = kStart;
      continue;
    }
    // A quote opens a quoted field only as the field's first character. Anywhere else it is plain
    // text.
    if (state == kStart && ch == '"') {
      state = kQuoted;
      continue;
    }
    if (state == kAfterQuote) {
      // Only a record's first error is kept. The stray text is still appended.
      if (error->empty()) *error = "text after the closing quote of a field";
      field += ch;
      continue;
    }
    state = kPlain;
    field += ch;
  }
}

}  // namespace tool
}  // namespace vorize
