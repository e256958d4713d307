// vorize keys: the key reference, and the copy of it in the repository.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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

TEST_F(KeysTest, EveryKeyTheDriverReadsHasAnEntry) {
  Result r = Vorize({"keys"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The keys of section pbx in the order the driver reads them.
  const char* const kKeys[] = {"CLASIC_FORMAT",
                               "I3_FORMAT",
                               "TG_POS",
                               "TG_LEN",
                               "TRUNK_POS",
                               "TRUNK_LEN",
                               "ORG_POS",
                               "ORG_LEN",
                               "TER_POS",
                               "TER_LEN",
                               "ACCOUNT_POS",
                               "ACCOUNT_LEN",
                               "ACCOUNT_LZERO",
                               "ACCOUNT_AZERO",
                               "COST_POS",
                               "COST_LEN",
                               "COST_DIV",
                               "PULSES_POS",
                               "PULSES_LEN",
                               "LENHH_POS",
                               "LENMM_POS",
                               "LENMM_LEN",
                               "LENSS_POS",
                               "LENSS_LEN",
                               "PRV_POS",
                               "OVER_FLOW_POS",
                               "OUT_STATUS_POS",
                               "STATUS_POS",
                               "YEAR_POS",
                               "MONTH_POS",
                               "DAY_POS",
                               "DATE_END",
                               "TIMEHH_POS",
                               "TIMEMM_POS",
                               "TIMESS_POS",
                               "AMPM_POS",
                               "ENDHH_POS",
                               "ENDMM_POS",
                               "ENDSS_POS",
                               "ISDN_TYPE_POS",
                               "ISDN_TYPE_LEN",
                               "TRACE_POS",
                               "TRACE_LEN",
                               "IN_CALLS",
                               "IN_CHK_POS",
                               "IN_CHK_STR",
                               "ORIG_EXT_POS",
                               "ORIG_EXT_LEN",
                               "IS_NULL_CODE",
                               "IS_FACILITIES_CODE",
                               "IS_TELEPHONY_CODE",
                               "IS_FAX_CODE",
                               "IS_VIDEOTEX_CODE",
                               "IS_DATA_CODE",
                               "IS_X21_CODE",
                               "IS_TELEMATIC_CODE",
                               "IS_BTX_CODE",
                               "IS_BILDVEBERT_CODE",
                               "IS_TELEFAX_CODE",
                               "IS_TELEX_CODE",
                               "IS_ENDE_CODE"};
  size_t at = 0;
  for (const char* key : kKeys) {
    const std::string entry = std::string("\n") + key + "\n  kind:    ";
    size_t found = r.out.find(entry, at);
    ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
    at = found + 1;
    // Each entry gives a unit, a default, an example and a meaning.
    const std::string block =
        r.out.substr(found, r.out.find("\n\n", found + 1) - found);
    EXPECT_THAT(block, HasSubstr("\n  unit:    ")) << key;
    EXPECT_THAT(block, HasSubstr("\n  default: ")) << key;
    EXPECT_THAT(block, HasSubstr("\n  example: " + std::string(key) + "="))
        << key;
  }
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
