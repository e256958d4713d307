/*
 * Reads a PROC.SV or PROC.OF file into StoreFileContents for inspection: the entries it holds
 * whole, its header count, and a worded account of any damage. ReadStoreFile reads as many bytes
 * as the driver would and passes them to StoreImageDamage for the verdict. It then turns that
 * verdict into text. An entry-size mismatch is told apart as the other store's file, a file too
 * short for its header, or an unknown file; count and size damage say how many entries the driver
 * takes. A missing file is not an error: it leaves `exists` false and no entries.
 */
#include "vorize/store_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "parse/call_record.h"
#include "store/store_image.h"
#include "util/coding.h"
#include "vorize/vorize.h"

namespace vorize {
namespace tool {
namespace {

// Maps kIncomingStages to kOverflow and every other kind to kIncomingStages, so that a file can be
// checked against the other store's layout.
PendingStore::Kind Other(PendingStore::Kind kind) {
  return kind == PendingStore::Kind::kIncomingStages
             ? PendingStore::Kind::kOverflow
             : PendingStore::Kind::kIncomingStages;
}

}  // namespace

bool ReadStoreFile(const std::string& dir, PendingStore::Kind kind,
                   StoreFileContents* out, std::string* error) {
  // Both stores are built only for their file names, entry sizes and capacity; `other` lets a file
  // of the other store placed under this name be named as such.
  const PendingStore store(kind, record::kStoreKeyLayout);
  const PendingStore other(Other(kind), record::kStoreKeyLayout);
  *out = StoreFileContents();
  out->file_name = store.file_name();
  // `dir` is joined by plain concatenation, so it must end in "/" or be empty.
  out->path = dir + store.file_name();
  out->entry_size = store.entry_size();
  const size_t size = store.entry_size();
  const int32_t capacity = store.capacity();

  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(out->path, ec);
  // Tested before `ec`, so a missing file counts as an empty store (true, `exists` false) and not
  // as a read error.
  if (st.type() == fs::file_type::not_found) return true;
  if (ec) {
    *error = "cannot read " + out->path + ": " + ec.message();
    return false;
  }
  if (fs::is_directory(st)) {
    *error = "cannot read " + out->path + ": it is a directory";
    return false;
  }
  out->exists = true;
  // A failure here stays in `ec` and is reported together with a failed open just below.
  const uint64_t file_size = fs::file_size(out->path, ec);

  // As the driver reads: the header, `capacity` entries and one byte more,
  // so that a longer file shows.
  const size_t wanted = (static_cast<size_t>(capacity) + 1) * size + 1;
  // With 100-byte entries and a capacity of 10, this asks for (10 + 1) * 100 + 1 = 1101 bytes; a
  // file longer than that is read only that far.
  std::vector<uint8_t> image(wanted);
  std::ifstream in(out->path, std::ios::binary);
  if (ec || !in.is_open()) {
    *error = "cannot read " + out->path + ": " +
             (ec ? ec.message() : std::string(std::strerror(errno)));
    return false;
  }
  in.read(static_cast<char*>(static_cast<void*>(image.data())),
          static_cast<std::streamsize>(image.size()));
  if (in.bad()) {
    *error = "cannot read " + out->path + ": " + std::strerror(errno);
    return false;
  }
  // A short file ends the read with failbit, not badbit, so it gets here; the image shrinks to the
  // bytes actually read.
  image.resize(static_cast<size_t>(in.gcount()));

  // The verdict is the core's, the account of it the tool's.
  const int32_t damage =
      StoreImageDamage(image.data(), image.size(), size, capacity);
  const std::string sz = std::to_string(size);
  // Only this verdict sets ignored_by_driver; the count and size verdicts below still yield
  // entries.
  if (damage == VZ_DAMAGE_ENTRY_SIZE) {
    // The entry-size field tells a foreign file from a damaged one.
    const int32_t entry_size_field =
        image.size() >= store_header::kEntrySize + 4
            ? DecodeSigned32(image.data() + store_header::kEntrySize)
            : 0;
    // Equal to the other store's entry size: the file is taken as the other store's file under the
    // wrong name.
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
    out->problem +=
        "; the driver ignores it, starts with an empty store and replaces "
        "the file at the end of the next run";
    // Returns with `entries` empty, matching the empty store the driver starts with.
    out->ignored_by_driver = true;
    return true;
  }

  // The raw header count is kept for the report; `usable` clamps it into 0..capacity, so -3
  // becomes 0 and capacity + 5 becomes capacity.
  const int32_t count = DecodeSigned32(image.data() + store_header::kCount);
  out->header_count = count;
  const int32_t usable = count < 0 ? 0 : (count > capacity ? capacity : count);
  // Header record plus the usable entries: with 4 usable entries of 100 bytes, 500 bytes.
  const uint64_t expected = (static_cast<uint64_t>(usable) + 1) * size;
  if (damage == VZ_DAMAGE_COUNT) {
    out->problem = "damaged: its header counts " + std::to_string(count) +
                   " entries, a store holds 0 to " + std::to_string(capacity) +
                   "; the driver takes " + std::to_string(usable);
  } else if (damage == VZ_DAMAGE_SIZE && file_size < expected) {
    // Whole entries after the header record: a 350-byte file of 100-byte entries holds 350 / 100 -
    // 1 = 2; a file shorter than one record holds 0.
    const uint64_t whole = file_size >= size ? file_size / size - 1 : 0;
    out->problem = "damaged: its header counts " + std::to_string(count) +
                   " entries but the file (" + std::to_string(file_size) +
                   " bytes) holds " + std::to_string(whole) +
                   " whole ones; the driver fills the missing ones with "
                   "empty entries";
  } else if (damage == VZ_DAMAGE_SIZE) {
    // The file is at least as long as expected here: 520 bytes where 500 are expected gives 20
    // trailing bytes.
    out->problem = "damaged: " + std::to_string(file_size - expected) +
                   " bytes follow the " + std::to_string(count) +
                   " entries that its header counts; the driver ignores them";
  }
  // Record 0 is the header, so entries start at record 1. The loop stops at the first incomplete
  // record, so a short file yields fewer entries than `usable`.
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
