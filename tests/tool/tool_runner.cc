/*
 * Runs the built vorize binary as a child process for each test and offers small file helpers.
 * SetUp checks that the binary exists and makes a fresh mkdtemp scratch directory in the system
 * temp directory. Vorize forks, points standard input, output and error at files in that
 * directory, execs the binary, and reads those files back into a Result. TearDown deletes the
 * whole directory. The binary and example paths come from VORIZE_BIN and VORIZE_EXAMPLES when set
 * and non-empty, else from build-time defaults.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorize {
namespace tool_test {

namespace fs = std::filesystem;

namespace {

// The environment's value, else the build's.
std::string Setting(const char* name, const char* built_in) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset, so the built-in path is used.
  return v != nullptr && *v != '\0' ? std::string(v) : std::string(built_in);
}

std::string Binary() { return Setting("VORIZE_BIN", VORIZE_BIN_PATH); }

}  // namespace

std::string Example(const std::string& relative) {
  return Setting("VORIZE_EXAMPLES", VORIZE_EXAMPLES_DIR) + "/" + relative;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::string s = ReadFile(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one byte after each match, so overlaps count: "aa" occurs twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1))
    ++n;
  return n;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  // getline strips the LF, and the CR of a CRLF end is removed next. A final line without an end
  // is still returned, and a trailing newline adds no empty line.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void ToolTest::SetUp() {
  ASSERT_TRUE(Exists(Binary())) << Binary();
  std::string pattern =
      (fs::temp_directory_path() / "vorize-tool-test-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer rather
  // than the string's const data.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  ASSERT_NE(::mkdtemp(name.data()), nullptr);
  dir_ = name.data();
}

void ToolTest::TearDown() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing during TearDown.
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::string ToolTest::MakeDir(const std::string& name) {
  fs::create_directories(Path(name));
  return Path(name);
}

Result ToolTest::Vorize(const std::vector<std::string>& args,
                        const std::string& input, const std::string& cwd) {
  const std::string in_path = Path(".stdin");
  const std::string out_path = Path(".stdout");
  const std::string err_path = Path(".stderr");
  // Standard input is written before the fork so the child can open it; an empty `input` gives an
  // empty file.
  WriteFile(in_path, input);
  const std::string bin = Binary();
  std::vector<std::string> argv_text = {bin};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into argv_text, which is not changed afterwards, so the pointers stay valid up to
  // execv.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open(in_path.c_str(), O_RDONLY);
    int out = ::open((stdout_to_.empty() ? out_path : stdout_to_).c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Status 126 means a redirection or chdir failed in the child, and 127 means execv itself
    // returned.
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (::chdir((cwd.empty() ? dir_ : cwd).c_str()) != 0) ::_exit(126);
    // NO_COLOR is removed so the caller's environment cannot change what the command prints.
    if (!today_.empty()) ::setenv("VORIZE_TODAY", today_.c_str(), 1);
    ::unsetenv("NO_COLOR");
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  Result r;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus its number, so SIGKILL (9) gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // When stdout_to_ is set, this run writes nothing to out_path.
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  ::unlink(in_path.c_str());
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return r;
}

}  // namespace tool_test
}  // namespace vorize
