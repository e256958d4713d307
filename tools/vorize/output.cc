#include "vorize/output.h"

#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

#include "parse/call_record.h"
#include "util/coding.h"
#include "util/field_text.h"
#include "vorize/csv.h"

namespace vorize {
namespace tool {
namespace {

// Rows are formatted straight from the record's bytes into one buffer, which
// goes to the stream in large blocks. The texts are those of CallRowTexts;
// only the record's own texts can need quotes.
class CsvCallWriter : public CallWriter {
 public:
  explicit CsvCallWriter(std::ostream* out)
      : out_(out), buffer_(new char[kBlock + kMaxRow]), end_(buffer_.get()) {}
  void Begin() override { CsvWriter(out_).WriteRecord(CallColumnNames()); }
  void Write(const uint8_t* rec, const uint8_t* date) override {
    char* p = end_;
    auto text = [&](size_t offset, size_t cap) {
      p = WriteCsvField(GetText(rec + offset, cap), p);
      *p++ = ',';
    };
    auto number = [&](auto value) {
      p = std::to_chars(p, p + 16, value).ptr;
      *p++ = ',';
    };
    auto literal = [&](std::string_view s) {
      std::memcpy(p, s.data(), s.size());
      p += s.size();
    };
    size_t date_length = date[0] <= 6 ? date[0] : 6;
    p = WriteIsoDate(std::string_view(AsChars(date + 1), date_length), p);
    *p++ = ',';
    p = WriteClockText(DecodeFixed16(rec + record::kStartMinute),
                       rec[record::kStartSecond], p);
    *p++ = ',';
    number(DecodeSigned32(rec + record::kDuration));
    number(DecodeFixed16(rec + record::kWaitTime));
    text(record::kExtension, record::kExtensionCap);
    text(record::kPrevExtension, record::kPrevExtensionCap);
    text(record::kPartyNumber, record::kPartyNumberCap);
    text(record::kTrunkGroup, record::kTrunkGroupCap);
    text(record::kTrunk, record::kTrunkCap);
    const uint32_t flags = DecodeFixed32(rec + record::kFlags);
    literal((flags & record::kFlagOutgoing)   ? "outgoing,"
            : (flags & record::kFlagIncoming) ? "incoming,"
                                              : ",");
    number(DecodeSigned32(rec + record::kPulses));
    p = WriteShortestDecimal(DecodeDouble(rec + record::kCost), p);
    *p++ = ',';
    text(record::kAccount, record::kAccountCap);
    number(unsigned{rec[record::kService]});
    literal((flags & record::kFlagPrivate) ? "1," : "0,");
    p = WriteFlagNames(flags, p);
    literal("\r\n");
    end_ = p;
    if (static_cast<size_t>(end_ - buffer_.get()) >= kBlock) WriteOut();
  }
  void Flush() override {
    WriteOut();
    out_->flush();
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;
  // The longest row: every text quoted with each of its characters doubled.
  static constexpr size_t kMaxRow = 512;

  void WriteOut() {
    out_->write(buffer_.get(), end_ - buffer_.get());
    end_ = buffer_.get();
  }

  std::ostream* out_;
  std::unique_ptr<char[]> buffer_;
  char* end_;
};

class JsonCallWriter : public CallWriter {
 public:
  explicit JsonCallWriter(std::ostream* out) : out_(out) {}
  void Begin() override {}
  void Flush() override { out_->flush(); }
  void Write(const uint8_t* rec, const uint8_t* date) override {
    *out_ << JsonLine(CallRowObject(DecodeCall(rec, date)));
  }

 private:
  std::ostream* out_;
};

}  // namespace

nlohmann::ordered_json CallRowObject(const CallRow& row) {
  const std::vector<CallColumn>& columns = CallColumns();
  const std::vector<std::string> texts = CallRowTexts(row);
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].number) {
      object[columns[i].name] = texts[i];
      continue;
    }
    // The number as the CSV writes it (the cost as its shortest round-trip
    // text); inf, -inf and nan are no JSON number and become null.
    nlohmann::ordered_json number =
        nlohmann::ordered_json::parse(texts[i], nullptr, false);
    object[columns[i].name] =
        number.is_discarded() ? nlohmann::ordered_json() : number;
  }
  return object;
}

std::string JsonLine(const nlohmann::ordered_json& object) {
  // The record's texts are single bytes of no declared encoding: bytes that
  // are not UTF-8 come out as U+FFFD.
  return object.dump(-1, ' ', false,
                     nlohmann::ordered_json::error_handler_t::replace) +
         '\n';
}

std::unique_ptr<CallWriter> MakeCallWriter(const std::string& format,
                                           std::ostream* out) {
  if (format == "csv") return std::make_unique<CsvCallWriter>(out);
  if (format == "json") return std::make_unique<JsonCallWriter>(out);
  return nullptr;
}

}  // namespace tool
}  // namespace vorize
