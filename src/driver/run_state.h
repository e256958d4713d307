// The process-wide run state: the conversion table and the two pending-call
// stores, shared by every handle.
#ifndef VORIZE_DRIVER_RUN_STATE_H_
#define VORIZE_DRIVER_RUN_STATE_H_

#include "store/conversion_table.h"
#include "store/pending_store.h"
#include "store/store_events.h"

namespace vorize {

struct RunState {
  RunState() {
    table.set_events(&events);
    incoming.set_events(&events);
    overflow.set_events(&events);
  }
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  EventChannel events;  // the host's sink, shared by the side files
  ConversionTable table;
  PendingStore incoming{PendingStore::Kind::kIncomingStages};  // PROC.SV
  PendingStore overflow{PendingStore::Kind::kOverflow};        // PROC.OF
};

RunState& GlobalRunState();

}  // namespace vorize

#endif  // VORIZE_DRIVER_RUN_STATE_H_
