#include "vorize/output.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "parse/call_record.h"
#include "util/coding.h"
#include "util/field_text.h"
#include "vorize/csv.h"

namespace vorize {
namespace tool {
namespace {

// Rows are formatted straight from the record's bytes into one buffer, which
// goes to the stream in large blocks. The texts are those of CallRowTexts.
class CsvCallWriter : public CallWriter {
 public:
  explicit CsvCallWriter(std::ostream* out) : out_(out) {
    buffer_.reserve(kBlock + kMaxRow);
  }
  void Begin() override { CsvWriter(out_).WriteRecord(CallColumnNames()); }
  void Write(const uint8_t* rec, const uint8_t* date) override {
    char scratch[kMaxFlagNames];
    auto field = [&](std::string_view text) {
      AppendCsvField(text, &buffer_);
      buffer_ += ',';
    };
    auto number = [&](auto value) {
      buffer_.append(scratch,
                     std::to_chars(scratch, scratch + sizeof scratch, value).ptr);
      buffer_ += ',';
    };
    auto text = [&](size_t offset, size_t cap) {
      field(GetText(rec + offset, cap));
    };
    size_t date_length = date[0] <= 6 ? date[0] : 6;
    field(std::string_view(
        scratch, WriteIsoDate(std::string_view(AsChars(date + 1), date_length),
                              scratch) -
                     scratch));
    field(std::string_view(
        scratch, WriteClockText(DecodeFixed16(rec + record::kStartMinute),
                                rec[record::kStartSecond], scratch) -
                     scratch));
    number(DecodeSigned32(rec + record::kDuration));
    number(DecodeFixed16(rec + record::kWaitTime));
    text(record::kExtension, record::kExtensionCap);
    text(record::kPrevExtension, record::kPrevExtensionCap);
    text(record::kPartyNumber, record::kPartyNumberCap);
    text(record::kTrunkGroup, record::kTrunkGroupCap);
    text(record::kTrunk, record::kTrunkCap);
    const uint32_t flags = DecodeFixed32(rec + record::kFlags);
    buffer_ += (flags & record::kFlagOutgoing)   ? "outgoing,"
               : (flags & record::kFlagIncoming) ? "incoming,"
                                                 : ",";
    number(DecodeSigned32(rec + record::kPulses));
    buffer_.append(scratch, WriteShortestDecimal(
                                DecodeDouble(rec + record::kCost), scratch));
    buffer_ += ',';
    text(record::kAccount, record::kAccountCap);
    number(unsigned{rec[record::kService]});
    buffer_ += (flags & record::kFlagPrivate) ? "1," : "0,";
    AppendCsvField(
        std::string_view(scratch, WriteFlagNames(flags, scratch) - scratch),
        &buffer_);
    buffer_ += "\r\n";
    if (buffer_.size() >= kBlock) WriteOut();
  }
  void Flush() override {
    WriteOut();
    out_->flush();
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;
  static constexpr size_t kMaxRow = 512;  // quoting can double a text

  void WriteOut() {
    out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

  std::ostream* out_;
  std::string buffer_;
};

class JsonCallWriter : public CallWriter {
 public:
  explicit JsonCallWriter(std::ostream* out) : out_(out) {}
  void Begin() override {}
  void Flush() override { out_->flush(); }
  void Write(const uint8_t* rec, const uint8_t* date) override {
    CallRow row = DecodeCall(rec, date);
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
