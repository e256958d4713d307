// What every host of ours (the vorize command, the Windows test host, the
// scenario runner) does around DrvProcessLine. Header-only; it needs nothing
// but the public header and the standard library, so it builds for every
// target the driver builds for.
#ifndef VORIZE_TOOLS_HOST_VZ_HOST_H_
#define VORIZE_TOOLS_HOST_VZ_HOST_H_

#include <stdint.h>

#include <cstring>
#include <string>
#include <vector>

#include "vorize/vorize.h"

namespace vorize {
namespace host {

// The host rule for the working record. The driver never clears slot 0, so
// the host decides what it holds at entry: all zero bytes except Extension,
// which holds the one-character text "0". Zeroing keeps the last call's
// PrevExtension from billing this call to the wrong extension; the
// placeholder is overwritten on every path that delivers a call and lets an
// overflow segment that the driver holds come back accepted.
inline void PrepareWorkingRecord(uint8_t* records) {
  std::memset(records, 0, VZ_RECORD_SIZE);
  records[0] = 1;
  records[1] = '0';
}

// A raw record's lines as the driver's line list.
class LineList {
 public:
  explicit LineList(const std::vector<std::string>* lines) : lines_(lines) {
    list_.context = this;
    list_.count = &Count;
    list_.get = &Get;
  }
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

  const VzLineList* list() const { return &list_; }

 private:
  static int32_t VZ_CALL Count(void* context) {
    return static_cast<int32_t>(
        static_cast<LineList*>(context)->lines_->size());
  }
  static const uint8_t* VZ_CALL Get(void* context, int32_t index) {
    LineList* self = static_cast<LineList*>(context);
    if (index < 0 || static_cast<size_t>(index) >= self->lines_->size())
      return nullptr;
    const std::string& line = (*self->lines_)[static_cast<size_t>(index)];
    size_t n = line.size() < 255 ? line.size() : 255;
    self->buffer_[0] = static_cast<uint8_t>(n);
    std::memcpy(self->buffer_ + 1, line.data(), n);
    return self->buffer_;
  }

  const std::vector<std::string>* lines_;
  VzLineList list_;
  uint8_t buffer_[256];
};

// A text argument as a length-prefixed string (cut to 255 characters).
inline std::vector<uint8_t> ShortString(const std::string& text) {
  size_t n = text.size() < 255 ? text.size() : 255;
  std::vector<uint8_t> out(n + 1);
  out[0] = static_cast<uint8_t>(n);
  std::memcpy(out.data() + 1, text.data(), n);
  return out;
}

}  // namespace host
}  // namespace vorize

#endif  // VORIZE_TOOLS_HOST_VZ_HOST_H_
