// What every fuzz target shares: the check that stops the run, and a
// scratch directory for the files an input becomes.
#ifndef VORIZE_FUZZ_FUZZ_SUPPORT_H_
#define VORIZE_FUZZ_FUZZ_SUPPORT_H_

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A failed check is a finding: it names itself and aborts, so libFuzzer
// saves the input.
#define FUZZ_CHECK(condition)                                                  \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, \
                   __LINE__);                                                  \
      std::abort();                                                            \
    }                                                                          \
  } while (0)

namespace vorize {
namespace fuzz {

// A fresh directory, ending in "/", named after `name`, removed with its
// contents when the process exits normally; one per process. It lies in memory
// (/dev/shm) where there is one: on a disk file system every replace of a
// file forces its data out, and the targets create and replace files on
// every input. VORIZE_FUZZ_TMP names another parent.
inline std::string ScratchDir(const std::string& name) {
  const char* parent = getenv("VORIZE_FUZZ_TMP");
  std::string base = parent != nullptr && *parent != '\0' ? parent
                     : access("/dev/shm", W_OK) == 0      ? "/dev/shm"
                                                          : "/tmp";
  std::string pattern = base + "/vz_" + name + "_XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    std::perror(pattern.c_str());
    std::abort();
  }
  static std::string made;
  made = pattern;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(made, ec);
  });
  return pattern + "/";
}

}  // namespace fuzz
}  // namespace vorize

#endif  // VORIZE_FUZZ_FUZZ_SUPPORT_H_
