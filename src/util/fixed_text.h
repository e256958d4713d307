// A text of fixed capacity that lives on the stack: the in-memory form of a
// length-prefixed field, without heap allocation.
#ifndef VORIZE_UTIL_FIXED_TEXT_H_
#define VORIZE_UTIL_FIXED_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorize {

template <size_t N>
class FixedText {
  static_assert(N > 0 && N <= 255, "a length byte holds at most 255");

 public:
  FixedText() = default;
  explicit FixedText(std::string_view text) { Assign(text); }

  // Stores `text` cut to the capacity.
  void Assign(std::string_view text) {
    size_ = static_cast<uint8_t>(text.size() < N ? text.size() : N);
    if (size_ != 0) std::memcpy(data_, text.data(), size_);
  }
  void Clear() { size_ = 0; }

  std::string_view view() const { return std::string_view(data_, size_); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  static constexpr size_t capacity() { return N; }

 private:
  uint8_t size_ = 0;
  char data_[N] = {};
};

}  // namespace vorize

#endif  // VORIZE_UTIL_FIXED_TEXT_H_
