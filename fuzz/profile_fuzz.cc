// The POSIX INI reader on a file whose bytes the fuzzer chooses. The
// section and key names asked for come from the file itself (every
// "[name]" line and every "name=" line) plus a few that are never there.
//
// Checked: the last error is one the reader documents, a value is at most
// 2047 characters without a NUL byte, and a value not found is the default
// with its trailing blanks removed; every key the reader lists for a section
// is found there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/profile_posix.h"

namespace {

constexpr size_t kMaxNames = 24;
constexpr size_t kMaxValue = 2047;
const char kDefault[] = " default  ";
const char kDefaultTrimmed[] = " default";

std::string g_file;

void CheckRead(const std::string& section, const std::string& key) {
  vorize::platform::ProfileRead read =
      vorize::platform::ReadProfileString(g_file, section, key, kDefault);
  FUZZ_CHECK(read.value.size() <= kMaxValue);
  // The caller gets a zero-terminated text: nothing after a NUL byte.
  FUZZ_CHECK(read.value.find('\0') == std::string::npos);
  switch (read.last_error) {
    case 0:
      break;
    case vorize::platform::kWinErrorMoreData:  // cut, maybe at a NUL byte
      break;
    case vorize::platform::kWinErrorFileNotFound:
      FUZZ_CHECK(read.value == kDefaultTrimmed);
      break;
    default:
      FUZZ_CHECK(read.last_error == 0);  // an undocumented last error
  }
}

std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_file = vorize::fuzz::ScratchDir("profile_fuzz") + "p.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(
      static_cast<const char*>(static_cast<const void*>(data)), size);
  {
    std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  std::vector<std::string> sections{"", "pbx", "no such section"};
  std::vector<std::string> keys{"", "TG_POS", "no such key"};
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line[0] == '[' && sections.size() < kMaxNames) {
      sections.emplace_back(Trim(line.substr(1, line.find(']') - 1)));
    } else if (line.find('=') != std::string_view::npos &&
               keys.size() < kMaxNames) {
      keys.emplace_back(Trim(line.substr(0, line.find('='))));
    }
  }

  for (const std::string& section : sections) {
    for (const std::string& key : keys) CheckRead(section, key);
    // A listed key is found, unless its name holds what a caller's name
    // cannot match: a tab or a character the lookup trims.
    for (const std::string& key :
         vorize::platform::ReadProfileKeys(g_file, section)) {
      if (key.find_first_of("\t\v\f") != std::string::npos) continue;
      vorize::platform::ProfileRead read =
          vorize::platform::ReadProfileString(g_file, section, key, kDefault);
      FUZZ_CHECK(read.last_error == 0 ||
                 read.last_error == vorize::platform::kWinErrorMoreData);
    }
  }
  return 0;
}
