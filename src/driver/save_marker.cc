#include "driver/save_marker.h"

#include "platform/platform.h"
#include "store/atomic_file.h"
#include "util/coding.h"

namespace vorize {
namespace driver {
namespace {

constexpr char kMarkerText[] = "PROC.SV and PROC.OF are being replaced\n";

}  // namespace

bool SaveMarkerPresent(platform::Platform& os, const std::string& run_dir) {
  platform::OpenResult marker =
      os.OpenSharedReadWrite(run_dir + kSaveMarkerFile);
  return marker.status != platform::OpenStatus::kNotFound;
}

void PlaceSaveMarker(platform::Platform& os, const std::string& run_dir) {
  // Written like a store: the name is on disk, flushed with its directory,
  // before the first store's rename can be.
  WriteFileAtomically(os, run_dir + kSaveMarkerFile, AsBytes(kMarkerText),
                      sizeof kMarkerText - 1);
}

void RemoveSaveMarker(platform::Platform& os, const std::string& run_dir) {
  os.RemoveFile(run_dir + kSaveMarkerFile);
}

}  // namespace driver
}  // namespace vorize
