/*
 * Tests LoadDriverConfig, which fills a DriverConfig from the [pbx] section of an ini file. Dump
 * flattens every field into "name=value" lines in one fixed order, so whole records compare as
 * vectors; DefaultDump is what a file without keys yields. ConfigFile rewrites one CRLF file per
 * load and reads it into a fresh record. The cases cover the order of key reads through a fake
 * platform, defaults on bad input, "column;line" parsing with its character and 8-bit limits,
 * length and divisor clamps, flags and texts, and the derived time mode.
 */
#include "config/driver_config.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/fake_platform.h"

namespace vorize {
namespace {

using platform::ProfileRead;
using testing::FakePlatform;
using testing::TempDir;
using testing::WriteFileBytes;

// Every field of a configuration, one line each, for whole-record checks.
std::vector<std::string> Dump(const DriverConfig& c) {
  // A FieldPos expands to its line, column and length entries; the fixed order lets two dumps be
  // compared index by index.
  std::vector<std::string> out;
  auto add = [&](const std::string& name, int value) {
    out.push_back(name + "=" + std::to_string(value));
  };
  auto pos = [&](const std::string& name, const FieldPos& f) {
    add(name + ".line", f.line);
    add(name + ".column", f.column);
    add(name + ".length", f.length);
  };
  add("clasic_format", c.clasic_format);
  add("i3_format", c.i3_format);
  pos("tg", c.tg);
  pos("trunk", c.trunk);
  pos("org", c.org);
  pos("ter", c.ter);
  pos("account", c.account);
  add("account_lzero", c.account_lzero);
  add("account_azero", c.account_azero);
  pos("cost", c.cost);
  add("cost_div", c.cost_div);
  pos("pulses", c.pulses);
  add("duration_line", c.duration_line);
  add("lenhh_column", c.lenhh_column);
  add("lenmm_column", c.lenmm_column);
  add("lenmm_length", c.lenmm_length);
  add("lenss_column", c.lenss_column);
  add("lenss_length", c.lenss_length);
  pos("prv", c.prv);
  pos("over_flow", c.over_flow);
  pos("out_status", c.out_status);
  pos("status", c.status);
  add("date_line", c.date_line);
  add("year_column", c.year_column);
  add("month_column", c.month_column);
  add("day_column", c.day_column);
  add("start_line", c.start_line);
  add("timehh_column", c.timehh_column);
  add("timemm_column", c.timemm_column);
  add("timess_column", c.timess_column);
  add("ampm_column", c.ampm_column);
  add("date_end", c.date_end);
  add("end_line", c.end_line);
  add("endhh_column", c.endhh_column);
  add("endmm_column", c.endmm_column);
  add("endss_column", c.endss_column);
  pos("isdn", c.isdn);
  pos("trace", c.trace);
  add("in_calls", c.in_calls);
  pos("in_chk", c.in_chk);
  out.push_back("in_chk_str=" + std::string(c.in_chk_str.view()));
  pos("orig_ext", c.orig_ext);
  for (size_t i = 0; i < c.service_codes.size(); ++i) {
    out.push_back("code" + std::to_string(i) + "=" +
                  std::string(c.service_codes[i].view()));
  }
  add("time_mode", c.time_mode);
  return out;
}

// The key table's defaults, as a file without the keys gives them.
std::vector<std::string> DefaultDump() {
  // ACCOUNT_LZERO (Y) and COST_DIV (1) are set by hand; every other field keeps what the
  // DriverConfig constructor gives.
  DriverConfig c;
  c.account_lzero = true;
  c.cost_div = 1;
  return Dump(c);
}

// Writes "[pbx]" and `body` (CRLF lines) to a file and loads it.
class ConfigFile {
 public:
  // The "\r\n" after the header keeps the whole file in CRLF lines like the bodies.
  DriverConfig Load(const std::string& body) {
    WriteFileBytes(path(), "[pbx]\r\n" + body);
    DriverConfig config;
    LoadDriverConfig(platform::Current(), path(), &config);
    return config;
  }
  std::string path() const { return dir_.File("pbx.ini"); }

 private:
  // The directory lives as long as the object, so path() stays the same file across loads.
  TempDir dir_;
};

// A value for every key that differs from its default, with a time mode.
const char kEveryKey[] =
    "CLASIC_FORMAT=Y\r\nI3_FORMAT=y\r\nTG_POS=1;2\r\nTG_LEN=3\r\n"
    "TRUNK_POS=4;3\r\nTRUNK_LEN=5\r\nORG_POS=6;4\r\nORG_LEN=7\r\n"
    "TER_POS=8;5\r\nTER_LEN=9\r\nACCOUNT_POS=10;6\r\nACCOUNT_LEN=11\r\n"
    "ACCOUNT_LZERO=N\r\nACCOUNT_AZERO=Y\r\nCOST_POS=12;2\r\nCOST_LEN=13\r\n"
    "COST_DIV=100\r\nPULSES_POS=14;3\r\nPULSES_LEN=15\r\nLENHH_POS=16;4\r\n"
    "LENMM_POS=17\r\nLENMM_LEN=3\r\nLENSS_POS=18\r\nLENSS_LEN=4\r\n"
    "PRV_POS=19;5\r\nOVER_FLOW_POS=20;6\r\nOUT_STATUS_POS=21;2\r\n"
    "STATUS_POS=22;3\r\nYEAR_POS=23\r\nMONTH_POS=24;4\r\nDAY_POS=25\r\n"
    "DATE_END=Y\r\nTIMEHH_POS=26;5\r\nTIMEMM_POS=27\r\nTIMESS_POS=28\r\n"
    "AMPM_POS=29\r\nENDHH_POS=30;6\r\nENDMM_POS=31\r\nENDSS_POS=32\r\n"
    "ISDN_TYPE_POS=33;2\r\nISDN_TYPE_LEN=34\r\nTRACE_POS=35;3\r\n"
    "TRACE_LEN=36\r\nIN_CALLS=Y\r\nIN_CHK_POS=37;4\r\nIN_CHK_STR=IN\r\n"
    "ORIG_EXT_POS=38;5\r\nORIG_EXT_LEN=39\r\nIS_NULL_CODE=c0\r\n"
    "IS_FACILITIES_CODE=c1\r\nIS_TELEPHONY_CODE=c2\r\nIS_FAX_CODE=c3\r\n"
    "IS_VIDEOTEX_CODE=c4\r\nIS_DATA_CODE=c5\r\nIS_X21_CODE=c6\r\n"
    "IS_TELEMATIC_CODE=c7\r\nIS_BTX_CODE=c8\r\nIS_BILDVEBERT_CODE=c9\r\n"
    "IS_TELEFAX_CODE=c10\r\nIS_TELEX_CODE=c11\r\nIS_ENDE_CODE=c12\r\n";

// The fake answers every key with its default, so only the order of reads and the file and section
// passed on are tested.
TEST(LoadDriverConfig, ReadsThe61KeysInOrderEachThroughItsOwnReader) {
  FakePlatform fake;
  std::vector<std::string> keys;
  fake.profile_reader = [&](const std::string& file, const std::string& section,
                            const std::string& key, const std::string& def) {
    EXPECT_EQ("dir/pbx.ini", file);
    EXPECT_EQ("pbx", section);
    keys.push_back(key);
    return ProfileRead{def, 2};
  };
  DriverConfig config;
  LoadDriverConfig(fake, "dir/pbx.ini", &config);
  ASSERT_EQ(61u, DriverConfigKeys().size());
  EXPECT_EQ(DriverConfigKeys(), keys);
  EXPECT_EQ(61, fake.profile_flushes);  // one reader object per key
  // The fake logs any sleep the loader asks for; none is expected here.
  EXPECT_TRUE(fake.sleeps.empty());
}

// Every field of the full load must differ from its default, which proves the fixture reaches each
// one. Loading a missing file over it must then give exactly the defaults.
TEST(LoadDriverConfig, SetsEveryFieldAndASecondLoadReplacesThemAll) {
  ConfigFile file;
  DriverConfig config = file.Load(kEveryKey);
  // Lengths that no key sets: only a fresh record resets them.
  for (FieldPos* field : {&config.prv, &config.over_flow, &config.out_status,
                          &config.status, &config.in_chk}) {
    // 99 is no default, so the reload must overwrite these lengths too.
    field->length = 99;
  }
  std::vector<std::string> every = Dump(config);
  std::vector<std::string> defaults = DefaultDump();
  ASSERT_EQ(defaults.size(), every.size());
  for (size_t i = 0; i < every.size(); ++i) {
    EXPECT_NE(defaults[i], every[i]) << "the fixture leaves a field unset";
  }
  EXPECT_EQ(kTimeModeStart, config.time_mode);
  // Index 12 is the thirteenth code key, IS_ENDE_CODE.
  EXPECT_EQ("c12", config.service_codes[12].view());

  TempDir other;
  LoadDriverConfig(platform::Current(), other.File("missing.ini"), &config);
  EXPECT_EQ(defaults, Dump(config));
}

// In each case no key may be taken. Keys outside [pbx] or before it, keys under a later [PBX]
// header, commented keys, unparsable, empty, overlong or binary values all leave the defaults.
TEST(LoadDriverConfig, BadInputGivesTheDefaults) {
  TempDir dir;
  std::string valid_keys = kEveryKey;
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty file", ""},
      {"no section pbx", std::string("[other]\r\n") + kEveryKey},
      {"keys before any section", std::string(kEveryKey) + "[pbx]\r\n"},
      {"similar section names",
       std::string("[pbx2]\r\n") + kEveryKey + "[ PBX X ]\r\n" + kEveryKey},
      {"second section pbx",
       "[pbx]\r\nX=1\r\n[other]\r\n[PBX]\r\n" + valid_keys},
      {"keys commented out",
       "[pbx]\r\n;TG_POS=5\r\n; ACCOUNT_LZERO=N\r\n;COST_DIV=7\r\n"},
      {"values that are no numbers",
       "[pbx]\r\nTG_POS=abc\r\nTG_LEN=x\r\nCOST_DIV=one\r\nLENMM_LEN=2a\r\n"},
      {"empty values",
       "[pbx]\r\nTG_POS=\r\nTG_LEN=\r\nCOST_DIV=\r\n"
       "CLASIC_FORMAT=\r\nACCOUNT_LZERO=\r\nIN_CHK_STR=\r\n"},
      {"5,000-character values",
       "[pbx]\r\nTG_POS=" + std::string(5000, '5') + "\r\nTG_LEN=" +
           std::string(5000, '5') + "\r\nCOST_DIV=" + std::string(5000, '0') +
           "\r\nCLASIC_FORMAT=" + std::string(5000, 'Y') + "\r\n"},
      {"binary bytes",
       "[pbx]\r\nTG_POS=\x01\x02\xFF\r\n\x00\x00=\x80\r\n"
       "TG_LEN=\x1B\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File("pbx.ini"), c.content);
    DriverConfig config;
    LoadDriverConfig(platform::Current(), dir.File("pbx.ini"), &config);
    EXPECT_EQ(DefaultDump(), Dump(config));
  }

  // Neither a missing file or folder nor a directory is an error.
  ASSERT_EQ(0, ::mkdir(dir.File("folder.ini").c_str(), 0755));
  for (const std::string& path :
       {dir.File("missing.ini"), dir.File("missing/pbx.ini"),
        dir.File("folder.ini")}) {
    SCOPED_TRACE(path);
    DriverConfig config;
    LoadDriverConfig(platform::Current(), path, &config);
    EXPECT_EQ(DefaultDump(), Dump(config));
  }
}

// A 100,000-character line and every byte from 0 to 255 come before the keys; TG_POS is still
// found and IN_CHK_STR is cut to 10 characters.
TEST(LoadDriverConfig, LongLinesAndBinaryBytesDoNotHideTheSection) {
  ConfigFile file;
  std::string junk;
  for (int i = 0; i < 256; ++i) junk.push_back(static_cast<char>(i));
  DriverConfig config =
      file.Load(std::string(100000, 'z') + "\r\n" + junk + "\r\nTG_POS=12;3" +
                "\r\nIN_CHK_STR=" + std::string(100000, 'i'));
  EXPECT_EQ(12, config.tg.column);
  EXPECT_EQ(3, config.tg.line);
  EXPECT_EQ(std::string(10, 'i'), config.in_chk_str.view());
}

TEST(ReadPosition, ColumnAndLine) {
  struct Case {
    std::string value;  // "<absent>" leaves the key out
    int column;
    int line;
  } cases[] = {
      {"<absent>", 0, 1},
      {"12", 12, 1},
      {"12;3", 12, 3},
      {"12;6", 12, 6},
      {"12;7", 12, 1},
      {"12;0", 12, 1},
      {"0;3", 0, 1},
      {";3", 0, 1},
      {"12,3", 0, 1},
      {" 12 ; 3 ", 12, 3},
      {"\t12\t;\t3\t", 12, 3},
      {"300;2", 44, 2},
      {"256;2", 0, 1},    // the column's low 8 bits are 0: not configured
      {"12;258", 12, 2},  // the line's low 8 bits are 2
      {"-1;2", 255, 2},
      {"$0C;2", 12, 2},
      {"0x0C;2", 12, 2},
      {"12;3;4", 12, 1},
      {"12;x", 12, 1},
      {"12x;3", 0, 1},
      // Only the first 20 characters count, the line's included.
      {"12" + std::string(16, ' ') + ";3", 12, 3},  // "3" is character 20
      {"12" + std::string(17, ' ') + ";3", 12, 1},  // ";" is character 20
      {"12" + std::string(18, ' ') + ";3", 12, 1},  // ";" is character 21
      {std::string(16, '0') + "12;3", 12, 3},
      {std::string(18, '0') + "12;3", 12, 1},
      {"1;0000000003", 1, 3},   // 10 characters after the ";"
      {"1;00000000003", 1, 1},  // only the first 10 count
      {"\"12;3\"", 12, 3},      // the reader removes the quotes
  };
  ConfigFile file;
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.value + "'");
    // "<absent>" loads a section without TG_POS.
    DriverConfig config =
        file.Load(c.value == "<absent>" ? "" : "TG_POS=" + c.value + "\r\n");
    EXPECT_EQ(c.column, config.tg.column);
    EXPECT_EQ(c.line, config.tg.line);
  }
}

// Only MONTH_POS, TIMEHH_POS, LENHH_POS and ENDHH_POS set the line of their group (2, 3, 4, 5).
// The lines given with the other keys are ignored.
TEST(ReadPosition, ColumnOnlyKeysKeepTheLineOfTheirField) {
  ConfigFile file;
  DriverConfig c = file.Load(
      "YEAR_POS=5;4\r\nMONTH_POS=7;2\r\nDAY_POS=9;5\r\n"
      "TIMEHH_POS=1;3\r\nTIMEMM_POS=4;6\r\nTIMESS_POS=7;6\r\nAMPM_POS=9;6\r\n"
      "LENHH_POS=11;4\r\nLENMM_POS=14;2\r\nLENSS_POS=17;2\r\n"
      "ENDHH_POS=21;5\r\nENDMM_POS=24;1\r\nENDSS_POS=27;1\r\n");
  EXPECT_EQ(2, c.date_line);
  EXPECT_EQ(5, c.year_column);
  EXPECT_EQ(7, c.month_column);
  EXPECT_EQ(9, c.day_column);
  EXPECT_EQ(3, c.start_line);
  EXPECT_EQ(1, c.timehh_column);
  EXPECT_EQ(4, c.timemm_column);
  EXPECT_EQ(7, c.timess_column);
  EXPECT_EQ(9, c.ampm_column);
  EXPECT_EQ(4, c.duration_line);
  EXPECT_EQ(11, c.lenhh_column);
  EXPECT_EQ(14, c.lenmm_column);
  EXPECT_EQ(17, c.lenss_column);
  EXPECT_EQ(5, c.end_line);
  EXPECT_EQ(21, c.endhh_column);
  EXPECT_EQ(24, c.endmm_column);
  EXPECT_EQ(27, c.endss_column);
}

// TG_LEN accepts no ";", so "8;2" gives 0. ACCOUNT_LEN and COST_LEN read like positions, and
// ACCOUNT_LEN is capped at 12 (15, 268 and -1 all give 12). COST_DIV keeps its low 16 bits: 65536
// gives 0 and falls back to 1, and -1 gives 65535. LENMM_LEN and LENSS_LEN default to 2 only when
// their column is set; 256 keeps 0 and falls back to 2.
TEST(LoadDriverConfig, LengthsDivisorAndClamps) {
  struct Case {
    std::string body;
    const char* field;
    int expected;
  } cases[] = {
      {"TG_LEN=8;2", "tg.length", 0},
      {"TG_LEN=0x0A", "tg.length", 10},
      {"TG_LEN=300", "tg.length", 44},
      {"TG_LEN=-1", "tg.length", 255},
      {"ACCOUNT_LEN=8;2", "account.length", 8},
      {"ACCOUNT_LEN=12", "account.length", 12},
      {"ACCOUNT_LEN=15", "account.length", 12},
      {"ACCOUNT_LEN=268", "account.length", 12},  // low 8 bits: 12
      {"ACCOUNT_LEN=-1", "account.length", 12},
      {"ACCOUNT_LEN=x", "account.length", 0},
      {"COST_LEN=8;2", "cost.length", 8},
      {"", "cost_div", 1},
      {"COST_DIV=0", "cost_div", 1},
      {"COST_DIV=65536", "cost_div", 1},
      {"COST_DIV=65537", "cost_div", 1},
      {"COST_DIV=-1", "cost_div", 65535},
      {"COST_DIV=100", "cost_div", 100},
      {"COST_DIV=0x64", "cost_div", 100},
      {"COST_DIV=1;2", "cost_div", 1},
      {"LENMM_POS=20", "lenmm_length", 2},
      {"LENMM_POS=20\r\nLENMM_LEN=3", "lenmm_length", 3},
      {"LENMM_POS=20\r\nLENMM_LEN=256", "lenmm_length", 2},
      {"LENMM_LEN=3", "lenmm_length", 3},
      {"", "lenmm_length", 0},
      {"LENSS_POS=20", "lenss_length", 2},
      {"LENSS_POS=20\r\nLENSS_LEN=1", "lenss_length", 1},
      {"LENMM_POS=20", "lenss_length", 0},
  };
  ConfigFile file;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Each case names its field as text and is found by searching the dump for one exact line.
    std::vector<std::string> dump = Dump(file.Load(c.body + "\r\n"));
    std::string wanted =
        std::string(c.field) + "=" + std::to_string(c.expected);
    EXPECT_NE(std::find(dump.begin(), dump.end(), wanted), dump.end())
        << "expected " << wanted;
  }
}

// A flag takes effect only as one Y or N of either case, after trimming blanks and tabs and
// removing quotes; "No", "Yes" and empty keep the default.
TEST(LoadDriverConfig, FlagsAndTexts) {
  struct Case {
    std::string body;
    bool account_lzero;  // default Y
    bool clasic_format;  // default N
  } cases[] = {
      {"", true, false},
      {"ACCOUNT_LZERO=n\r\nCLASIC_FORMAT=y", false, true},
      {"ACCOUNT_LZERO=No\r\nCLASIC_FORMAT=Yes", true, false},
      {"ACCOUNT_LZERO=\r\nCLASIC_FORMAT=", true, false},
      {"ACCOUNT_LZERO= N \r\nCLASIC_FORMAT=\t Y", false, true},
      {"ACCOUNT_LZERO=\"N\"\r\nCLASIC_FORMAT='y'", false, true},
  };
  ConfigFile file;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    DriverConfig config = file.Load(c.body + "\r\n");
    EXPECT_EQ(c.account_lzero, config.account_lzero);
    EXPECT_EQ(c.clasic_format, config.clasic_format);
  }

  DriverConfig config = file.Load(
      "IN_CHK_STR=ABCDEFGHIJKLMNO\r\nIS_FAX_CODE= a b \r\n"
      "IS_DATA_CODE=\" 12 \"\r\nis_ende_code=end\r\n");
  // IN_CHK_STR keeps 10 characters. Codes are trimmed outside quotes but keep quoted blanks, key
  // names match in any case, and an unset code is empty.
  EXPECT_EQ("ABCDEFGHIJ", config.in_chk_str.view());
  EXPECT_EQ("a b", config.service_codes[3].view());
  EXPECT_EQ(" 12 ", config.service_codes[5].view());
  EXPECT_EQ("end", config.service_codes[12].view());
  EXPECT_EQ("", config.service_codes[0].view());
}

// Start mode needs TIMEHH_POS plus any duration column, and wins over an end column. End mode
// needs a duration plus an end column. A TIMEMM_POS or TIMESS_POS without TIMEHH_POS blocks both
// modes, and a column of 0 (also 256 after truncation) counts as unset.
TEST(LoadDriverConfig, TimeMode) {
  struct Case {
    std::string body;
    int32_t mode;
  } cases[] = {
      {"", kTimeModeNone},
      {"TIMEHH_POS=1\r\nLENMM_POS=20", kTimeModeStart},
      {"TIMEHH_POS=1\r\nLENHH_POS=20", kTimeModeStart},
      {"TIMEHH_POS=1\r\nLENSS_POS=20\r\nENDHH_POS=30", kTimeModeStart},
      {"LENHH_POS=20\r\nENDMM_POS=30", kTimeModeEnd},
      {"LENSS_POS=20\r\nENDSS_POS=30", kTimeModeEnd},
      {"TIMEHH_POS=1", kTimeModeNone},
      {"TIMEMM_POS=3\r\nLENHH_POS=20\r\nENDHH_POS=30", kTimeModeNone},
      {"TIMESS_POS=3\r\nLENHH_POS=20\r\nENDHH_POS=30", kTimeModeNone},
      {"LENHH_POS=20", kTimeModeNone},
      {"ENDHH_POS=30", kTimeModeNone},
      {"TIMEHH_POS=0;3\r\nLENHH_POS=20", kTimeModeNone},
      {"TIMEHH_POS=256\r\nLENHH_POS=20", kTimeModeNone},  // low 8 bits: 0
  };
  ConfigFile file;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(c.mode, file.Load(c.body + "\r\n").time_mode);
  }
}

// A record that already holds start or end mode is reloaded from a file that gives neither, and
// time_mode must fall back to none.
TEST(LoadDriverConfig, ReloadReplacesAnEarlierTimeMode) {
  ConfigFile first;
  ConfigFile second;
  for (const char* earlier :
       {"TIMEHH_POS=1\r\nLENHH_POS=5\r\n", "LENHH_POS=5\r\nENDHH_POS=9\r\n"}) {
    SCOPED_TRACE(earlier);
    DriverConfig config = first.Load(earlier);
    EXPECT_NE(kTimeModeNone, config.time_mode);
    // The second file is written and loaded straight into the same record, which Load's fresh
    // record would not test.
    WriteFileBytes(second.path(), "[pbx]\r\nTIMEHH_POS=1\r\n");
    LoadDriverConfig(platform::Current(), second.path(), &config);
    EXPECT_EQ(kTimeModeNone, config.time_mode);
  }
}

}  // namespace
}  // namespace vorize
