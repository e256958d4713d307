// The calls that run delivers, written as CSV (a header row, then one record
// per call) or as JSON Lines (one object per call), a call at a time.
#ifndef VORIZE_TOOLS_VORIZE_OUTPUT_H_
#define VORIZE_TOOLS_VORIZE_OUTPUT_H_

#include <memory>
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
  virtual void Write(const CallRow& row) = 0;
};

// `format` is "csv" or "json"; nullptr for anything else.
std::unique_ptr<CallWriter> MakeCallWriter(const std::string& format,
                                           std::ostream* out);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_OUTPUT_H_
