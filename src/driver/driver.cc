#include "driver/driver.h"

#include <cstring>

#include "driver/driver_state.h"
#include "driver/save_marker.h"
#include "parse/call_record.h"
#include "parse/line_parser.h"
#include "parse/raw_record.h"
#include "platform/platform.h"

namespace vorize {
namespace driver {
namespace {

static_assert(kMaxHandles ==
                  std::tuple_size<decltype(DriverState::handles)>::value,
              "one slot per handle");

HandleSlot* SlotOf(int32_t handle) {
  if (handle < 1 || handle > kMaxHandles) return nullptr;
  return State().handles[static_cast<size_t>(handle - 1)].get();
}

// Copies the lines the parser can address (1..6 and the last one) out of the
// host's list. A null line reads as the empty text, a negative count as none.
void CopyLines(const VzLineList& lines, RawRecord* raw) {
  int32_t count = lines.count(lines.context);
  raw->set_count(count);
  count = raw->count();
  if (count == 0) return;
  int32_t last = count - 1;
  int32_t upto = count < RawRecord::kMaxLine ? count : RawRecord::kMaxLine;
  auto fetch = [&lines](int32_t index) -> std::string_view {
    const uint8_t* text = lines.get(lines.context, index);
    if (text == nullptr) return {};
    return std::string_view(AsChars(text + 1), text[0]);
  };
  for (int32_t i = 0; i < upto; ++i) raw->SetLine(i, i == last, fetch(i));
  if (last >= upto) raw->SetLine(last, true, fetch(last));
}

}  // namespace

std::string ArgumentText(const uint8_t* text) {
  if (text == nullptr) return std::string();
  size_t n = text[0] < kMaxTextArgument ? text[0] : kMaxTextArgument;
  return std::string(AsChars(text + 1), n);
}

int32_t GetHandle() {
  auto& handles = State().handles;
  for (int32_t i = 0; i < kMaxHandles; ++i) {
    if (!handles[static_cast<size_t>(i)]) {
      handles[static_cast<size_t>(i)].reset(new HandleSlot());
      return i + 1;
    }
  }
  return 0;
}

void CloseHandle(int32_t handle) {
  if (SlotOf(handle) != nullptr)
    State().handles[static_cast<size_t>(handle - 1)].reset();
}

void Version(uint8_t* result) {
  result[0] = static_cast<uint8_t>(sizeof kVersion - 1);
  std::memcpy(result + 1, kVersion, sizeof kVersion - 1);
}

bool InitDriver(int32_t handle, const std::string& ini_file) {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr) return false;
  // Read into a fresh record so that every field is replaced, and keep the
  // handle usable only once the whole reading is done.
  DriverState& state = State();
  DriverConfig config;
  LoadDriverConfig(state.os(), ini_file, &config);
  slot->config = config;
  slot->initialised = true;

  RunState& run = state.run;
  run.incoming.set_capacity(100);
  run.overflow.set_capacity(100);
  run.incoming.Discard();
  return true;
}

void ProcessStart(const std::string& run_dir) {
  DriverState& state = State();
  platform::Platform& os = state.os();
  RunState& run = state.run;
  run.table.Load(os);
  // A save of the pair that never finished: each store is reported after
  // its own load, and used as it is.
  const bool interrupted = SaveMarkerPresent(os, run_dir);
  run.incoming.Load(os, run_dir);
  if (interrupted) run.incoming.ReportInterrupted(os, run_dir);
  run.overflow.Load(os, run_dir);
  if (interrupted) run.overflow.ReportInterrupted(os, run_dir);
}

void ProcessEnd(const std::string& run_dir) {
  DriverState& state = State();
  platform::Platform& os = state.os();
  RunState& run = state.run;
  run.table.Release();
  if (run_dir == kDummyRunDir) return;
  if (!run.incoming.is_open() && !run.overflow.is_open()) return;
  // The marker stands while the two files may come from different runs.
  PlaceSaveMarker(os, run_dir);
  try {
    run.incoming.Save(os, run_dir);
  } catch (...) {
    // Nothing was replaced: the pair is still the previous run's.
    RemoveSaveMarker(os, run_dir);
    throw;
  }
  run.overflow.Save(os, run_dir);
  RemoveSaveMarker(os, run_dir);
}

int32_t ProcessLine(int32_t handle, const VzLineList* lines, uint8_t* records,
                    uint8_t* date, int32_t* record_count, int32_t* reserved,
                    int32_t* error_code) {
  HandleSlot* slot = SlotOf(handle);
  if (slot == nullptr || !slot->initialised || lines == nullptr ||
      lines->count == nullptr || lines->get == nullptr || records == nullptr ||
      date == nullptr || record_count == nullptr || reserved == nullptr ||
      error_code == nullptr) {
    if (error_code != nullptr) *error_code = record::kErrBadCall;
    return record::kResultRejected;
  }
  DriverState& state = State();
  RawRecord& raw = state.line_copy;
  CopyLines(*lines, &raw);
  LineCall call{records, date, record_count, reserved, error_code};
  return ProcessRawRecord(state.os(), slot->config, raw, state.run, call);
}

void SetEventSink(VzEventSink sink, void* context) {
  State().run.events.Set(sink, context);
}

bool InsideEventSink() { return State().run.events.in_sink(); }

}  // namespace driver
}  // namespace vorize
