// Little-endian fixed-width encoding over byte arrays. Every binary layout of
// the driver (call record, store entries, table records) goes through these.
#ifndef VORIZE_UTIL_CODING_H_
#define VORIZE_UTIL_CODING_H_

#include <cstdint>
#include <cstring>

namespace vorize {

// Views bytes as characters (both are one-byte object representations).
inline const char* AsChars(const uint8_t* p) {
  // Going through void* gives the one-byte reinterpretation with two static_casts.
  return static_cast<const char*>(static_cast<const void*>(p));
}
inline const uint8_t* AsBytes(const char* p) {
  return static_cast<const uint8_t*>(static_cast<const void*>(p));
}

// The low byte goes first: 0x1234 is stored as 34 12.
inline void EncodeFixed16(uint8_t* dst, uint16_t value) {
  dst[0] = static_cast<uint8_t>(value);
  dst[1] = static_cast<uint8_t>(value >> 8);
}

inline void EncodeFixed32(uint8_t* dst, uint32_t value) {
  dst[0] = static_cast<uint8_t>(value);
  dst[1] = static_cast<uint8_t>(value >> 8);
  dst[2] = static_cast<uint8_t>(value >> 16);
  dst[3] = static_cast<uint8_t>(value >> 24);
}

// The low 32 bits take the first four bytes.
inline void EncodeFixed64(uint8_t* dst, uint64_t value) {
  EncodeFixed32(dst, static_cast<uint32_t>(value));
  EncodeFixed32(dst + 4, static_cast<uint32_t>(value >> 32));
}

inline uint16_t DecodeFixed16(const uint8_t* src) {
  return static_cast<uint16_t>(src[0] | (src[1] << 8));
}

inline uint32_t DecodeFixed32(const uint8_t* src) {
  // Each byte is widened to uint32_t before shifting, so src[3] << 24 cannot land in the sign bit
  // of an int.
  return static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8) |
         (static_cast<uint32_t>(src[2]) << 16) |
         (static_cast<uint32_t>(src[3]) << 24);
}

inline uint64_t DecodeFixed64(const uint8_t* src) {
  return static_cast<uint64_t>(DecodeFixed32(src)) |
         (static_cast<uint64_t>(DecodeFixed32(src + 4)) << 32);
}

// Two's complement reinterpretation without implementation-defined casts.
inline int32_t ToSigned32(uint32_t value) {
  // 0xFFFFFFFF gives ~value 0 and then -1; 0x80000000 gives -2147483647 - 1, which avoids negating
  // 2^31.
  return value < 0x80000000u ? static_cast<int32_t>(value)
                             : -static_cast<int32_t>(~value) - 1;
}

inline void EncodeSigned32(uint8_t* dst, int32_t value) {
  EncodeFixed32(dst, static_cast<uint32_t>(value));
}

inline int32_t DecodeSigned32(const uint8_t* src) {
  return ToSigned32(DecodeFixed32(src));
}

inline void EncodeDouble(uint8_t* dst, double value) {
  uint64_t bits;
  // The double is stored as its 64-bit pattern, little-endian like the integers.
  std::memcpy(&bits, &value, sizeof bits);
  EncodeFixed64(dst, bits);
}

inline double DecodeDouble(const uint8_t* src) {
  uint64_t bits = DecodeFixed64(src);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace vorize

#endif  // VORIZE_UTIL_CODING_H_
