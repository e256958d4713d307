// The vorize command: one table of subcommands drives both the dispatch and
// the help.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "vorize/driver_host.h"
#include "vorize/tool.h"

namespace vorize {
namespace tool {
namespace {

struct Tool {
  const char* name;
  const char* summary;
  Handler handler;
};

const Tool kTools[] = {
    {"run",
     "run printouts through the driver and write the calls as CSV or JSON "
     "Lines",
     &RunCommand},
    {"check",
     "show how the driver reads an INI layout and try it on a sample printout",
     &CheckCommand},
    {"pending", "list the calls held in PROC.SV and PROC.OF of a run directory",
     &PendingCommand},
    {"table", "build or show the number conversion table TRUVCNVT.INT",
     &TableCommand},
    {"keys", "explain the keys of the driver's INI section", &KeysCommand},
};

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: vorize <command> [options] [arguments]\n"
               "\n"
               "commands:\n");
  for (const Tool& t : kTools)
    std::fprintf(out, "  %-9s %s\n", t.name, t.summary);
  std::fprintf(out,
               "\n"
               "'vorize <command> --help' shows the options of a command.\n"
               "'vorize --version' shows the driver's identity.\n");
}

}  // namespace

void Fail(std::string_view command, std::string_view message) {
  std::cout.flush();
  std::cerr << "vorize " << command << ": " << message << std::endl;
}

void Warn(std::string_view command, std::string_view message) {
  std::cout.flush();
  std::cerr << "vorize " << command << ": warning: " << message << std::endl;
}

int ParseArguments(CLI::App* app, std::string_view command, int argc,
                   char** argv) {
  try {
    app->parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help
    return app->exit(e);
  } catch (const CLI::ParseError& e) {
    Fail(command, std::string(e.what()) + " (see 'vorize " +
                      std::string(command) + " --help')");
    return kExitUsage;
  }
  return -1;
}

}  // namespace tool
}  // namespace vorize

int main(int argc, char** argv) {
  using namespace vorize::tool;
  if (argc < 2) {
    Usage(stderr);
    return kExitUsage;
  }
  std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    Usage(stdout);
    return kExitOk;
  }
  if (name == "--version") {
    std::printf("vorize %s, driver %s\n", VORIZE_VERSION,
                DriverIdentity().c_str());
    return kExitOk;
  }
  for (const Tool& t : kTools) {
    if (name == t.name) return t.handler(argc - 1, argv + 1);
  }
  std::fprintf(stderr,
               "vorize: unknown command '%s'; the commands are:", argv[1]);
  for (const Tool& t : kTools) std::fprintf(stderr, " %s", t.name);
  std::fprintf(stderr, " (see 'vorize --help')\n");
  return kExitUsage;
}
