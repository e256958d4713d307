// The report channel of the side files: every held entry that leaves a store
// without going on in a call, and every side file that could not be read as
// written, is told to the host's sink, synchronously, while it happens.
#ifndef VORIZE_STORE_STORE_EVENTS_H_
#define VORIZE_STORE_STORE_EVENTS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "vorize/vorize.h"

namespace vorize {

class EventChannel {
 public:
  // A null sink removes the registered one.
  void Set(VzEventSink sink, void* context) {
    sink_ = sink;
    context_ = sink != nullptr ? context : nullptr;
  }
  // True while the sink runs: an entry point called from inside it is refused.
  bool in_sink() const { return in_sink_; }

  // A held entry of `store` (VZ_STORE_*) dropped for `reason` (VZ_DROP_*);
  // `entry` holds `entry_size` bytes as stored.
  void Dropped(int32_t store, int32_t reason, const uint8_t* entry,
               size_t entry_size);
  // The side file `file` (as opened) of `store` is damaged for `reason`
  // (VZ_DAMAGE_*); `kept_as` names its copy, empty when none was made.
  void Damaged(int32_t store, int32_t reason, const std::string& file,
               const std::string& kept_as);

 private:
  void Emit(const VzEvent& event);

  VzEventSink sink_ = nullptr;
  void* context_ = nullptr;
  bool in_sink_ = false;
};

}  // namespace vorize

#endif  // VORIZE_STORE_STORE_EVENTS_H_
