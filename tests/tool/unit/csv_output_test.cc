// The CSV writer of `vorize run` formats rows straight from the record bytes;
// its text must be exactly that of the decoded row's column texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "parse/call_record.h"
#include "util/coding.h"
#include "vorize/call_row.h"
#include "vorize/csv.h"
#include "vorize/output.h"

namespace vorize {
namespace tool {
namespace {

// A record of random bytes with texts that need quoting now and then,
// length bytes above their field, odd costs and unnamed flag bits.
std::vector<uint8_t> RandomRecord(std::mt19937* rng) {
  // The record starts as random bytes, so every field not overwritten below, including the cost
  // and flags in some branches, stays arbitrary.
  std::vector<uint8_t> rec(record::kSize);
  for (uint8_t& b : rec) b = static_cast<uint8_t>((*rng)() & 0xff);
  const char kChars[] = "0123456789 ,\"\r\nAZaz|-";
  // text stores a length n from 0 to cap + 2 and fills at most cap bytes. With cap 8 and n 10, the
  // length byte says 10 while only 8 bytes are set. sizeof kChars - 1 leaves out the array's
  // closing NUL.
  auto text = [&](size_t offset, size_t cap) {
    size_t n = (*rng)() % (cap + 3);  // sometimes above the capacity
    rec[offset] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < cap && i < n; ++i) {
      rec[offset + 1 + i] =
          static_cast<uint8_t>(kChars[(*rng)() % (sizeof kChars - 1)]);
    }
  };
  text(record::kExtension, record::kExtensionCap);
  text(record::kPrevExtension, record::kPrevExtensionCap);
  text(record::kPartyNumber, record::kPartyNumberCap);
  text(record::kTrunkGroup, record::kTrunkGroupCap);
  text(record::kTrunk, record::kTrunkCap);
  text(record::kAccount, record::kAccountCap);
  const double kCosts[] = {0.0,
                           -0.0,
                           0.1,
                           12.35,
                           1e300,
                           5e-324,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::nan("")};
  // In one third of records the cost is one of the special values, in one third a two-decimal
  // amount from 0 to 999.99, and otherwise it stays random bits.
  switch ((*rng)() % 3) {
    case 0:
      EncodeDouble(rec.data() + record::kCost, kCosts[(*rng)() % 9]);
      break;
    case 1:
      EncodeDouble(rec.data() + record::kCost,
                   static_cast<double>((*rng)() % 100000) / 100.0);
      break;
    default:
      break;  // random bits
  }
  if ((*rng)() % 2) {
    EncodeFixed32(rec.data() + record::kFlags, (*rng)() & 0x3923);
  }
  if ((*rng)() % 2) {
    // When set, the start time is a valid minute of the day (0 to 1439) and second (0 to 59);
    // otherwise both keep random bytes.
    EncodeFixed16(rec.data() + record::kStartMinute,
                  static_cast<uint16_t>((*rng)() % 1440));
    rec[record::kStartSecond] = static_cast<uint8_t>((*rng)() % 60);
  }
  return rec;
}

std::vector<uint8_t> RandomDate(std::mt19937* rng) {
  // The texts include short ones, one with a blank, an empty one and "230229", which names no real
  // day.
  const char* kDates[] = {"250105", "991231", "240229", "230229",
                          "2501",   "25 105", "",       "000101"};
  std::string d = kDates[(*rng)() % 8];
  std::vector<uint8_t> date(8, '9');
  // The date is a length byte, then text, then '9' filler. One time in 16 the length is 7 whatever
  // the text, so it can take in filler: "2501" is read as "2501999".
  date[0] = static_cast<uint8_t>((*rng)() % 16 == 0 ? 7 : d.size());
  std::memcpy(date.data() + 1, d.data(), d.size());
  return date;
}

TEST(CsvOutput, RowsAreTheDecodedColumnTexts) {
  // The fixed seed makes every run produce the same records, so a failure can be reproduced.
  std::mt19937 rng(20250105);
  std::ostringstream fast;
  std::ostringstream plain;
  std::unique_ptr<CallWriter> writer = MakeCallWriter("csv", &fast);
  CsvWriter reference(&plain);
  writer->Begin();
  // The fast writer produces its header in Begin, while the reference writes CallColumnNames
  // itself; both outputs must start with the same header row.
  reference.WriteRecord(CallColumnNames());
  // Enough rows to pass the writer's block size several times.
  for (int i = 0; i < 5000; ++i) {
    std::vector<uint8_t> rec = RandomRecord(&rng);
    std::vector<uint8_t> date = RandomDate(&rng);
    writer->Write(rec.data(), date.data());
    // The reference path decodes the record with DecodeCall, turns it into texts with CallRowTexts
    // and quotes them with CsvWriter.
    reference.WriteRecord(CallRowTexts(DecodeCall(rec.data(), date.data())));
  }
  // Flush is needed before reading `fast`, since the writer holds output in blocks.
  writer->Flush();
  // The text must exceed 1 << 18 = 262144 bytes, the guarantee that block boundaries were crossed.
  ASSERT_GT(plain.str().size(), size_t{1} << 18);
  // Comparing with == avoids printing both outputs whole; the loop below shows a 160-byte window
  // instead.
  EXPECT_TRUE(fast.str() == plain.str());
  // The first difference, to read.
  const std::string a = fast.str(), b = plain.str();
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  if (at < a.size() || at < b.size()) {
    // The window starts up to 80 bytes before the difference; min keeps the start at 0 when the
    // difference lies within the first 80 bytes.
    ADD_FAILURE() << "first difference at byte " << at << ":\n"
                  << a.substr(at - std::min<size_t>(at, 80), 160) << "\n---\n"
                  << b.substr(at - std::min<size_t>(at, 80), 160);
  }
}

// JSON Lines carry the same values: texts as strings, numbers as numbers,
// and a cost that is no finite number as null (JSON has no inf or nan).
TEST(JsonOutput, LinesHoldTheColumnValuesAndNullForNonFiniteCosts) {
  const double kCosts[] = {12.35,
                           0.1,
                           1e300,
                           5e-324,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::nan("")};
  std::ostringstream out;
  std::unique_ptr<CallWriter> writer = MakeCallWriter("json", &out);
  std::vector<uint8_t> rec(record::kSize, 0);
  // Length 6 and text "250105" must appear as "2025-01-05" in the date column.
  const uint8_t date[7] = {6, '2', '5', '0', '1', '0', '5'};
  writer->Begin();
  for (double cost : kCosts) {
    EncodeDouble(rec.data() + record::kCost, cost);
    writer->Write(rec.data(), date);
  }
  writer->Flush();
  std::istringstream lines(out.str());
  std::string line;
  for (double cost : kCosts) {
    ASSERT_TRUE(std::getline(lines, line));
    // ordered_json keeps the keys in line order, so they can be compared with CallColumnNames in
    // sequence.
    const nlohmann::ordered_json row = nlohmann::ordered_json::parse(line);
    std::vector<std::string> keys;
    for (const auto& item : row.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, CallColumnNames());
    EXPECT_EQ(row["date"], "2025-01-05");
    if (std::isfinite(cost)) {
      // Finite costs, including 1e300 and the smallest subnormal 5e-324, must come back exactly,
      // not rounded.
      EXPECT_EQ(row["cost"].get<double>(), cost) << line;
    } else {
      EXPECT_TRUE(row["cost"].is_null()) << line;
    }
  }
  // Exactly one line is expected per written record.
  EXPECT_FALSE(std::getline(lines, line));
}

TEST(CsvOutput, ClockTextsOfLargeValues) {
  EXPECT_EQ(ClockText(0, 0), "00:00:00");
  EXPECT_EQ(ClockText(23 * 60 + 59, 59), "23:59:59");
  EXPECT_EQ(ClockText(100 * 60 + 5, 7), "100:05:07");
  // Hours are minutes / 60 with no wrap at 24, and seconds are printed as given: 65535 minutes are
  // 1092 hours and 15 minutes, and 255 stays 255.
  EXPECT_EQ(ClockText(65535, 255), "1092:15:255");
}

}  // namespace
}  // namespace tool
}  // namespace vorize
