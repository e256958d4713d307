// Running the built vorize command in a test: a scratch directory per test,
// the command's exit status, standard output and standard error.
#ifndef VORIZE_TESTS_TOOL_TOOL_RUNNER_H_
#define VORIZE_TESTS_TOOL_TOOL_RUNNER_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorize {
namespace tool_test {

struct Result {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

// The bundled example directory, e.g. Example("stages/layout.ini").
std::string Example(const std::string& relative);

std::string ReadFile(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);
// How often `what` stands in `text`, overlaps counted.
size_t Occurrences(const std::string& text, const std::string& what);
// The lines of `text` (LF or CRLF ends).
std::vector<std::string> Lines(const std::string& text);

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `vorize args...` in `cwd` (default: the scratch directory) with
  // `input` on standard input and VORIZE_TODAY set to `today` when given.
  Result Vorize(const std::vector<std::string>& args,
                const std::string& input = "", const std::string& cwd = "");

  // A path inside the scratch directory.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& content) {
    WriteFile(Path(name), content);
    return Path(name);
  }
  std::string MakeDir(const std::string& name);

  std::string dir_;
  std::string today_ = "20250105";
  // When set, standard output goes to this file instead (e.g. /dev/full).
  std::string stdout_to_;
};

}  // namespace tool_test
}  // namespace vorize

#endif  // VORIZE_TESTS_TOOL_TOOL_RUNNER_H_
