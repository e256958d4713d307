// The C++ core behind the exported entry points. Everything here may throw
// IoError or std::bad_alloc where a call ends abnormally; the exports catch.
#ifndef VORIZE_DRIVER_DRIVER_H_
#define VORIZE_DRIVER_DRIVER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "config/driver_config.h"
#include "vorize/vorize.h"

namespace vorize {
namespace driver {

constexpr int32_t kMaxHandles = VZ_MAX_HANDLES;
// Every text argument is cut to this many characters before use.
constexpr size_t kMaxTextArgument = 80;
constexpr char kVersion[] = "ZELTO 13";
static_assert(sizeof kVersion == VZ_VERSION_SIZE, "length byte + text");
// The run directory text for which DrvProcessEnd writes no store.
constexpr char kDummyRunDir[] = VZ_RUN_DIR_DUMMY;

// The text of a length-prefixed host argument, cut to 80 characters.
std::string ArgumentText(const uint8_t* text);

// First free slot 1..10 with a fresh configuration, or 0.
int32_t GetHandle();
void CloseHandle(int32_t handle);
// Writes the 9-byte identity string.
void Version(uint8_t* result);
// Loads the handle's configuration and resets the run state's stores.
// Returns false (and does nothing) for a handle that is not open.
bool InitDriver(int32_t handle, const std::string& ini_file);
// Loads the conversion table, then PROC.SV, then PROC.OF.
void ProcessStart(const std::string& run_dir);
// Releases the table, then saves PROC.SV and PROC.OF unless "dummy".
void ProcessEnd(const std::string& run_dir);
// One raw record. Returns 2 or 1; misuse returns 1 with VZ_ERR_BAD_CALL.
int32_t ProcessLine(int32_t handle, const VzLineList* lines, uint8_t* records,
                    uint8_t* date, int32_t* record_count, int32_t* reserved,
                    int32_t* error_code);
// Registers the process-wide event sink; a null sink removes it.
void SetEventSink(VzEventSink sink, void* context);
// True while the sink runs; every entry point but DrvLastError then refuses.
bool InsideEventSink();

}  // namespace driver
}  // namespace vorize

#endif  // VORIZE_DRIVER_DRIVER_H_
