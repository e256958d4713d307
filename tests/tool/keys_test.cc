// vorize keys: the key reference, and the copy of it in the repository.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::HasSubstr;

class KeysTest : public ToolTest {};

TEST_F(KeysTest, TheRepositoryReferenceIsWhatTheCommandPrints) {
  Result r = Vorize({"keys"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadFile(VORIZE_KEY_REFERENCE))
      << "docs/keys.txt is out of date: regenerate it with "
         "'vorize keys > docs/keys.txt'";
}

TEST_F(KeysTest, EveryKeyTheDriverReadsHasAFullEntry) {
  Result r = Vorize({"keys"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Entries of section pbx: a name line followed by its kind. The key
  // table itself is the list; here only its entries are checked.
  const std::vector<std::string> lines = Lines(r.out);
  std::set<std::string> keys;
  for (size_t i = 0; i + 4 < lines.size(); ++i) {
    if (lines[i + 1].rfind("  kind:    ", 0) != 0) continue;
    const std::string& key = lines[i];
    EXPECT_TRUE(keys.insert(key).second) << key << " twice";
    EXPECT_EQ(lines[i + 2].rfind("  unit:    ", 0), 0u) << key;
    EXPECT_EQ(lines[i + 3].rfind("  default: ", 0), 0u) << key;
    EXPECT_EQ(lines[i + 4].rfind("  example: " + key + "=", 0), 0u) << key;
    EXPECT_LT(i + 5, lines.size()) << key << " has no meaning";
  }
  EXPECT_EQ(keys.size(), 61u);
  // The flags named in a call's flags column, by the rules that set them.
  for (const char* flag : {"bit9", "bit11", "bit12", "bit13"})
    EXPECT_THAT(r.out, HasSubstr(std::string("\n") + flag + "\n  ")) << flag;
  EXPECT_THAT(r.out, HasSubstr("\"912\" is\n  trunk 12"));
}

TEST_F(KeysTest, OneKeyByNameInAnyLetterCase) {
  Result r = Vorize({"keys", "trunk_pos"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::StartsWith("TRUNK_POS\n  kind:    position\n"));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("TG_POS\n")));
  Result unknown = Vorize({"keys", "TRUNK_PSO"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_THAT(unknown.err,
              HasSubstr("vorize keys: 'TRUNK_PSO' is no key of section pbx"));
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
