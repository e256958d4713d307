// The run state: the conversion table and the two pending-call stores, shared
// by every handle, with the channel that reports what they drop. Loading it
// at the start of a run and saving it at the end is the driver's business.
#ifndef VORIZE_STORE_RUN_STATE_H_
#define VORIZE_STORE_RUN_STATE_H_

#include "store/conversion_table.h"
#include "store/pending_store.h"
#include "store/store_events.h"

namespace vorize {

struct RunState {
  // `key_layout` places the key and times in the call record the stores'
  // entries carry.
  explicit RunState(const StoreKeyLayout& key_layout)
      : incoming(PendingStore::Kind::kIncomingStages, key_layout),
        overflow(PendingStore::Kind::kOverflow, key_layout) {
    table.set_events(&events);
    incoming.set_events(&events);
    overflow.set_events(&events);
  }
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  EventChannel events;  // the host's sink, shared by the side files
  ConversionTable table;
  PendingStore incoming;  // PROC.SV
  PendingStore overflow;  // PROC.OF
};

}  // namespace vorize

#endif  // VORIZE_STORE_RUN_STATE_H_
