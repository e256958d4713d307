// The subcommand table: dispatch and help.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::HasSubstr;

// HelpTest adds nothing to ToolTest.
class HelpTest : public ToolTest {};

TEST_F(HelpTest, TopLevelHelpListsEverySubcommand) {
  Result r = Vorize({"--help"});
  ASSERT_EQ(r.status, 0);
  for (const char* command :
       {"run", "check", "pending", "table build", "table show", "keys"}) {
    // Each command must appear after a newline and two spaces and be followed by a space, so only
    // its entry in the command list matches, not a mention in running text.
    EXPECT_THAT(r.out, HasSubstr(std::string("\n  ") + command + " "))
        << command;
  }
}

TEST_F(HelpTest, EachSubcommandHasItsOwnHelp) {
  struct Case {
    const char* command;
    const char* option;
  };
  // Each case pairs a subcommand with an option or nested command that its help must mention;
  // table is checked for its build command.
  for (const Case& c : {Case{"run", "--rejects"}, Case{"check", "--records"},
                        Case{"pending", "--run-dir"}, Case{"table", "build"}}) {
    Result r = Vorize({c.command, "--help"});
    EXPECT_EQ(r.status, 0) << c.command;
    EXPECT_THAT(r.out, HasSubstr(std::string("vorize ") + c.command))
        << c.command;
    EXPECT_THAT(r.out, HasSubstr(c.option)) << c.command;
  }
}

// Usage errors exit with 2, unlike the status 1 used for unreadable files.
TEST_F(HelpTest, UsageErrorsExitWithTwo) {
  Result none = Vorize({});
  EXPECT_EQ(none.status, 2);
  EXPECT_THAT(none.err, HasSubstr("usage: vorize <command>"));
  Result unknown = Vorize({"runn"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_THAT(unknown.err, HasSubstr("vorize: unknown command 'runn'"));
  Result nested = Vorize({"table", "frob"});
  EXPECT_EQ(nested.status, 2);
  EXPECT_THAT(nested.err, HasSubstr("vorize table: unknown command 'frob'; "
                                    "the commands are: build show"));
  // A surplus positional argument is also a usage error.
  Result extra = Vorize({"pending", "surplus"});
  EXPECT_EQ(extra.status, 2);
  EXPECT_THAT(extra.err, HasSubstr("vorize pending: "));
}

TEST_F(HelpTest, VersionNamesTheDriver) {
  Result r = Vorize({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("ZELTO 13"));
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
