/*
 * Tests ConversionTable, the loaded image of TRUVCNVT.INT, and ConvertNumber, which rewrites a
 * call record's extension from it. TableImage builds images of 26-byte records: record 0 is a
 * header with a 16-bit count, and entry i lands in record i+1, with a length-prefixed key of up to
 * 16 characters and a value of up to 8. Find returns the number of a record whose key matches a
 * probe by its declared length, or 0, and is compared with FindByScan on fixed and random tables.
 * Load is checked for its default name, its retries on refused opens and truncated files.
 */
#include "store/conversion_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parse/call_record.h"
#include "parse/number_conversion.h"
#include "store_fixtures.h"
#include "testing/fake_platform.h"
#include "testing/table_scan.h"
#include "util/coding.h"
#include "util/io_error.h"
#include "util/text.h"

namespace vorize {
namespace testing {
namespace {

// A key as the table's authors write it: blank-padded to 16.
std::string Padded(std::string_view prefix) {
  // Longer prefixes are kept whole here; TableImage cuts keys to 16 characters.
  std::string key(prefix);
  if (key.size() < 16) key.append(16 - key.size(), ' ');
  return key;
}

struct TableEntry {
  std::string key;        // stored as given, length byte = size
  std::string value;      // likewise
  // A length byte differing from the stored text lets tests write keys such as 20 or 255 declared
  // characters where the record holds 16.
  int key_length = -1;    // overrides the key's length byte when >= 0
  int value_length = -1;  // overrides the value's length byte when >= 0
};

// The file image: header with `count`, then the entries, 26 bytes each.
std::string TableImage(int count, const std::vector<TableEntry>& entries) {
  // One zeroed record more than there are entries, for the header; entry i becomes record i+1, so
  // Find answers with entry positions counted from 1.
  Bytes image((entries.size() + 1) * table_record::kSize, 0);
  // The count is written apart from the entries so a header can claim more or fewer records than
  // follow.
  EncodeFixed16(&image[table_record::kCount], static_cast<uint16_t>(count));
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* rec = &image[(i + 1) * table_record::kSize];
    const TableEntry& e = entries[i];
    // PutRawText puts the length byte and the text at the field's start; an override then replaces
    // only that length byte.
    PutRawText(rec + table_record::kKey, e.key.substr(0, 16));
    if (e.key_length >= 0)
      rec[table_record::kKey] = static_cast<uint8_t>(e.key_length);
    PutRawText(rec + table_record::kValue, e.value.substr(0, 8));
    if (e.value_length >= 0) {
      rec[table_record::kValue] = static_cast<uint8_t>(e.value_length);
    }
  }
  return AsString(image.data(), image.size());
}

std::string TableImage(const std::vector<TableEntry>& entries) {
  return TableImage(static_cast<int>(entries.size()), entries);
}

class ConversionTableTest : public ::testing::Test {
 protected:
  void LoadTable(const std::string& image) {
    WriteFileBytes(path_, image);
    table_.Load(fake_, path_);
  }

  FakePlatform fake_;
  TempDir dir_;
  std::string path_ = dir_.File("TRUVCNVT.INT");
  ConversionTable table_;
};

// --- ConvertNumber
// -------------------------------------------------------------

struct ConvertCase {
  const char* name;
  std::vector<TableEntry> entries;
  std::string party;
  std::string want_extension;  // "" = record unchanged
  std::string want_prev;
};

TEST_F(ConversionTableTest, ConvertNumberCases) {
  const std::vector<TableEntry> t12_123 = {{Padded("12"), "200"},
                                           {Padded("123"), "300"}};
  // Each party is tried from its longest prefix down, padded to 16: for "1234" the prefix "1234"
  // is absent and "123" gives 300, while the old extension 101 moves to the previous extension. A
  // value equal to the current extension is passed over, so a shorter prefix may still convert.
  const ConvertCase cases[] = {
      {"longest prefix wins", t12_123, "1234", "300", "101"},
      {"shorter prefix", t12_123, "1299", "200", "101"},
      {"no prefix listed", t12_123, "1357", "", ""},
      {"unpadded key never matches", {{"12", "200"}}, "1234", "", ""},
      {"20 digits, first 16 a key",
       {{"1234567890123456", "777"}},
       "12345678901234567890",
       "777",
       "101"},
      {"value equal to Extension skipped, shorter converts",
       {{Padded("123"), "101"}, {Padded("12"), "200"}},
       "1234",
       "200",
       "101"},
      {"value equal to Extension only",
       {{Padded("123"), "101"}},
       "1234",
       "",
       ""},
      {"duplicate key: lower record wins",
       {{Padded("12"), "200"}, {Padded("12"), "300"}},
       "12",
       "200",
       "101"},
      {"empty party", t12_123, "", "", ""},
      {"blank party", t12_123, "   \t ", "", ""},
      {"leading blanks trimmed", t12_123, "  1234", "300", "101"},
      {"letter case significant", {{Padded("A1"), "200"}}, "a1", "", ""},
      {"only 24 characters of the party",
       {{Padded("1"), "200"}},
       std::string(24, '9') + "1",
       "",
       ""},
      {"value length byte 20 gives 8 characters",
       {{Padded("5"), "ABCDEFGH", -1, 20}},
       "5",
       "ABCDEFGH",
       "101"},
      {"key length byte 255 matches nothing",
       {{Padded("5"), "200", 255}},
       "5",
       "",
       ""},
      {"empty value converts to empty", {{Padded("5"), ""}}, "5", "", "101"},
  };
  for (const ConvertCase& c : cases) {
    LoadTable(TableImage(c.entries));
    // Starts from extension 101, previous 999 and the outgoing flag, so an unconverted record must
    // equal its copy byte for byte.
    Bytes rec(record::kSize, 0);
    PutRawText(&rec[record::kExtension], "101");
    PutRawText(&rec[record::kPrevExtension], "999");
    EncodeFixed32(&rec[record::kFlags], record::kFlagOutgoing);
    Bytes before = rec;

    ConvertNumber(table_, rec.data(), c.party);

    // want_prev decides whether a conversion is expected; an empty value still converts, giving
    // extension "" with previous 101.
    bool converted = !c.want_prev.empty();
    if (!converted) {
      EXPECT_EQ(before, rec) << c.name;
      continue;
    }
    EXPECT_EQ(c.want_extension, GetText(&rec[record::kExtension], 8)) << c.name;
    EXPECT_EQ(c.want_prev, GetText(&rec[record::kPrevExtension], 8)) << c.name;
    // The converted flag is added and the outgoing flag kept.
    EXPECT_EQ(record::kFlagOutgoing | record::kFlagConverted,
              DecodeFixed32(&rec[record::kFlags]))
        << c.name;
  }
}

TEST_F(ConversionTableTest, NoTableConvertsNothing) {
  Bytes rec(record::kSize, 0);
  PutRawText(&rec[record::kExtension], "101");
  Bytes before = rec;
  ConvertNumber(table_, rec.data(), "12");  // never loaded
  EXPECT_EQ(before, rec);

  LoadTable(TableImage({{Padded("12"), "200"}}));
  // Release makes the table unloaded again; lookups then find nothing and conversions change
  // nothing.
  table_.Release();
  EXPECT_FALSE(table_.loaded());
  EXPECT_EQ(0, table_.Find(Padded("12")));
  ConvertNumber(table_, rec.data(), "12");
  EXPECT_EQ(before, rec);
}

// --- Find and the header
// -------------------------------------------------------

TEST_F(ConversionTableTest, FindByDeclaredLength) {
  // Keys match only by their declared length: padded "12" needs the padding, the unpadded ten
  // digits match only unpadded, and the empty key is found by the empty probe.
  LoadTable(TableImage({{Padded("12"), "1"},
                        {"1234567890", "2"},      // unpadded
                        {Padded("99"), "3", 20},  // overlong length
                        {"", "4"}}));
  EXPECT_EQ(1, table_.Find(Padded("12")));
  EXPECT_EQ(0, table_.Find("12"));
  EXPECT_EQ(2, table_.Find("1234567890"));
  EXPECT_EQ(0, table_.Find(Padded("1234567890")));
  // Twenty declared characters, of which the record holds sixteen.
  EXPECT_EQ(0, table_.Find(Padded("99") + std::string(4, '\0')));
  EXPECT_EQ(0, table_.Find(Padded("99")));
  EXPECT_EQ(4, table_.Find(""));
  EXPECT_EQ(0, table_.Find(Padded("12") + "x"));
}

TEST_F(ConversionTableTest, HeaderCount) {
  std::vector<TableEntry> many;
  // Keys "1" to "501", so entry i sits in record i and a hit returns the number probed.
  for (int i = 1; i <= 501; ++i)
    many.push_back({Padded(std::to_string(i)), "x"});
  struct Case {
    const char* name;
    int count;
    size_t entries;
    int want_count;
    std::string probe;
    int want_find;
  } cases[] = {
      {"count 0", 0, 3, 0, Padded("1"), 0},
      {"count -1", -1, 3, 0, Padded("1"), 0},
      {"count -32768", -32768, 3, 0, Padded("1"), 0},
      {"count limits the scan", 2, 3, 2, Padded("3"), 0},
      {"count 600 clamped to 500", 600, 501, 500, Padded("500"), 500},
      {"no entry 501", 600, 501, 500, Padded("501"), 0},
      {"count 32767", 32767, 501, 500, Padded("77"), 77},
      {"file shorter than the count", 10, 3, 10, Padded("3"), 3},
  };
  // Negative counts act as 0 and counts over 500 become 500, making entry 501 unreachable; a count
  // larger than the file is kept and the records present are still found.
  for (const Case& c : cases) {
    LoadTable(TableImage(
        c.count,
        std::vector<TableEntry>(many.begin(),
                                many.begin() + static_cast<long>(c.entries))));
    EXPECT_EQ(c.want_count, table_.count()) << c.name;
    EXPECT_EQ(c.want_find, table_.Find(c.probe)) << c.name;
    EXPECT_EQ(c.want_find, FindByScan(table_, c.probe)) << c.name;
  }
}

// The index gives the scan's answer for every probe on random tables: short
// alphabets force duplicate keys; odd length bytes and counts are mixed in.
TEST_F(ConversionTableTest, IndexEqualsScan) {
  std::mt19937 rng(2024);
  // rng() % 3 picks '1', '2' or a blank, never the terminating NUL.
  const char alphabet[] = "12 ";
  // 16 appears four times so most keys are normal; 0 gives the empty key, while 17, 20 and 255
  // declare more characters than the record holds.
  const int lengths[] = {0, 1, 2, 3, 5, 15, 16, 16, 16, 16, 17, 20, 255};
  for (int round = 0; round < 200; ++round) {
    size_t n = rng() % 510;
    std::vector<TableEntry> entries;
    std::vector<std::string> probes = {""};
    for (size_t i = 0; i < n; ++i) {
      int length = lengths[rng() % (sizeof lengths / sizeof lengths[0])];
      std::string key;
      for (int k = 0; k < std::min(length, 16); ++k) key += alphabet[rng() % 3];
      entries.push_back({key, "v" + std::to_string(i), length});
      probes.push_back(key);
      // Trailing NULs, up to 5, reach toward the characters an overlong length byte declares.
      probes.push_back(key + std::string(static_cast<size_t>(rng() % 6), '\0'));
    }
    for (int i = 0; i < 200; ++i) {
      std::string probe;
      size_t length = rng() % 25;
      for (size_t k = 0; k < length; ++k) probe += alphabet[rng() % 3];
      probes.push_back(probe);
    }
    // Counts run from -20 to 539: negative headers, counts below n and counts clamped at 500.
    int count = static_cast<int>(rng() % 560) - 20;
    LoadTable(TableImage(count, entries));
    for (const std::string& probe : probes) {
      ASSERT_EQ(FindByScan(table_, probe), table_.Find(probe))
          << "round " << round << " probe '" << probe << "'";
    }
  }
}

// ConvertNumber hashes the probes of all prefixes in one pass; on random
// tables and numbers it converts exactly as probing each padded prefix by
// the scan does.
TEST_F(ConversionTableTest, ConvertNumberEqualsProbingByScan) {
  std::mt19937 rng(1212);
  const char alphabet[] = "12 ";
  const char* const values[] = {"101", "200", "300", ""};
  for (int round = 0; round < 100; ++round) {
    std::vector<TableEntry> entries;
    for (size_t i = rng() % 60; i > 0; --i) {
      std::string prefix;
      // Prefixes use only '1' and '2'; about one in eight stays unpadded and can match only when
      // it is 16 long.
      for (size_t k = rng() % 17; k > 0; --k) prefix += alphabet[rng() % 2];
      entries.push_back({rng() % 8 == 0 ? prefix : Padded(prefix),
                         values[rng() % 4]});
    }
    LoadTable(TableImage(entries));
    for (int i = 0; i < 50; ++i) {
      std::string party;
      for (size_t k = rng() % 27; k > 0; --k) party += alphabet[rng() % 3];
      Bytes rec(record::kSize, 0);
      PutRawText(&rec[record::kExtension], "101");
      Bytes want = rec;
      ConvertNumber(table_, rec.data(), party);

      // The reference conversion: the 24-character limit applies before trimming, so leading
      // blanks use it up; prefixes are tried longest first, skipping those not found or whose
      // value equals the extension 101, and the first other one converts.
      std::string prefix(Trim(std::string_view(party).substr(0, 24)));
      for (; !prefix.empty(); prefix.pop_back()) {
        int32_t found = FindByScan(table_, Padded(prefix));
        if (found == 0) continue;
        const uint8_t* value = table_.record(found) + table_record::kValue;
        if (GetText(value, 8) == "101") continue;
        PutRawText(&want[record::kPrevExtension], "101");
        PutRawText(&want[record::kExtension], GetText(value, 8));
        EncodeFixed32(&want[record::kFlags], record::kFlagConverted);
        break;
      }
      ASSERT_EQ(want, rec) << "round " << round << " party '" << party << "'";
    }
  }
}

// --- Load
// ----------------------------------------------------------------------

TEST_F(ConversionTableTest, LoadsBareNameByDefault) {
  std::string seen;
  fake_.open_hook = [&](const std::string& what, const std::string& path,
                        int* error) {
    seen = what + " " + path;
    *error = ENOENT;
    return platform::OpenStatus::kNotFound;
  };
  // Without a path Load opens the bare name with deny-write; a missing file still leaves the table
  // loaded, with count 0.
  table_.Load(fake_);
  EXPECT_EQ("deny-write TRUVCNVT.INT", seen);
  EXPECT_TRUE(table_.loaded());
  EXPECT_EQ(0, table_.count());
}

TEST_F(ConversionTableTest, OpenRetries) {
  using platform::OpenStatus;
  struct Case {
    const char* name;
    OpenStatus status;
    int failures;  // attempts refused before the file opens
    int want_opens;
    size_t want_sleeps;
    int want_count;
  } cases[] = {
      {"access denied twice", OpenStatus::kAccessDenied, 2, 3, 2, 1},
      {"sharing violation 49 times", OpenStatus::kSharingViolation, 49, 50, 49,
       1},
      {"lock violation always", OpenStatus::kLockViolation, 1000, 50, 50, 0},
      {"sharing violation always", OpenStatus::kSharingViolation, 1000, 50, 50,
       0},
      {"missing: no retry", OpenStatus::kNotFound, 1000, 1, 0, 0},
      {"other error: no retry", OpenStatus::kOtherError, 1000, 1, 0, 0},
  };
  WriteFileBytes(path_, TableImage({{Padded("1"), "2"}}));
  // Access denied, sharing and lock violations are retried up to 50 opens, with a sleep of 10
  // after each refusal including the last; not found and other errors give up after one open
  // without sleeping, and a table that never opens has count 0.
  for (const Case& c : cases) {
    int refused = 0;
    fake_.open_hook = [&](const std::string&, const std::string&, int* error) {
      if (refused == c.failures) return OpenStatus::kOk;
      ++refused;
      *error = 99;
      return c.status;
    };
    fake_.opens = 0;
    fake_.sleeps.clear();
    table_.Load(fake_, path_);
    EXPECT_EQ(c.want_opens, fake_.opens) << c.name;
    EXPECT_EQ(std::vector<uint32_t>(c.want_sleeps, 10), fake_.sleeps) << c.name;
    EXPECT_EQ(c.want_count, table_.count()) << c.name;
  }
}

TEST_F(ConversionTableTest, CloseFailureIsReported) {
  WriteFileBytes(path_, TableImage({{Padded("1"), "2"}}));
  // Fails the next close, after the table has been read.
  fake_.fail_close_at = fake_.closes + 1;
  try {
    table_.Load(fake_, path_);
    FAIL() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(5, e.code());
  }
  // The thrown error does not undo the load: the record read before the close stays findable.
  EXPECT_EQ(1, table_.Find(Padded("1")));
}

TEST_F(ConversionTableTest, EveryTruncationLoads) {
  std::string image = TableImage({{Padded("1"), "a"}, {Padded("2"), "b"}});
  for (size_t len = 0; len <= image.size(); ++len) {
    LoadTable(image.substr(0, len));
    EXPECT_EQ(len >= 1 ? 2 : 0, table_.count()) << len;  // the low byte is 2
    // Record 2 starts at byte 52 and its key field, a length byte and 16 characters, must lie
    // wholly in the file, so "2" is found from 69 bytes on.
    EXPECT_EQ(len >= 2 * 26 + 17 ? 2 : 0, table_.Find(Padded("2"))) << len;
  }
}

TEST_F(ConversionTableTest, RecordsBeyondTheBufferAreNotRead) {
  EXPECT_EQ(nullptr, table_.record(0));  // not loaded
  LoadTable(TableImage({{Padded("1"), "a"}}));
  EXPECT_NE(nullptr, table_.record(0));
  // Pointers reach record 500 though the file holds one entry; only 501 and -1 give null.
  EXPECT_NE(nullptr, table_.record(500));
  EXPECT_EQ(nullptr, table_.record(501));
  EXPECT_EQ(nullptr, table_.record(-1));
}

}  // namespace
}  // namespace testing
}  // namespace vorize
