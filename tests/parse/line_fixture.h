// A small printout layout and a host around ProcessRawRecord for the line
// parser and call merging tests: a configuration built in code, raw records
// built from named fields, a 20-slot record array and open, empty stores.
//
// The layout, two lines (columns 1-based):
//   line 1: 1 status, 2 out-status, 3 overflow marker, 4 private marker,
//           6-13 ORG, 15-34 TER, 36-43 date DD.MM.YY, 45-52 start HH:MM:SS,
//           54-61 duration HH:MM:SS, 63-64 AM/PM
//   line 2: 1-8 trunk group, 10-17 trunk, 19-23 pulses, 25-32 cost,
//           34-45 account, 47-50 ISDN service, 52-59 ORIG_EXT, 61 in-marker
#ifndef VORIZE_TESTS_PARSE_LINE_FIXTURE_H_
#define VORIZE_TESTS_PARSE_LINE_FIXTURE_H_

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/driver_config.h"
#include "gtest/gtest.h"
#include "parse/call_record.h"
#include "parse/line_parser.h"
#include "parse/raw_record.h"
#include "store/run_state.h"
#include "testing/fake_platform.h"
#include "util/coding.h"

namespace vorize {
namespace testing {

// The printed fields of one raw record, by name.
struct Fields {
  std::string status = " ";
  std::string out_status = " ";
  std::string overflow = " ";
  std::string prv = " ";
  std::string org = "201";
  std::string ter = "0301234567";
  std::string date = "14.03.26";
  std::string start = "10:00:00";
  std::string duration = "00:01:40";
  std::string ampm;
  std::string tg = "1";
  std::string trunk = "7";
  std::string pulses = "3";
  std::string cost = "1,50";
  std::string account;
  std::string isdn;
  std::string orig_ext;
  std::string in_marker;
};

// Writes `text` into `line` from 1-based `column`, widening it with blanks.
inline void PutAt(std::string* line, size_t column, const std::string& text) {
  if (line->size() < column - 1 + text.size()) {
    line->resize(column - 1 + text.size(), ' ');
  }
  line->replace(column - 1, text.size(), text);
}

inline std::vector<std::string> Lines(const Fields& f) {
  std::string l1, l2;
  PutAt(&l1, 1, f.status);
  PutAt(&l1, 2, f.out_status);
  PutAt(&l1, 3, f.overflow);
  PutAt(&l1, 4, f.prv);
  PutAt(&l1, 6, f.org);
  PutAt(&l1, 15, f.ter);
  PutAt(&l1, 36, f.date);
  PutAt(&l1, 45, f.start);
  PutAt(&l1, 54, f.duration);
  PutAt(&l1, 63, f.ampm);
  PutAt(&l2, 1, f.tg);
  PutAt(&l2, 10, f.trunk);
  PutAt(&l2, 19, f.pulses);
  PutAt(&l2, 25, f.cost);
  PutAt(&l2, 34, f.account);
  PutAt(&l2, 47, f.isdn);
  PutAt(&l2, 52, f.orig_ext);
  PutAt(&l2, 61, f.in_marker);
  return {l1, l2};
}

inline FieldPos Pos(uint8_t column, uint8_t line, uint8_t length = 0) {
  FieldPos p;
  p.column = column;
  p.line = line;
  p.length = length;
  return p;
}

// The layout above, in time mode 1, every record outgoing.
inline DriverConfig BaseConfig() {
  DriverConfig c;
  c.status = Pos(1, 1);
  c.out_status = Pos(2, 1);
  c.prv = Pos(4, 1);
  c.org = Pos(6, 1, 8);
  c.ter = Pos(15, 1, 20);
  c.date_line = 1;
  c.day_column = 36;
  c.month_column = 39;
  c.year_column = 42;
  c.start_line = 1;
  c.timehh_column = 45;
  c.timemm_column = 48;
  c.timess_column = 51;
  c.duration_line = 1;
  c.lenhh_column = 54;
  c.lenmm_column = 57;
  c.lenmm_length = 2;
  c.lenss_column = 60;
  c.lenss_length = 2;
  c.tg = Pos(1, 1, 8);  // read from the last line whatever its line says
  c.trunk = Pos(10, 2, 8);
  c.pulses = Pos(19, 2, 5);
  c.cost = Pos(25, 2, 8);
  c.cost_div = 1;
  c.account = Pos(34, 2, 12);
  c.account_lzero = false;
  c.isdn = Pos(47, 2, 4);
  c.time_mode = kTimeModeStart;
  return c;
}

class LineFixture : public ::testing::Test {
 protected:
  LineFixture() : config_(BaseConfig()) {
    run_.incoming.Load(platform_, dir_.path());
    run_.overflow.Load(platform_, dir_.path());
    std::memset(records_, 0, sizeof records_);
  }

  uint8_t* rec() { return records_; }
  const uint8_t* slot(int k) {
    return records_ + static_cast<size_t>(k) * record::kSlotSize;
  }

  // Runs one raw record the way a host does. The working record is zeroed
  // first (the tests' host rule) and then handed to `prepare`.
  int32_t Process(const std::vector<std::string>& lines,
                  const std::function<void(uint8_t*)>& prepare = nullptr) {
    std::memset(records_, 0, record::kSize);
    if (prepare) prepare(records_);
    return ProcessAsIs(lines);
  }
  int32_t Process(const Fields& fields,
                  const std::function<void(uint8_t*)>& prepare = nullptr) {
    return Process(Lines(fields), prepare);
  }
  // Runs a raw record on the working record as it stands.
  int32_t ProcessAsIs(const std::vector<std::string>& lines) {
    RawRecord raw;
    raw.set_count(static_cast<int32_t>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
      raw.SetLine(static_cast<int32_t>(i), i + 1 == lines.size(), lines[i]);
    }
    LineCall call{records_, date_, &count_, &reserved_, &error_};
    int32_t result = ProcessRawRecord(platform_, config_, raw, run_, call);
    EXPECT_EQ(result == record::kResultRejected, error_ != 0)
        << "the result is 1 exactly when an error code is recorded";
    return result;
  }

  // Fields of the working record.
  std::string Text(size_t offset, size_t cap) {
    return std::string(GetText(rec() + offset, cap));
  }
  std::string Ext() { return Text(record::kExtension, 8); }
  std::string Prev() { return Text(record::kPrevExtension, 8); }
  std::string TrunkGroup() { return Text(record::kTrunkGroup, 6); }
  std::string Trunk() { return Text(record::kTrunk, 6); }
  std::string Party() { return Text(record::kPartyNumber, 24); }
  std::string Account() { return Text(record::kAccount, 12); }
  std::string Date() { return std::string(GetText(date_, 6)); }
  int StartMinute() { return DecodeFixed16(rec() + record::kStartMinute); }
  int StartSecond() { return rec()[record::kStartSecond]; }
  int32_t Duration() { return DecodeSigned32(rec() + record::kDuration); }
  int WaitTime() { return DecodeFixed16(rec() + record::kWaitTime); }
  int32_t Pulses() { return DecodeSigned32(rec() + record::kPulses); }
  double Cost() { return DecodeDouble(rec() + record::kCost); }
  uint32_t Flags() { return DecodeFixed32(rec() + record::kFlags); }
  int Service() { return rec()[record::kService]; }

  FakePlatform platform_;  // today is 2026-03-15
  TempDir dir_;
  DriverConfig config_;
  RunState run_{record::kStoreKeyLayout};
  uint8_t records_[record::kSlotSize * record::kSlotCount];
  uint8_t date_[7] = {};
  int32_t count_ = 0;
  int32_t reserved_ = 0;
  int32_t error_ = -5;
};

// Setters for a working record prepared by a test.
inline void SetRecordText(uint8_t* rec, size_t offset, size_t cap,
                          const std::string& text) {
  SetText(rec + offset, cap, text);
}

}  // namespace testing
}  // namespace vorize

#endif  // VORIZE_TESTS_PARSE_LINE_FIXTURE_H_
