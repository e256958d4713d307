// The Windows test host: loads Vorize.dll as a call-accounting host does,
// checks that every entry point of the export list is exported under its
// ordinal and its plain name alike, and runs the end-to-end scenarios through
// it with the runner shared with Linux. Output is written in binary mode, so
// the transcripts compare byte for byte with the Linux ones.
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

struct Export {
  const char* name;
  WORD ordinal;
};
// The export list (src/driver/exports.list).
constexpr Export kExports[] = {
#define VZ_EXPORT(name, ordinal, bytes) {#name, ordinal},
#include "vorize_exports.inc"
#undef VZ_EXPORT
};
constexpr WORD kExportCount = sizeof kExports / sizeof kExports[0];

// Every listed entry point answers under its ordinal and its name alike, and
// nothing answers past the last ordinal.
bool CheckExports(HMODULE dll) {
  bool ok = true;
  for (const Export& e : kExports) {
    FARPROC by_ordinal = ::GetProcAddress(dll, MAKEINTRESOURCEA(e.ordinal));
    FARPROC by_name = ::GetProcAddress(dll, e.name);
    if (by_ordinal == nullptr || by_name == nullptr) {
      std::fprintf(stderr, "%s (ordinal %u): %s not exported\n", e.name,
                   e.ordinal, by_ordinal == nullptr ? "ordinal" : "name");
      ok = false;
    } else if (by_ordinal != by_name) {
      std::fprintf(stderr, "%s: ordinal %u names another function\n", e.name,
                   e.ordinal);
      ok = false;
    }
  }
  if (::GetProcAddress(dll, MAKEINTRESOURCEA(kExportCount + 1)) != nullptr) {
    std::fprintf(stderr, "ordinal %u is exported\n", kExportCount + 1);
    ok = false;
  }
  return ok;
}

// GetProcAddress answers FARPROC; the entry points have other types. Going
// through memcpy keeps the conversion free of casts between function types.
template <typename Fn>
bool Resolve(HMODULE dll, const char* name, Fn* out) {
  FARPROC by_name = ::GetProcAddress(dll, name);
  if (by_name == nullptr) return false;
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

  if (!CheckExports(dll)) return 1;
  std::fprintf(stderr, "%s: %u entry points, ordinals and names agree\n",
               kDllName, kExportCount);

  vorize::scenario::EntryPoints entry;
  bool ok = Resolve(dll, "DrvGetHandle", &entry.get_handle);
  ok = Resolve(dll, "DrvProcessClose", &entry.process_close) && ok;
  ok = Resolve(dll, "DrvProcessVer", &entry.process_ver) && ok;
  ok = Resolve(dll, "DrvProcessEnd", &entry.process_end) && ok;
  ok = Resolve(dll, "DrvProcessStart", &entry.process_start) && ok;
  ok = Resolve(dll, "DrvInitDriver", &entry.init_driver) && ok;
  ok = Resolve(dll, "DrvProcessLine", &entry.process_line) && ok;
  ok = Resolve(dll, "DrvLastError", &entry.last_error) && ok;
  ok = Resolve(dll, "DrvSetEventSink", &entry.set_event_sink) && ok;
  if (!ok) return 1;
  if (argc < 2) return 0;

  vorize::scenario::HostHooks hooks;
  hooks.set_env = &SetEnv;
  int status = vorize::scenario::ScenarioMain(argc, argv, entry, hooks);
  ::FreeLibrary(dll);
  return status;
}
