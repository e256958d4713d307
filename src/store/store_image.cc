/*
 * Checks whether a store or conversion table image can be taken whole and returns the first reason
 * it cannot, reading every header field through HeaderField so that a short or empty image is
 * judged without reading past its end. KeepDamagedCopy opens the damaged file, falling back to a
 * read-only open, and copies it chunk by chunk to the first free name DamagedCopyName gives. A
 * copy that fails part way is removed, so the caller receives either a complete copy's name or the
 * empty text.
 */
#include "store/store_image.h"

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#include "store/conversion_table.h"
#include "store/pending_store.h"
#include "util/coding.h"
#include "vorize/vorize.h"

namespace vorize {
namespace {

// Copies are tried under this many names before giving up.
constexpr int kMaxCopies = 1000;
// The copy reads into and writes from one buffer of this size.
constexpr size_t kCopyChunk = 64 * 1024;

// A 32-bit header field of a possibly short image; missing bytes read as 0.
int32_t HeaderField(const uint8_t* data, size_t size, size_t offset) {
  uint8_t bytes[4] = {};
  // With size 5 and offset 4, only byte 4 is read and the other three stay 0.
  for (size_t i = 0; i < 4 && offset + i < size; ++i) bytes[i] = data[offset + i];
  return DecodeSigned32(bytes);
}

}  // namespace

int32_t StoreImageDamage(const uint8_t* data, size_t size, size_t entry_size,
                         int32_t capacity) {
  // An empty image reads an entry size of 0, so it stops here for any nonzero `entry_size`.
  if (HeaderField(data, size, store_header::kEntrySize) !=
      static_cast<int32_t>(entry_size)) {
    return VZ_DAMAGE_ENTRY_SIZE;
  }
  int32_t count = HeaderField(data, size, store_header::kCount);
  if (count < 0 || count > capacity) return VZ_DAMAGE_COUNT;
  // The header takes one entry-sized record; with 64-byte entries and a count of 3 the image must
  // be exactly 256 bytes.
  if (size != (static_cast<size_t>(count) + 1) * entry_size) {
    return VZ_DAMAGE_SIZE;
  }
  return 0;
}

int32_t TableImageDamage(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t header[2] = {};
  for (size_t i = 0; i < 2 && i < size; ++i) header[i] = data[i];
  int32_t count = DecodeFixed16(header);
  // A header of 0xFFFF becomes -1 and fails the count check below.
  if (count >= 0x8000) count -= 0x10000;  // signed 16-bit
  if (count < 0 || count > table_record::kCapacity) return VZ_DAMAGE_COUNT;
  // Only a short image is damage; bytes past the counted records are not examined.
  if (size < (static_cast<size_t>(count) + 1) * table_record::kSize) {
    return VZ_DAMAGE_SIZE;
  }
  // Record 0 is the header, so the entries are records 1 to count.
  for (int32_t i = 1; i <= count; ++i) {
    const uint8_t* rec = data + static_cast<size_t>(i) * table_record::kSize;
    if (rec[table_record::kKey] > table_record::kKeyCap ||
        rec[table_record::kValue] > table_record::kValueCap) {
      return VZ_DAMAGE_LENGTH;
    }
  }
  return 0;
}

std::string DamagedCopyName(const std::string& path, int n) {
  std::string name = path + ".damaged";
  // n = 1 gives "x.damaged" and n = 3 gives "x.damaged.3".
  if (n > 1) name += "." + std::to_string(n);
  return name;
}

std::string KeepDamagedCopy(platform::Platform& os, const std::string& path) {
  platform::OpenResult in = os.OpenSharedReadWrite(path);
  if (!in.file) in = os.OpenReadDenyWrite(path);  // a read-only file
  if (!in.file) return std::string();

  for (int n = 1; n <= kMaxCopies; ++n) {
    std::string name = DamagedCopyName(path, n);
    platform::OpenResult out = os.CreateNew(name);
    if (!out.file) {
      // A taken name moves on to the next number, so an earlier copy is never overwritten.
      if (out.status == platform::OpenStatus::kAlreadyExists) continue;
      return std::string();  // the directory takes no new file
    }
    std::vector<uint8_t> chunk(kCopyChunk);
    bool ok = true;
    for (;;) {
      size_t got = 0;
      if (in.file->Read(chunk.data(), chunk.size(), &got) != 0) {
        ok = false;
        break;
      }
      if (got == 0) break;
      if (out.file->Write(chunk.data(), got) != 0) {
        ok = false;
        break;
      }
      // A read shorter than the buffer ends the copy without a further Read.
      if (got < chunk.size()) break;
    }
    // Sync and Close are called first and only then combined with `ok`, so both still run after a
    // failed read or write.
    ok = out.file->Sync() == 0 && ok;
    ok = out.file->Close() == 0 && ok;
    in.file->Close();
    if (!ok) {
      os.RemoveFile(name);
      return std::string();
    }
    return name;
  }
  return std::string();
}

}  // namespace vorize
