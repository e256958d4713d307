// The marker of a save in progress: PROC.SAVE in the run directory exists
// from before the first store is renamed into place until after the second
// is. A process killed between the two leaves it behind, and the next start
// learns that PROC.SV and PROC.OF may come from different runs.
#ifndef VORIZE_DRIVER_SAVE_MARKER_H_
#define VORIZE_DRIVER_SAVE_MARKER_H_

#include <string>

#include "platform/platform.h"

namespace vorize {
namespace driver {

constexpr char kSaveMarkerFile[] = "PROC.SAVE";

// True when the run directory holds the marker (or anything of its name).
bool SaveMarkerPresent(platform::Platform& os, const std::string& run_dir);
// Puts the marker in place, durably, before a save renames anything.
// Throws IoError when it cannot be written.
void PlaceSaveMarker(platform::Platform& os, const std::string& run_dir);
// Takes the marker away after the second rename.
void RemoveSaveMarker(platform::Platform& os, const std::string& run_dir);

}  // namespace driver
}  // namespace vorize

#endif  // VORIZE_DRIVER_SAVE_MARKER_H_
