// The public header and the export list (src/driver/exports.list) name the
// same entry points: every listed function is declared with the argument
// bytes the list gives its decorated Windows name, the header declares no
// other, and the ordinal noted at each declaration is the listed one.
#include <cstddef>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>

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

// Each "VZ_CALL Name(" of the header, with the "ordinal N" noted between it
// and the next declaration.
std::map<std::string, int> Declared(const std::string& header) {
  static const std::regex kDeclaration(R"(\bVZ_CALL\s+(\w+)\s*\()");
  static const std::regex kOrdinal(R"(ordinal\s+(\d+))");
  std::map<std::string, int> declared;
  auto it = std::sregex_iterator(header.begin(), header.end(), kDeclaration);
  for (const auto end = std::sregex_iterator(); it != end;) {
    std::string name = (*it)[1];
    auto from = (*it)[0].second;
    auto next = std::next(it);
    auto to = next == end ? header.end() : (*next)[0].first;
    std::smatch ordinal;
    declared[name] = std::regex_search(from, to, ordinal, kOrdinal)
                         ? std::stoi(ordinal[1])
                         : 0;
    it = next;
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
