#include "vorize/store_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "parse/call_record.h"
#include "util/coding.h"

namespace vorize {
namespace tool {
namespace {

PendingStore::Kind Other(PendingStore::Kind kind) {
  return kind == PendingStore::Kind::kIncomingStages
             ? PendingStore::Kind::kOverflow
             : PendingStore::Kind::kIncomingStages;
}

}  // namespace

bool ReadStoreFile(const std::string& dir, PendingStore::Kind kind,
                   StoreFileContents* out, std::string* error) {
  const PendingStore store(kind, record::kStoreKeyLayout);
  const PendingStore other(Other(kind), record::kStoreKeyLayout);
  *out = StoreFileContents();
  out->file_name = store.file_name();
  out->path = dir + store.file_name();
  out->entry_size = store.entry_size();
  const size_t size = store.entry_size();
  const int32_t capacity = store.capacity();

  struct stat st;
  if (::stat(out->path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    *error = "cannot read " + out->path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = "cannot read " + out->path + ": it is a directory";
    return false;
  }
  out->exists = true;
  const uint64_t file_size = static_cast<uint64_t>(st.st_size);

  // The driver reads at most the header and `capacity` entries.
  const size_t wanted = (static_cast<size_t>(capacity) + 1) * size;
  std::vector<uint8_t> image(file_size < wanted ? static_cast<size_t>(file_size)
                                                : wanted);
  std::ifstream in(out->path, std::ios::binary);
  if (!in.is_open()) {
    *error = "cannot read " + out->path + ": " + std::strerror(errno);
    return false;
  }
  in.read(static_cast<char*>(static_cast<void*>(image.data())),
          static_cast<std::streamsize>(image.size()));
  if (static_cast<size_t>(in.gcount()) != image.size()) {
    *error = "cannot read " + out->path + ": " + std::strerror(errno);
    return false;
  }

  const std::string sz = std::to_string(size);
  const std::string ignored =
      "; the driver ignores it, starts with an empty store and replaces the "
      "file at the end of the next run";
  // The entry-size field tells a foreign file from a damaged one.
  const bool has_size_field = image.size() >= store_header::kEntrySize + 4;
  const int32_t entry_size_field =
      has_size_field ? DecodeSigned32(image.data() + store_header::kEntrySize)
                     : 0;
  if (entry_size_field != static_cast<int32_t>(size)) {
    if (entry_size_field == static_cast<int32_t>(other.entry_size())) {
      out->problem = "foreign: its header gives " +
                     std::to_string(entry_size_field) +
                     "-byte entries, the layout of " + other.file_name() +
                     ", not of " + store.file_name() + " (" + sz + ")";
    } else if (image.size() < size) {
      out->problem = "damaged: the file has " + std::to_string(file_size) +
                     " bytes, less than its " + sz + "-byte header record";
    } else {
      out->problem = "not a " + store.file_name() + " file: its header gives " +
                     std::to_string(entry_size_field) + "-byte entries, " +
                     store.file_name() + " has " + sz;
    }
    out->problem += ignored;
    out->ignored_by_driver = true;
    return true;
  }

  int32_t count = DecodeSigned32(image.data() + store_header::kCount);
  out->header_count = count;
  int32_t usable = count < 0 ? 0 : (count > capacity ? capacity : count);
  if (count < 0 || count > capacity) {
    out->problem = "damaged: its header counts " + std::to_string(count) +
                   " entries, a store holds 0 to " + std::to_string(capacity) +
                   "; the driver takes " + std::to_string(usable);
  }
  const uint64_t expected = (static_cast<uint64_t>(usable) + 1) * size;
  if (out->problem.empty() && file_size != expected) {
    uint64_t whole = file_size >= size ? file_size / size - 1 : 0;
    if (file_size < expected) {
      out->problem = "damaged: its header counts " + std::to_string(count) +
                     " entries but the file (" + std::to_string(file_size) +
                     " bytes) holds " + std::to_string(whole) +
                     " whole ones; the driver fills the missing ones with "
                     "empty entries";
    } else {
      out->problem = "damaged: " + std::to_string(file_size - expected) +
                     " bytes follow the " + std::to_string(count) +
                     " entries that its header counts; the driver ignores them";
    }
  }
  for (int32_t i = 1; i <= usable; ++i) {
    size_t begin = static_cast<size_t>(i) * size;
    if (begin + size > image.size()) break;
    out->entries.emplace_back(
        image.begin() + static_cast<std::ptrdiff_t>(begin),
        image.begin() + static_cast<std::ptrdiff_t>(begin + size));
  }
  return true;
}

}  // namespace tool
}  // namespace vorize
