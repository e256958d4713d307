// The public header and the export list (src/driver/exports.list) name the
// same entry points: every listed function is declared with the argument
// bytes the list gives its decorated Windows name, the header declares no
// other, and the ordinal noted at each declaration is the listed one.
#include <cctype>
#include <cstddef>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vorize/vorize.h"

namespace {

// Bytes a 32-bit __stdcall caller pushes for one argument: a pointer takes
// 4, anything else its size rounded up to whole 4-byte words.
template <typename T>
constexpr size_t StackBytes() {
  return std::is_pointer<T>::value ? 4 : (sizeof(T) + 3) / 4 * 4;
}

template <typename R, typename... Args>
constexpr size_t ArgumentBytes(R (*)(Args...)) {
  return (size_t{0} + ... + StackBytes<Args>());
}

#define VZ_EXPORT(name, ordinal, bytes)                                 \
  static_assert(ArgumentBytes(&name) == bytes,                          \
                #name ": argument bytes differ from the export list");
#include "vorize_exports.inc"
#undef VZ_EXPORT

std::map<std::string, int> Listed() {
  return {
#define VZ_EXPORT(name, ordinal, bytes) {#name, ordinal},
#include "vorize_exports.inc"
#undef VZ_EXPORT
  };
}

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Where each "VZ_CALL Name(" of the header starts, with its name.
std::vector<std::pair<size_t, std::string>> Declarations(
    const std::string& header) {
  std::vector<std::pair<size_t, std::string>> found;
  const std::string mark = "VZ_CALL";
  for (size_t at = header.find(mark); at != std::string::npos;
       at = header.find(mark, at + 1)) {
    if (at > 0 && IsWordChar(header[at - 1])) continue;
    size_t i = at + mark.size();
    if (i >= header.size() || !std::isspace(static_cast<unsigned char>(header[i])))
      continue;
    while (i < header.size() && std::isspace(static_cast<unsigned char>(header[i]))) ++i;
    size_t name_start = i;
    while (i < header.size() && IsWordChar(header[i])) ++i;
    if (i == name_start) continue;  // "VZ_CALL *", a pointer type
    std::string name = header.substr(name_start, i - name_start);
    while (i < header.size() && std::isspace(static_cast<unsigned char>(header[i]))) ++i;
    if (i < header.size() && header[i] == '(') found.emplace_back(at, name);
  }
  return found;
}

// Each declared entry point with the "ordinal N" noted between it and the
// next declaration (0 when none is).
std::map<std::string, int> Declared(const std::string& header) {
  std::map<std::string, int> declared;
  const auto found = Declarations(header);
  for (size_t k = 0; k < found.size(); ++k) {
    size_t end = k + 1 < found.size() ? found[k + 1].first : header.size();
    size_t at = header.find("ordinal", found[k].first);
    int ordinal = 0;
    if (at != std::string::npos && at < end) {
      size_t i = at + 7;
      while (i < end && header[i] == ' ') ++i;
      while (i < end && std::isdigit(static_cast<unsigned char>(header[i]))) {
        ordinal = ordinal * 10 + (header[i++] - '0');
      }
    }
    declared[found[k].second] = ordinal;
  }
  return declared;
}

TEST(ExportListTest, HeaderDeclaresExactlyTheListedEntryPoints) {
  std::ifstream in(VORIZE_PUBLIC_HEADER);
  ASSERT_TRUE(in) << VORIZE_PUBLIC_HEADER;
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(Declared(text.str()), Listed())
      << "include/vorize/vorize.h and src/driver/exports.list disagree "
         "(names, or the ordinal noted at a declaration)";
}

}  // namespace
