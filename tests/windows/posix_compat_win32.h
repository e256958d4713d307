// Forced into every unit-test source of the Windows build (-include): the
// few POSIX calls the shared tests make, over the C runtime's own. The
// driver never sees this header.
#ifndef VORIZE_TESTS_WINDOWS_POSIX_COMPAT_WIN32_H_
#define VORIZE_TESTS_WINDOWS_POSIX_COMPAT_WIN32_H_

#include <direct.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// An empty value removes the variable from the C runtime's environment.
inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

// The trailing XXXXXX of `tmpl` made unique, and the directory created.
inline char* mkdtemp(char* tmpl) {
  if (_mktemp_s(tmpl, strlen(tmpl) + 1) != 0) return nullptr;
  return _mkdir(tmpl) == 0 ? tmpl : nullptr;
}

// POSIX mkdir takes a mode, which Windows has no use for.
inline int mkdir(const char* path, int /*mode*/) { return _mkdir(path); }

#endif  // __cplusplus

#endif  // VORIZE_TESTS_WINDOWS_POSIX_COMPAT_WIN32_H_
