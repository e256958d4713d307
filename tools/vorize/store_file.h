// Reading the pending-call store files PROC.SV and PROC.OF for inspection,
// with a plain account of any damage. Part of the tool's inspection half: it
// uses the core's layouts, never the driver's run state.
#ifndef VORIZE_TOOLS_VORIZE_STORE_FILE_H_
#define VORIZE_TOOLS_VORIZE_STORE_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "store/pending_store.h"

namespace vorize {
namespace tool {

struct StoreFileContents {
  std::string path;
  std::string file_name;  // "PROC.SV" or "PROC.OF"
  size_t entry_size = 0;
  bool exists = false;
  // The entries that the file holds whole, oldest first, at most as many as
  // its header counts and the store's capacity allows.
  std::vector<std::vector<uint8_t>> entries;
  int32_t header_count = 0;
  // Empty when the file is sound; otherwise what is wrong with it and what
  // the driver makes of it.
  std::string problem;
  // True when the problem means the file is not a store of this kind at all
  // (foreign or too short): the driver ignores it and starts empty.
  bool ignored_by_driver = false;
};

// Reads `dir` + the store's file name. False with *error only when an
// existing file cannot be read; a missing file is an empty store.
bool ReadStoreFile(const std::string& dir, PendingStore::Kind kind,
                   StoreFileContents* out, std::string* error);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_STORE_FILE_H_
