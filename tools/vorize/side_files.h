// What the driver reports about its side files and held entries, in the
// tool's words: damage of PROC.SV, PROC.OF and TRUVCNVT.INT (reported by a
// run, or found read-only by check), the kept copies of damaged files, and
// held entries that left a store without becoming a call, as rows. Part of
// the inspection half: it knows the stores' entry layouts.
#ifndef VORIZE_TOOLS_VORIZE_SIDE_FILES_H_
#define VORIZE_TOOLS_VORIZE_SIDE_FILES_H_

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vorize {
namespace tool {

// "PROC.SV", "PROC.OF" or "TRUVCNVT.INT" for a VZ_STORE_* value.
const char* StoreName(int32_t store);

// One line on a damaged side file: which, why, and where its bytes were
// kept (`kept_as` empty: no copy). `checked` says the file was only looked
// at (check), so the copy is what the next run will make.
std::string DamageReport(int32_t store, const std::string& file, int32_t reason,
                         const std::string& kept_as, bool checked);

// The one line on a save that never finished (PROC.SAVE left in `dir`, a
// directory text ending in "/" or empty): the last run ended inside its
// save, so PROC.SV and PROC.OF may not match.
std::string InterruptedSaveReport(const std::string& dir);

// The side files in `dir` (a directory text ending in "/" or empty for the
// current one) that the next run's start will find damaged, each reported
// as DamageReport does, after InterruptedSaveReport when a save never
// finished. Reads the files only.
std::vector<std::string> InspectSideFiles(const std::string& dir);

// The kept copies of damaged stores in `dir`: "PROC.SV.damaged" and so on,
// sorted by name.
std::vector<std::string> DamagedCopies(const std::string& dir);

// "replaced", "unmatched", "evicted", "unused", "discarded".
const char* DropReasonName(int32_t reason);

// Writes dropped entries as rows: the call columns decoded from the entry's
// call record, then `store` and `reason`. CSV (with a header row) or JSON
// Lines, like the calls of a run.
class OrphanWriter {
 public:
  OrphanWriter(const std::string& format, std::ostream* out);
  void Begin();
  // `entry`: `entry_size` bytes as stored (VZ_SV_ENTRY_SIZE or
  // VZ_OF_ENTRY_SIZE).
  void Write(int32_t store, int32_t reason, const uint8_t* entry,
             int32_t entry_size);

 private:
  bool json_;
  std::ostream* out_;
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_SIDE_FILES_H_
