// Reading the side files' images without using them: why a store or table
// file cannot be taken whole, and keeping a damaged file's bytes before the
// driver replaces it. Shared by the stores' Load and by the tool, which
// inspects side files read-only.
#ifndef VORIZE_STORE_STORE_IMAGE_H_
#define VORIZE_STORE_STORE_IMAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace vorize {

// 0 when the `size` bytes at `data` are a whole store image for entries of
// `entry_size` bytes and `capacity` entries, otherwise the first reason that
// applies: VZ_DAMAGE_ENTRY_SIZE (an empty file included), VZ_DAMAGE_COUNT,
// VZ_DAMAGE_SIZE (not count + 1 whole records).
int32_t StoreImageDamage(const uint8_t* data, size_t size, size_t entry_size,
                         int32_t capacity);

// 0 when the conversion table image is whole (an empty one is), otherwise
// VZ_DAMAGE_COUNT, VZ_DAMAGE_SIZE (shorter than its count says) or
// VZ_DAMAGE_LENGTH (an entry's key or value length byte above its field).
// Only the first 501 records count, as the driver reads no more.
int32_t TableImageDamage(const uint8_t* data, size_t size);

// Copies the whole file `path`, byte for byte, through `os`, to the first of
// `path`.damaged, `path`.damaged.2, `path`.damaged.3, ... that does not exist
// yet, never over an earlier copy. Returns the copy's name, or the empty text
// when no copy could be made (nothing of a half-written copy is left).
std::string KeepDamagedCopy(platform::Platform& os, const std::string& path);

// The name of the n-th kept copy of `path` (n >= 1).
std::string DamagedCopyName(const std::string& path, int n);

}  // namespace vorize

#endif  // VORIZE_STORE_STORE_IMAGE_H_
