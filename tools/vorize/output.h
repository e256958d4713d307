// The calls that run delivers, written as CSV (a header row, then one record
// per call) or as JSON Lines (one object per call), a call at a time. Rows
// may wait in the writer until Flush.
#ifndef VORIZE_TOOLS_VORIZE_OUTPUT_H_
#define VORIZE_TOOLS_VORIZE_OUTPUT_H_

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "vorize/call_row.h"

namespace vorize {
namespace tool {

class CallWriter {
 public:
  virtual ~CallWriter() = default;
  // Anything that comes before the first call (the CSV header).
  virtual void Begin() = 0;
  // `record`: the delivered call record (184 bytes); `date`: the driver's
  // date buffer (length byte + 6 characters).
  virtual void Write(const uint8_t* record, const uint8_t* date) = 0;
  // Hands every waiting row to the stream and flushes it.
  virtual void Flush() = 0;
};

// A call as one JSON object, keys in column order; numbers as numbers, and a
// cost that is no finite number as null.
nlohmann::ordered_json CallRowObject(const CallRow& row);
// `object` as one line of JSON Lines.
std::string JsonLine(const nlohmann::ordered_json& object);

// `format` is "csv" or "json"; nullptr for anything else.
std::unique_ptr<CallWriter> MakeCallWriter(const std::string& format,
                                           std::ostream* out);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_OUTPUT_H_
