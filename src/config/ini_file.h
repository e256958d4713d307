// The driver's access to INI files: one value at a time through the
// platform's profile functions, retrying what the platform reports as failed.
#ifndef VORIZE_CONFIG_INI_FILE_H_
#define VORIZE_CONFIG_INI_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vorize {

// Holds its texts in five zero-terminated areas of kAreaSize characters, from
// which every call of the platform it was given takes them: a text handed in
// is cut to kAreaSize - 1 characters, and at a NUL byte. Owns no open file;
// each operation is one platform call or a short series of retries, and
// destruction asks the platform to flush its cached copy of the file.
class TKestIniFile {
 public:
  static constexpr size_t kAreaSize = 2048;
  static constexpr int kReadAttempts = 20;
  static constexpr int kWriteAttempts = 21;
  static constexpr uint32_t kRetryWaitMs = 100;

  // `os` must outlive the object.
  TKestIniFile(platform::Platform& os, std::string_view file_name);
  ~TKestIniFile();

  TKestIniFile(const TKestIniFile&) = delete;
  TKestIniFile& operator=(const TKestIniFile&) = delete;

  // The value of `key` in `section`. An attempt stops on last error 0, on a
  // non-empty value or when the default is empty; otherwise it waits
  // kRetryWaitMs and tries again. After kReadAttempts attempts that all ended
  // in a wait, returns the default.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value);

  // ReadString with an empty default, a leading "0x" or "0X" of a longer
  // text read as "$", then a 32-bit integer; `default_value` when the text
  // is not one.
  int32_t ReadInteger(std::string_view section, std::string_view key,
                      int32_t default_value);

  // A default of true is overturned only by "N", a default of false only by
  // "Y", either letter case; an absent key reads as the default's letter.
  bool ReadYesNo(std::string_view section, std::string_view key,
                 bool default_value);

  // Writes `key`, calling the platform up to kWriteAttempts times with a wait
  // of kRetryWaitMs after each failure but the last. Failure is not reported.
  void WriteString(std::string_view section, std::string_view key,
                   std::string_view value);

 private:
  char file_name_[kAreaSize];
  char section_[kAreaSize];
  char key_[kAreaSize];
  char value_[kAreaSize];
  char default_[kAreaSize];
  platform::Platform& os_;
};

}  // namespace vorize

#endif  // VORIZE_CONFIG_INI_FILE_H_
