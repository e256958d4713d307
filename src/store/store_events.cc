#include "store/store_events.h"

#include <algorithm>
#include <cstddef>

namespace vorize {
namespace {

// A file name as a length-prefixed text: the sink sees at most 255 of its
// characters.
struct NameText {
  explicit NameText(const std::string& name) {
    size_t n = std::min<size_t>(name.size(), 255);
    bytes[0] = static_cast<uint8_t>(n);
    std::copy_n(name.data(), n, bytes + 1);
  }
  uint8_t bytes[256] = {};
};

}  // namespace

void EventChannel::Emit(const VzEvent& event) {
  // The sink cannot throw (it is a C function); the flag is cleared on every
  // way out all the same.
  struct Reset {
    bool* flag;
    ~Reset() { *flag = false; }
  } reset{&in_sink_};
  in_sink_ = true;
  sink_(context_, &event);
}

void EventChannel::Dropped(int32_t store, int32_t reason, const uint8_t* entry,
                           size_t entry_size) {
  if (sink_ == nullptr || in_sink_) return;
  VzEvent event{};
  event.kind = VZ_EVENT_DROPPED;
  event.reason = reason;
  event.store = store;
  event.entry_size = static_cast<int32_t>(entry_size);
  event.entry = entry;
  Emit(event);
}

void EventChannel::Damaged(int32_t store, int32_t reason,
                           const std::string& file,
                           const std::string& kept_as) {
  if (sink_ == nullptr || in_sink_) return;
  NameText file_text(file);
  NameText kept_text(kept_as);
  VzEvent event{};
  event.kind = VZ_EVENT_DAMAGED;
  event.reason = reason;
  event.store = store;
  event.file = file_text.bytes;
  event.kept_as = kept_text.bytes;
  Emit(event);
}

}  // namespace vorize

// The host sees this layout: four 32-bit fields, then three pointers.
static_assert(sizeof(VzEvent) == (sizeof(void*) == 4 ? 28 : 40),
              "VzEvent layout");
static_assert(offsetof(VzEvent, entry) == 16, "VzEvent layout");
