#include "config/ini_file.h"

#include <cstring>

#include "platform/platform.h"
#include "util/text.h"

namespace vorize {
namespace {

// Copies `text` into a zero-terminated area, cut to what the area holds.
void Store(std::string_view text, char (&area)[TKestIniFile::kAreaSize]) {
  size_t n = text.size() < TKestIniFile::kAreaSize - 1
                 ? text.size()
                 : TKestIniFile::kAreaSize - 1;
  if (n != 0) std::memcpy(area, text.data(), n);
  area[n] = '\0';
}

// The text of an area, up to its terminator.
std::string Text(const char (&area)[TKestIniFile::kAreaSize]) {
  return std::string(area);  // every area is kept zero-terminated
}

}  // namespace

TKestIniFile::TKestIniFile(platform::Platform& os, std::string_view file_name)
    : os_(os) {
  Store(file_name, file_name_);
  section_[0] = key_[0] = value_[0] = default_[0] = '\0';
}

TKestIniFile::~TKestIniFile() {
  // Dropping the cache is no part of a read: a failure here leaves it as it
  // is, and must not end the process while a failed read unwinds.
  try {
    os_.FlushProfile(Text(file_name_));
  } catch (...) {
  }
}

std::string TKestIniFile::ReadString(std::string_view section,
                                     std::string_view key,
                                     std::string_view default_value) {
  Store(section, section_);
  Store(key, key_);
  Store(default_value, default_);
  value_[0] = '\0';

  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    platform::ProfileRead read = os_.GetProfileString(
        Text(file_name_), Text(section_), Text(key_), Text(default_));
    Store(read.value, value_);
    if (read.last_error == 0 || value_[0] != '\0' || default_[0] == '\0') {
      return Text(value_);
    }
    os_.Sleep(kRetryWaitMs);
  }
  return Text(default_);
}

int32_t TKestIniFile::ReadInteger(std::string_view section,
                                  std::string_view key, int32_t default_value) {
  std::string text = ReadString(section, key, "");
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.replace(0, 2, "$");
  }
  int32_t value = 0;
  return ParseInt32(text, &value) ? value : default_value;
}

bool TKestIniFile::ReadYesNo(std::string_view section, std::string_view key,
                             bool default_value) {
  std::string text =
      UpperCaseAscii(ReadString(section, key, default_value ? "Y" : "N"));
  return default_value ? text != "N" : text == "Y";
}

void TKestIniFile::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  Store(section, section_);
  Store(key, key_);
  Store(value, value_);

  for (int attempt = 1;; ++attempt) {
    int error = 0;
    if (os_.WriteProfileString(Text(file_name_), Text(section_), Text(key_),
                               Text(value_), &error) ||
        attempt == kWriteAttempts) {
      return;
    }
    os_.Sleep(kRetryWaitMs);
  }
}

}  // namespace vorize
