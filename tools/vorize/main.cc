// The vorize command: one table of subcommands drives both the dispatch and
// the help.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "vorize/driver_host.h"
#include "vorize/tool.h"

namespace vorize {
namespace tool {
namespace {

// A command runs its handler, or, with subcommands of its own, names one of
// them next ("vorize table build").
struct Tool {
  const char* name;
  const char* summary;
  // Null for a command with subcommands; Dispatch never calls it there, because it recurses into
  // the subcommands first.
  Handler handler;
  std::vector<Tool> subcommands;
};

const std::vector<Tool>& Tools() {
  // Allocated once and never destroyed, so the table is never torn down during static destruction.
  static const auto* const kTools = new std::vector<Tool>{
      {"run",
       "run printouts through the driver and write the calls as CSV or JSON "
       "Lines",
       &RunCommand,
       {}},
      {"check",
       "show how the driver reads an INI layout and try it on a sample "
       "printout",
       &CheckCommand,
       {}},
      {"pending",
       "list the calls held in PROC.SV and PROC.OF of a run directory",
       &PendingCommand,
       {}},
      {"table",
       "build or show the number conversion table TRUVCNVT.INT",
       nullptr,
       {{"build", "write a table from a CSV of prefix,extension rows",
         &TableBuildCommand, {}},
        {"show", "list the entries of a table file", &TableShowCommand, {}}}},
      {"keys", "explain the keys of the driver's INI section", &KeysCommand,
       {}},
  };
  return *kTools;
}

// `command`: "vorize" or the words of a command with subcommands.
void Usage(std::FILE* out, const std::string& command,
           const std::vector<Tool>& tools) {
  std::fprintf(out,
               "usage: %s <command> [options] [arguments]\n"
               "\n"
               "commands:\n",
               command.c_str());
  for (const Tool& t : tools) {
    // A command with subcommands is not listed itself; each of its subcommands is, as "table
    // build".
    if (t.subcommands.empty()) {
      std::fprintf(out, "  %-13s %s\n", t.name, t.summary);
      continue;
    }
    for (const Tool& sub : t.subcommands) {
      const std::string both = std::string(t.name) + " " + sub.name;
      std::fprintf(out, "  %-13s %s\n", both.c_str(), sub.summary);
    }
  }
  std::fprintf(out,
               "\n"
               "'%s <command> --help' shows the options of a command.\n",
               command.c_str());
  // Only main handles --version, so only the top level mentions it.
  if (command == "vorize")
    std::fprintf(out, "'vorize --version' shows the driver's identity.\n");
}

// argv[0] names the level (the program, or a command with subcommands);
// argv[1] the command to run.
int Dispatch(const std::string& command, const std::vector<Tool>& tools,
             int argc, char** argv) {
  // With no command word, the usage goes to stderr as a usage error, unlike an explicit --help,
  // which goes to stdout and succeeds.
  if (argc < 2) {
    Usage(stderr, command, tools);
    return kExitUsage;
  }
  std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    Usage(stdout, command, tools);
    return kExitOk;
  }
  for (const Tool& t : tools) {
    if (name != t.name) continue;
    // The handler's argv starts at the command word: "vorize run x" gives argc 2 with argv[0]
    // "run". A command with subcommands recurses with its word added to the level's name, as in
    // "vorize table".
    if (t.subcommands.empty()) return t.handler(argc - 1, argv + 1);
    return Dispatch(command + " " + t.name, t.subcommands, argc - 1, argv + 1);
  }
  // The names offered are those of this level only.
  std::fprintf(stderr, "%s: unknown command '%s'; the commands are:",
               command.c_str(), argv[1]);
  for (const Tool& t : tools) std::fprintf(stderr, " %s", t.name);
  std::fprintf(stderr, " (see '%s --help')\n", command.c_str());
  return kExitUsage;
}

}  // namespace

void Fail(std::string_view command, std::string_view message) {
  // Flushing stdout first keeps the output already written ahead of the message when both streams
  // go to one terminal or file.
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
    // CLI11 prints the help and returns the success exit code.
    return app->exit(e);
  } catch (const CLI::ParseError& e) {
    Fail(command, std::string(e.what()) + " (see 'vorize " +
                      std::string(command) + " --help')");
    return kExitUsage;
  }
  // -1 tells the caller to go on; any other value is the exit code to return after --help or a
  // parse error.
  return -1;
}

}  // namespace tool
}  // namespace vorize

int main(int argc, char** argv) {
  using namespace vorize::tool;
  // --version is recognised only as the first argument, before dispatch.
  if (argc >= 2 && std::string_view(argv[1]) == "--version") {
    std::printf("vorize %s, driver %s\n", VORIZE_VERSION,
                DriverIdentity().c_str());
    return kExitOk;
  }
  return Dispatch("vorize", Tools(), argc, argv);
}
