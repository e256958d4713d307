// What the subcommands of the vorize command share: their entry points, the
// exit statuses and the one way a message reaches the user.
#ifndef VORIZE_TOOLS_VORIZE_TOOL_H_
#define VORIZE_TOOLS_VORIZE_TOOL_H_

#include <string>
#include <string_view>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace vorize {
namespace tool {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailure =
    1;  // the job could not be done (what and where on stderr)
constexpr int kExitUsage = 2;  // the command line itself is wrong

// A subcommand: argv[0] is the subcommand's name, the rest its arguments.
// Returns the exit status.
using Handler = int (*)(int argc, char** argv);

int RunCommand(int argc, char** argv);
int CheckCommand(int argc, char** argv);
int PendingCommand(int argc, char** argv);
int TableBuildCommand(int argc, char** argv);
int TableShowCommand(int argc, char** argv);
int KeysCommand(int argc, char** argv);

// "vorize <command>: <message>" on stderr, one line.
void Fail(std::string_view command, std::string_view message);
// "vorize <command>: warning: <message>" on stderr.
void Warn(std::string_view command, std::string_view message);

// Parses the command line into `app`. Returns -1 when the caller goes on,
// otherwise the exit status: 0 after --help, kExitUsage after a usage error
// (reported as one line naming the subcommand).
int ParseArguments(CLI::App* app, std::string_view command, int argc,
                   char** argv);

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_TOOL_H_
