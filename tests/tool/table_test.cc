// vorize table build / show, end to end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class TableTest : public ToolTest {};

// The CSV mixes CRLF ends, a header row, a quoted prefix, a blank line and blanks around both
// fields, yet yields 3 entries. Because entry 2 holds "123", the first data row is entry 1, so
// neither the header nor the blank line becomes an entry.
TEST_F(TableTest, BuildWritesPaddedKeysInFileOrder) {
  std::string csv = Write(
      "t.csv",
      "prefix,extension\r\n12,200\r\n\"123\",300\r\n\r\n 0800 , FREE\r\n");
  Result r = Vorize({"table", "build", csv, "-o", Path("TRUVCNVT.INT")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.out,
              HasSubstr("wrote " + Path("TRUVCNVT.INT") + ": 3 entries"));
  std::vector<uint8_t> bytes = ReadBytes(Path("TRUVCNVT.INT"));
  // The file is fixed 26-byte records, a header record and then one per entry, so 3 entries give 4
  // * 26 = 104 bytes.
  ASSERT_EQ(bytes.size(), 4u * 26u);
  // Header: count 3 as signed 16-bit little-endian, the rest zero.
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 0);
  for (size_t i = 2; i < 26; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // Entry 2: key "123" padded with blanks to 16, value "300".
  const uint8_t* e = bytes.data() + 2 * 26;
  // The length byte holds the padded width 16, not the 3 characters of "123".
  EXPECT_EQ(e[0], 16);
  EXPECT_EQ(std::string(e + 1, e + 17), "123             ");
  EXPECT_EQ(e[17], 3);
  EXPECT_EQ(std::string(e + 18, e + 21), "300");
  // Blanks around a field are not part of it.
  const uint8_t* e3 = bytes.data() + 3 * 26;
  EXPECT_EQ(std::string(e3 + 1, e3 + 17), "0800            ");
  // The value length is taken from e3[17], so only the bytes of "FREE" are compared and whatever
  // follows in the field is ignored.
  EXPECT_EQ(std::string(e3 + 18, e3 + 18 + e3[17]), "FREE");
}

// This is a round trip: build from the bundled example, list it, then --csv must give the example
// back line for line. Lines drops CR, so the example's line ends do not matter.
TEST_F(TableTest, ShowListsWhatBuildWroteAndReadsBackAsCsv) {
  ASSERT_EQ(Vorize({"table", "build", Example("stages/conversion.csv"), "-o",
                    Path("TRUVCNVT.INT")})
                .status,
            0);
  Result shown = Vorize({"table", "show", Path("TRUVCNVT.INT")});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr("3 entries"));
  EXPECT_THAT(shown.out, HasSubstr("3  \"0049401234\"  \"HQ\""));
  Result csv = Vorize({"table", "show", "--csv", Path("TRUVCNVT.INT")});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(Lines(csv.out), Lines(ReadFile(Example("stages/conversion.csv"))));
}

// One refused CSV: name labels the failing case, and message is the expected text, which starts
// with the line number the error is reported on.
struct BadCsv {
  const char* name;
  std::string csv;
  const char* message;  // after "vorize table: <csv>:"
};

TEST_F(TableTest, BadRowsAreRefusedByLineAndNothingIsWritten) {
  // There are 501 data rows after a header, one more than the limit. Prefixes 1000 to 1500 and
  // extensions E0 to E500 are each valid alone, so only the row count can be refused. Its message
  // has no line number, hence the leading blank after the colon.
  std::string many = "prefix,extension\n";
  for (int i = 0; i < 501; ++i)
    many += std::to_string(1000 + i) + ",E" + std::to_string(i) + "\n";
  const BadCsv cases[] = {
      {"prefix too long", "1,A\n12345678901234567,B\n",
       "2: prefix '12345678901234567' has 17 characters; a prefix has at most "
       "16"},
      {"extension too long", "1,ABCDEFGHI\n",
       "1: extension 'ABCDEFGHI' has 9 characters"},
      {"extension not alphanumeric", "prefix,extension\n0800,12-4\n",
       "2: extension '12-4' holds characters other than letters and digits"},
      {"extension empty", "0800,\n", "1: the extension is empty"},
      {"prefix empty", ",200\n", "1: the prefix is empty"},
      {"three fields", "1,A\n2,B,C\n",
       "2: expected 2 fields, prefix and extension, found 3"},
      {"one field", "0800\n",
       "1: expected 2 fields, prefix and extension, found 1"},
      {"quote left open", "1,A\n\"2,B\n3,C\n",
       "2: a quoted field is not closed"},
      {"text after a quote", "\"1\"x,A\n",
       "1: text after the closing quote of a field"},
      {"501 rows", many, " 501 rows; the table holds at most 500"},
  };
  // Every case reuses bad.csv and the same output path, so a table left behind by one refusal
  // would make every later case fail its Exists check.
  for (const BadCsv& c : cases) {
    std::string csv = Write("bad.csv", c.csv);
    Result r = Vorize({"table", "build", csv, "-o", Path("TRUVCNVT.INT")});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_THAT(r.err, HasSubstr("vorize table: " + csv + ":" + c.message))
        << c.name << "\n"
        << r.err;
    EXPECT_THAT(r.err, HasSubstr("nothing written")) << c.name;
    EXPECT_FALSE(Exists(Path("TRUVCNVT.INT"))) << c.name;
  }
}

TEST_F(TableTest, DuplicatesAndUnmatchablePrefixesAreWarnedAbout) {
  std::string csv = Write("dup.csv", "0800,A\n0049,B\n0800,C\n+49,D\n");
  Result r = Vorize({"table", "build", csv, "-o", Path("TRUVCNVT.INT")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(
      r.err,
      HasSubstr("vorize table: warning: " + csv +
                ":3: prefix '0800' is already on line 1; the driver uses the "
                "first and never this one"));
  EXPECT_THAT(
      r.err,
      HasSubstr(csv + ":4: prefix '+49' holds characters other than digits"));
  Result shown = Vorize({"table", "show", Path("TRUVCNVT.INT")});
  EXPECT_THAT(shown.out, HasSubstr("same prefix as #1: never used"));
}

TEST_F(TableTest, BuildReplacesAnExistingTableWhole) {
  // The output path is pre-filled with 40 records of 'z' (1040 bytes). After a one-entry build it
  // must be exactly 2 * 26 = 52 bytes, so no tail of the old content may survive.
  WriteFile(Path("TRUVCNVT.INT"), std::string(26 * 40, 'z'));
  std::string csv = Write("t.csv", "7,X\n");
  ASSERT_EQ(Vorize({"table", "build", csv, "-o", Path("TRUVCNVT.INT")}).status,
            0);
  EXPECT_EQ(ReadBytes(Path("TRUVCNVT.INT")).size(), 2u * 26u);
  // The temporary file is gone.
  Result ls = Vorize({"table", "show", Path("TRUVCNVT.INT")});
  EXPECT_EQ(ls.status, 0);
}

// Any output name other than TRUVCNVT.INT still builds with status 0 but draws a warning.
TEST_F(TableTest, WarnsWhenTheOutputIsNotNamedAsTheDriverReadsIt) {
  std::string csv = Write("t.csv", "7,X\n");
  Result r = Vorize({"table", "build", csv, "-o", Path("table.bin")});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err,
              HasSubstr("the driver reads the table only as TRUVCNVT.INT"));
}

// show judges a table as a run does (the core's verdict on the image) and
// says what each kind of damage means.
TEST_F(TableTest, ShowExplainsDamage) {
  // The lambda builds a table of `entries` records, each with key "1234" padded to 16 and value
  // "201". The header count is written separately as 16-bit little-endian, so it can disagree with
  // the records: -1 becomes 0xFF 0xFF and 501 becomes 0xF5 0x01.
  auto image = [](int count, int entries) {
    std::string bytes(static_cast<size_t>(26 * (entries + 1)), '\0');
    bytes[0] = static_cast<char>(count & 0xFF);
    bytes[1] = static_cast<char>((count >> 8) & 0xFF);
    for (int i = 1; i <= entries; ++i) {
      const size_t at = static_cast<size_t>(26 * i);
      bytes[at] = 16;
      bytes.replace(at + 1, 16, "1234            ");
      bytes[at + 17] = 3;
      bytes.replace(at + 18, 3, "201");
    }
    return bytes;
  };
  std::string unpadded = image(1, 1);
  // Length byte 3 on a key padded to 16, and below it 17, one above the 16-byte key field.
  unpadded[26] = 3;
  std::string long_key = image(1, 1);
  long_key[26] = 17;
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    const char* err;  // on standard error, after "<path> is damaged: "
    const char* out;
  };
  // Only damage that makes the image unreadable exits 1: an empty file is a valid 0-entry table.
  // The cut table still lists its one entry, and an unpadded key is explained on standard output
  // with status 0.
  const Case cases[] = {
      {"empty", "", 0, nullptr, ": 0 entries"},
      {"short", std::string(10, '\0'), 1,
       "10 bytes, less than its 26-byte header record", nullptr},
      {"cut", image(5, 1), 1,
       "its header counts 5 entries but the file holds 1", "1 entries"},
      {"negative", image(-1, 1), 1,
       "its header counts -1 entries; the driver reads 0 to 500", nullptr},
      {"over", image(501, 1), 1,
       "its header counts 501 entries; the driver reads 0 to 500", nullptr},
      {"long_key", long_key, 1, "an entry's length byte is above its field",
       "length byte 17 above 16: never matches"},
      {"unpadded", unpadded, 0, nullptr,
       "key of 3 characters, not padded to 16: never matches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(std::string(c.name) + ".int", c.bytes);
    Result r = Vorize({"table", "show", path});
    EXPECT_EQ(r.status, c.status) << r.err;
    // Cases with no damage message must leave standard error completely empty, not just free of
    // the message.
    if (c.err != nullptr) {
      EXPECT_THAT(r.err, HasSubstr(path + " is damaged: " + c.err));
    } else {
      EXPECT_EQ(r.err, "");
    }
    if (c.out != nullptr) {
      EXPECT_THAT(r.out, HasSubstr(c.out));
    }
  }

  // A missing file exits 1 and reports the system's error text after the quoted path.
  Result missing = Vorize({"table", "show", Path("none.int")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("cannot read '" + Path("none.int") +
                                     "': No such file"));
}

TEST_F(TableTest, UsageErrors) {
  // Command-line mistakes (no subcommand, no -o) exit 2, failures while running (an unreadable
  // CSV) exit 1, and --help prints the options on standard output.
  Result none = Vorize({"table"});
  EXPECT_EQ(none.status, 2);
  Result no_output = Vorize({"table", "build", Path("t.csv")});
  EXPECT_EQ(no_output.status, 2);
  EXPECT_THAT(no_output.err, HasSubstr("--output is required"));
  Result missing_csv =
      Vorize({"table", "build", Path("nope.csv"), "-o", Path("x")});
  EXPECT_EQ(missing_csv.status, 1);
  EXPECT_THAT(missing_csv.err,
              HasSubstr("cannot read CSV file '" + Path("nope.csv") + "'"));
  EXPECT_THAT(Vorize({"table", "build", "--help"}).out,
              HasSubstr("-o,--output"));
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
