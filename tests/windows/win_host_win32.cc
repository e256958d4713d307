// The Windows test host: loads Vorize.dll as a call-accounting host does,
// checks that every entry point is exported under its ordinal and its plain
// name alike, and runs the end-to-end scenarios through it with the runner
// shared with Linux. Output is written in binary mode, so the transcripts
// compare byte for byte with the Linux ones.
//
//   vorize_win_host.exe [runner options] SCENARIO_DIR...
// The DLL is looked up as "Vorize.dll" the way LoadLibraryA finds it (the
// directory of this program first).

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "scenario_runner.h"

namespace {

constexpr char kDllName[] = "Vorize.dll";

// GetProcAddress answers FARPROC; the entry points have other types. Going
// through memcpy keeps the conversion free of casts between function types.
template <typename Fn>
bool Resolve(HMODULE dll, WORD ordinal, const char* name, Fn* out) {
  FARPROC by_ordinal = ::GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
  FARPROC by_name = ::GetProcAddress(dll, name);
  if (by_ordinal == nullptr || by_name == nullptr) {
    std::fprintf(stderr, "%s (ordinal %u): %s not exported\n", name, ordinal,
                 by_ordinal == nullptr ? "ordinal" : "name");
    return false;
  }
  if (by_ordinal != by_name) {
    std::fprintf(stderr, "%s: ordinal %u names another function\n", name,
                 ordinal);
    return false;
  }
  static_assert(sizeof(Fn) == sizeof(FARPROC), "function pointer size");
  std::memcpy(out, &by_name, sizeof *out);
  return true;
}

void SetEnv(const char* name, const char* value) {
  // The C runtime's copy of the environment is what the driver's getenv reads.
  _putenv_s(name, value);
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);

  HMODULE dll = ::LoadLibraryA(kDllName);
  if (dll == nullptr) {
    std::fprintf(stderr, "LoadLibraryA(\"%s\") failed: error %lu\n", kDllName,
                 ::GetLastError());
    return 1;
  }

  vorize::scenario::EntryPoints entry;
  bool ok = Resolve(dll, 1, "DrvGetHandle", &entry.get_handle);
  ok = Resolve(dll, 2, "DrvProcessClose", &entry.process_close) && ok;
  ok = Resolve(dll, 3, "DrvProcessVer", &entry.process_ver) && ok;
  ok = Resolve(dll, 4, "DrvProcessEnd", &entry.process_end) && ok;
  ok = Resolve(dll, 5, "DrvProcessStart", &entry.process_start) && ok;
  ok = Resolve(dll, 6, "DrvInitDriver", &entry.init_driver) && ok;
  ok = Resolve(dll, 7, "DrvProcessLine", &entry.process_line) && ok;
  ok = Resolve(dll, 8, "DrvLastError", &entry.last_error) && ok;
  ok = Resolve(dll, 9, "DrvSetEventSink", &entry.set_event_sink) && ok;
  // Nothing may answer past the ninth ordinal.
  if (::GetProcAddress(dll, MAKEINTRESOURCEA(10)) != nullptr) {
    std::fprintf(stderr, "ordinal 10 is exported\n");
    ok = false;
  }
  if (!ok) return 1;
  std::fprintf(stderr, "%s: 9 entry points, ordinals and names agree\n",
               kDllName);
  if (argc < 2) return 0;

  vorize::scenario::HostHooks hooks;
  hooks.set_env = &SetEnv;
  int status = vorize::scenario::ScenarioMain(argc, argv, entry, hooks);
  ::FreeLibrary(dll);
  return status;
}
