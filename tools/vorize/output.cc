#include "vorize/output.h"

#include <nlohmann/json.hpp>

#include "vorize/csv.h"

namespace vorize {
namespace tool {
namespace {

class CsvCallWriter : public CallWriter {
 public:
  explicit CsvCallWriter(std::ostream* out) : csv_(out) {}
  void Begin() override { csv_.WriteRecord(CallColumnNames()); }
  void Write(const CallRow& row) override {
    csv_.WriteRecord(CallRowTexts(row));
  }

 private:
  CsvWriter csv_;
};

class JsonCallWriter : public CallWriter {
 public:
  explicit JsonCallWriter(std::ostream* out) : out_(out) {}
  void Begin() override {}
  void Write(const CallRow& row) override {
    // One object, keys in column order. Strings are escaped by the JSON
    // library; the record's texts are single bytes of no declared encoding,
    // so bytes that are not UTF-8 come out as U+FFFD. Numbers are written as
    // the CSV has them (the cost as its shortest round-trip text, which JSON
    // reads back to the same value); a cost that is no finite number is null.
    const std::vector<CallColumn>& columns = CallColumns();
    std::vector<std::string> texts = CallRowTexts(row);
    std::string line = "{";
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i != 0) line += ',';
      line += '"';
      line += columns[i].name;
      line += "\":";
      if (!columns[i].number) {
        line += nlohmann::json(texts[i]).dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
      } else if (texts[i].find_first_of("ian") != std::string::npos) {
        line += "null";  // inf, -inf, nan
      } else {
        line += texts[i];
      }
    }
    line += "}\n";
    *out_ << line;
  }

 private:
  std::ostream* out_;
};

}  // namespace

std::unique_ptr<CallWriter> MakeCallWriter(const std::string& format,
                                           std::ostream* out) {
  if (format == "csv") return std::make_unique<CsvCallWriter>(out);
  if (format == "json") return std::make_unique<JsonCallWriter>(out);
  return nullptr;
}

}  // namespace tool
}  // namespace vorize
