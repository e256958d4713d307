// Joining a raw record with held stages and segments, settling the
// extension, the final check and the delivery.
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "line_fixture.h"
#include "parse/call_record.h"
#include "store/conversion_table.h"
#include "store/pending_store.h"
#include "util/coding.h"

namespace vorize {
namespace testing {
namespace {

// Short names for the flag bits, so that the expected flag words in the case tables below stay
// within a line.
constexpr uint32_t kIn = record::kFlagIncoming;
constexpr uint32_t kOut = record::kFlagOutgoing;
constexpr uint32_t kBit9 = record::kFlagBit9;
constexpr uint32_t kBit11 = record::kFlagBit11;
constexpr uint32_t kBit12 = record::kFlagBit12;
constexpr uint32_t kBit13 = record::kFlagBit13;

// --- incoming stages
// -----------------------------------------------------------

// Every record incoming; the extension is the TER text, the party the ORG.
class IncomingTest : public LineFixture {
 protected:
  // Set in the constructor, before any Process call, so every test of this class parses its
  // records as incoming stages.
  IncomingTest() { config_.in_calls = true; }

  // The default duration "00:00:50" is the 50 seconds that most rows of StatusTable expect. The
  // ORG is fixed, so a delivered record must carry "0401555" as its party.
  static Fields Stage(const char* status, const char* duration = "00:00:50",
                      const char* ter = "201") {
    Fields f;
    f.status = status;
    f.duration = duration;
    f.ter = ter;
    f.org = "0401555";  // the external number
    return f;
  }

  // A held stage of trunk group 1, trunk 7, started at 10:00:00 + offset:
  // Extension 300, PrevExtension 299, Duration 30, WaitTime 7, Flags
  // incoming + bit 13, party 555.
  void PutStoredStage(char status, int start_offset = 0) {
    uint8_t entry[sv_entry::kSize] = {};
    SetText(entry + sv_entry::kStatus, 1, std::string(1, status));
    SetText(entry + sv_entry::kParty, 24, "555");
    uint8_t* r = entry + sv_entry::kRecord;
    SetText(r + record::kExtension, 8, "300");
    SetText(r + record::kPrevExtension, 8, "299");
    SetText(r + record::kTrunkGroup, 6, "1");
    SetText(r + record::kTrunk, 6, "7");
    // 36000 seconds is 10:00:00, stored as minute 600, second 0. An offset of 9 gives minute 600,
    // second 9; an offset of -10 gives 35990, so minute 599, second 50.
    int start = 36000 + start_offset;
    EncodeFixed16(r + record::kStartMinute, static_cast<uint16_t>(start / 60));
    r[record::kStartSecond] = static_cast<uint8_t>(start % 60);
    EncodeSigned32(r + record::kDuration, 30);
    EncodeFixed16(r + record::kWaitTime, 7);
    EncodeFixed32(r + record::kFlags, kIn | kBit13);
    run_.incoming.Put(entry);
  }

  // Entries are read from index 1, the first entry in these tests.
  std::string StoredStatus(int i = 1) {
    return std::string(GetText(run_.incoming.entry(i) + sv_entry::kStatus, 1));
  }
  const uint8_t* StoredRecord(int i = 1) {
    return run_.incoming.entry(i) + sv_entry::kRecord;
  }
};

// Each row holds at most one stored stage, feeds one incoming record with the given status and
// TER, then checks the working record and whatever stays in PROC.SV. `held` means nothing is
// delivered, so the record must be accepted with a count of 0.
TEST_F(IncomingTest, StatusTable) {
  struct Case {
    const char* name;
    char stored;  // status of the held stage; 0 = nothing held
    int stored_offset;
    const char* status;
    const char* ter;
    bool held;
    const char* ext;
    const char* prev;
    int32_t duration;
    int wait;
    uint32_t flags;
    const char* left;  // status of the entry left in PROC.SV, "" = none
  };
  const Case cases[] = {
      {"1 is held", 0, 0, "1", "201", true, "201", "", 50, 0, kIn, "1"},
      {"2 after 1", '1', 0, "2", "201", true, "300", "", 50, 50, kIn, "2"},
      {"2 after 2 delivers the earlier stage", '2', 0, "2", "201", false, "300",
       "299", 20, 7, kIn | kBit13, "2"},
      {"2 after 3", '3', 0, "2", "201", true, "201", "300", 50, 20,
       kIn | kBit12, "2"},
      {"2 after 5", '5', 0, "2", "201", false, "201", "", 50, 0, kIn, ""},
      {"3 keeps its extension", '1', 0, "3", "201", false, "201", "300", 0, 20,
       kIn | kBit12, "3"},
      {"3 adopts into an empty extension", '1', 0, "3", "  ", false, "300",
       "300", 0, 20, kIn | kBit12, "3"},
      {"4", '1', 0, "4", "201", false, "300", "", 0, 20, kIn | kBit9, ""},
      {"7", '2', 0, "7", "201", false, "300", "", 0, 20, kIn | kBit9, ""},
      {"5", '2', 0, "5", "201", true, "300", "", 50, 20, kIn | kBit13, "5"},
      {"6 after 2", '2', 0, "6", "201", false, "300", "299", 20, 7,
       kIn | kBit13, ""},
      {"6 after 5", '5', 0, "6", "201", false, "300", "", 0, 7, kIn | kBit13,
       ""},
      {"6 after 1", '1', 0, "6", "201", false, "300", "", 50, 0, kIn, ""},
      {"within 9 seconds", '1', 9, "4", "201", false, "300", "", 0, 20,
       kIn | kBit9, ""},
      {"10 seconds later: removed, not matched", '1', 10, "2", "201", false,
       "201", "", 50, 0, kIn, ""},
      {"10 seconds earlier", '2', -10, "6", "201", false, "201", "", 50, 0, kIn,
       ""},
      {"2 with nothing held", 0, 0, "2", "201", false, "201", "", 50, 0, kIn,
       ""},
      {"8 is no stage", '1', 0, "8", "201", false, "201", "", 50, 0, kIn, "1"},
      {"0 is no stage", '1', 0, "0", "201", false, "201", "", 50, 0, kIn, "1"},
      {"blank is no stage", '1', 0, " ", "201", false, "201", "", 50, 0, kIn,
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reloading from a directory with no store file starts each row with an empty store, so no
    // stage held by one row leaks into the next.
    run_.incoming.Load(platform_, dir_.path());  // empty
    if (c.stored != 0) PutStoredStage(c.stored, c.stored_offset);
    // Reset per row, so count_ shows only this record's delivery: 0 when the stage is held, 1 when
    // it is delivered.
    count_ = 0;
    EXPECT_EQ(record::kResultAccepted,
              Process(Stage(c.status, "00:00:50", c.ter)));
    EXPECT_EQ(0, error_);
    EXPECT_EQ(c.held ? 0 : 1, count_);
    EXPECT_EQ(c.ext, Ext());
    EXPECT_EQ(c.prev, Prev());
    EXPECT_EQ(c.duration, Duration());
    EXPECT_EQ(c.wait, WaitTime());
    EXPECT_EQ(c.flags, Flags());
    // The party is checked only for delivered records; a held stage keeps its own.
    if (!c.held) {
      EXPECT_EQ("0401555", Party());
    }
    // An empty `left` means the store must end empty. Otherwise exactly one entry must remain,
    // with that status.
    if (*c.left == 0) {
      EXPECT_EQ(0, run_.incoming.count());
    } else {
      ASSERT_EQ(1, run_.incoming.count());
      EXPECT_EQ(c.left, StoredStatus());
    }
  }
}

// A "2" after a held "3" replaces the held entry: the store still holds one entry, byte-equal to
// the working record, with the record's ORG as its party.
TEST_F(IncomingTest, HeldStageIsTheWorkingRecordWithItsParty) {
  PutStoredStage('3');
  Process(Stage("2"));
  ASSERT_EQ(1, run_.incoming.count());
  EXPECT_EQ(0, std::memcmp(rec(), StoredRecord(), record::kSize));
  EXPECT_EQ("0401555", std::string(GetText(
                           run_.incoming.entry(1) + sv_entry::kParty, 24)));
}

// Per the "2 after 2" row, the earlier stage is delivered. The entry left behind is the new stage:
// its Extension is the record's TER, its PrevExtension is the delivered stage's Extension 300, its
// wait is 0 and its duration is its own 50.
TEST_F(IncomingTest, TwoAfterTwoHoldsTheNewStage) {
  PutStoredStage('2');  // Duration 30
  Process(Stage("2"));  // Duration 50
  ASSERT_EQ(1, run_.incoming.count());
  const uint8_t* held = StoredRecord();
  EXPECT_EQ("2", StoredStatus());
  EXPECT_EQ("201", std::string(GetText(held + record::kExtension, 8)));
  EXPECT_EQ("300", std::string(GetText(held + record::kPrevExtension, 8)));
  EXPECT_EQ(0, DecodeFixed16(held + record::kWaitTime));
  EXPECT_EQ(50, DecodeSigned32(held + record::kDuration));
  EXPECT_EQ(kIn | kBit11, DecodeFixed32(held + record::kFlags));
}

// A "3" after a "1" delivers a record with Duration 0, while the stage held in its place keeps the
// record's 50 seconds and a wait of 20.
TEST_F(IncomingTest, ThreeIsHeldWithItsDurationAndDeliveredWithout) {
  PutStoredStage('1');
  Process(Stage("3"));
  EXPECT_EQ(0, Duration());
  ASSERT_EQ(1, run_.incoming.count());
  EXPECT_EQ(50, DecodeSigned32(StoredRecord() + record::kDuration));
  EXPECT_EQ(20, DecodeFixed16(StoredRecord() + record::kWaitTime));
}

// One call in three records on the same trunk. The first two are held, and only the closing "6"
// delivers.
TEST_F(IncomingTest, CallInThreeStages) {
  EXPECT_EQ(record::kResultAccepted, Process(Stage("1", "00:00:00", "201")));
  EXPECT_EQ(0, count_);
  EXPECT_EQ(1, run_.incoming.count());

  // The second stage's 12 seconds become the held WaitTime. The held first eight bytes still read
  // "201", the first stage's TER, not this stage's "202".
  EXPECT_EQ(record::kResultAccepted, Process(Stage("2", "00:00:12", "202")));
  EXPECT_EQ(0, count_);
  ASSERT_EQ(1, run_.incoming.count());
  EXPECT_EQ(12, DecodeFixed16(StoredRecord() + record::kWaitTime));
  EXPECT_EQ("201", std::string(GetText(StoredRecord(), 8)));

  // The delivered Duration 88 matches the 100 seconds of 00:01:40 less the 12 seconds of waiting
  // held from stage 2. The store ends empty.
  EXPECT_EQ(record::kResultAccepted, Process(Stage("6", "00:01:40", "203")));
  EXPECT_EQ(1, count_);
  EXPECT_EQ(88, Duration());
  EXPECT_EQ(12, WaitTime());
  EXPECT_EQ(kIn, Flags());
  EXPECT_EQ("201", Ext());
  EXPECT_EQ(0, run_.incoming.count());
}

// A record that fails to decode is rejected with its field's code (20 for the date, 22 for the
// start). It neither adds to the store nor consumes a held stage.
TEST_F(IncomingTest, UndecodedRecordLeavesTheStoresAlone) {
  // A stage "1" with a bad date is refused and not held.
  Fields f = Stage("1");
  f.date = "14.13.26";
  EXPECT_EQ(record::kResultRejected, Process(f));
  EXPECT_EQ(20, error_);
  EXPECT_EQ(0, run_.incoming.count());

  // A stage "4" with a bad start takes nothing: the held stage stays.
  PutStoredStage('1');
  f = Stage("4");
  f.pulses = "";
  f.start = "10:00:0x";
  EXPECT_EQ(record::kResultRejected, Process(f));
  EXPECT_EQ(22, error_);
  ASSERT_EQ(1, run_.incoming.count());
  EXPECT_EQ("1", StoredStatus());
  EXPECT_EQ(0, count_);
}

// Rows differ only in the format switches and the PrevExtension the working record enters with. In
// the plain format the TER is the extension and the ORG the party, and a preset PrevExtension
// moves into Extension, pushing the TER to PrevExtension. In the classic format, and in I3 without
// a preset, the two roles swap.
TEST_F(IncomingTest, ExtensionAndPartyByFormat) {
  struct Case {
    bool classic;
    bool i3;
    const char* prev_at_entry;
    const char* ext;
    const char* prev;
    const char* party;
  };
  const Case cases[] = {
      {false, false, "", "201", "", "4711"},
      {false, false, "150", "150", "201", "4711"},
      {true, false, "", "4711", "", "201"},
      {true, false, "150", "4711", "150", "201"},
      {false, true, "", "4711", "", "201"},
  };
  for (const Case& c : cases) {
    // Both switches are set on every row, because config_ persists across iterations of the loop.
    config_.clasic_format = c.classic;
    config_.i3_format = c.i3;
    Fields f = Stage(" ");
    // Leading and trailing blanks in ORG and TER show that the values come out trimmed ("4711",
    // "201").
    f.org = " 4711";
    f.ter = "201 ";
    std::string prev = c.prev_at_entry;
    // The callback writes PrevExtension into the working record before processing, standing in for
    // a value the host brings in.
    EXPECT_EQ(record::kResultAccepted, Process(f, [&](uint8_t* r) {
                SetText(r + record::kPrevExtension, 8, prev);
              }));
    EXPECT_EQ(c.ext, Ext()) << c.classic << c.i3 << prev;
    EXPECT_EQ(c.prev, Prev()) << c.classic << c.i3 << prev;
    EXPECT_EQ(c.party, Party()) << c.classic << c.i3 << prev;
  }
}

// The first record is held, so neither the held stage nor the working record gets the private
// flag. Only the delivered "6" carries it.
TEST_F(IncomingTest, PrivateOnlyWhenNotHeld) {
  Fields f = Stage("1");
  f.prv = "1";
  Process(f);
  EXPECT_EQ(0, count_);
  EXPECT_EQ(kIn, Flags());  // held: the working record is not marked either
  f = Stage("6");
  f.prv = "1";
  Process(f);
  EXPECT_EQ(1, count_);
  EXPECT_TRUE(Flags() & record::kFlagPrivate);
}

// --- outgoing records
// ----------------------------------------------------------

class OutgoingTest : public LineFixture {
 protected:
  OutgoingTest() { config_.orig_ext = Pos(52, 2, 8); }
};

// Each row sets ORG, the ORIG_EXT text, the out-status, I3 and the ORIG_EXT position. A nonzero
// `error` (12 here) means rejection, and then nothing else is checked.
TEST_F(OutgoingTest, ExtensionRules) {
  const FieldPos kOrig = Pos(52, 2, 8);
  const FieldPos kNone = FieldPos();
  struct Case {
    const char* name;
    const char* org;
    const char* orig_ext;
    const char* out_status;
    bool i3;
    FieldPos orig;
    const char* prev_at_entry;
    int32_t error;
    const char* ext;
    const char* prev;
    uint32_t flags;
    int32_t duration;
    int wait;
  };
  const Case cases[] = {
      {"plain", "201", "305", " ", false, kOrig, "", 0, "201", "", kOut, 100,
       0},
      {"blank ORG", "   ", "305", " ", false, kOrig, "", 12, "", "", 0, 0, 0},
      {"PrevExtension comes first", "201", "305", " ", false, kOrig, "150", 0,
       "150", "201", kOut, 100, 0},
      {"1 takes ORIG_EXT", "201", "305", "1", false, kOrig, "", 0, "305", "",
       kOut, 100, 0},
      {"1 with a blank ORIG_EXT", "201", "", "1", false, kOrig, "", 0, "201",
       "", kOut, 100, 0},
      {"1 without ORIG_EXT_POS", "201", "305", "1", false, kNone, "", 0, "201",
       "", kOut, 100, 0},
      {"0 sorts before 1", "201", "305", "0", false, kOrig, "", 0, "201", "",
       kOut, 100, 0},
      {"2: ORIG_EXT becomes PrevExtension", "201", "305", "2", false, kOrig, "",
       0, "201", "305", kOut | kBit11, 100, 0},
      {"3 likewise", "201", "305", "3", false, kOrig, "", 0, "201", "305",
       kOut | kBit11, 100, 0},
      {"2 without ORIG_EXT_POS", "201", "305", "2", false, kNone, "", 0, "201",
       "", kOut | kBit11, 100, 0},
      {"2 with I3 turns incoming", "201", "305", "2", true, kOrig, "", 0, "201",
       "305", kIn | kBit11, 100, 0},
      {"7 turns incoming", "201", "305", "7", false, kOrig, "", 0, "201", "305",
       kIn | kBit9, 0, 100},
      {"7 with I3", "201", "305", "7", true, kOrig, "", 0, "201", "305",
       kIn | kBit9, 0, 100},
      {"7 without ORIG_EXT_POS", "201", "305", "7", false, kNone, "", 0, "201",
       "", kIn | kBit9, 0, 100},
      {"ORG of 7 digits", "1234567", "305", "2", false, kOrig, "", 0, "1234567",
       "305", kOut | kBit11, 100, 0},
      {"ORG of 8 characters", "12345678", "305", "2", false, kOrig, "", 0,
       "305", "12345678", kOut | kBit12, 100, 0},
      {"letter first", "A201", "305", "7", false, kOrig, "", 0, "305", "A201",
       kOut | kBit12, 100, 0},
      {"letter first without ORIG_EXT_POS", "A201", "305", "2", false, kNone,
       "", 0, "A201", "", kOut | kBit12, 100, 0},
      {"letter first, blank ORIG_EXT", "A201", "", "2", false, kOrig, "", 12,
       "", "", 0, 0, 0},
      {"PrevExtension set skips the turn", "201", "305", "7", false, kOrig,
       "150", 0, "150", "201", kOut, 100, 0},
      {"PrevExtension equal to Extension is emptied", "305", "305", "2", false,
       kOrig, "", 0, "305", "", kOut | kBit11, 100, 0},
      {"likewise after the swap", "A1", "A1", "2", false, kOrig, "", 0, "A1",
       "", kOut | kBit12, 100, 0},
      // ORIG_EXT at column 3, length 2: the eight columns ending at column 4
      // start at column 1 (line 2 begins with the trunk group "1").
      {"window cut at column 1", "201", "", "2", false, Pos(3, 2, 2), "", 0,
       "201", "1", kOut | kBit11, 100, 0},
  };
  // Accepted rows always end with the party "0301234567", the default called number of Fields.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both settings are restored on every row, because config_ persists across iterations.
    config_.i3_format = c.i3;
    config_.orig_ext = c.orig;
    Fields f;
    f.org = c.org;
    f.orig_ext = c.orig_ext;
    f.out_status = c.out_status;
    std::string prev = c.prev_at_entry;
    int32_t result = Process(
        f, [&](uint8_t* r) { SetText(r + record::kPrevExtension, 8, prev); });
    // The error code is checked before the result, so a wrong code is reported even when the
    // record is refused as expected.
    EXPECT_EQ(c.error, error_);
    if (c.error != 0) {
      EXPECT_EQ(record::kResultRejected, result);
      continue;
    }
    EXPECT_EQ(record::kResultAccepted, result);
    EXPECT_EQ(c.ext, Ext());
    EXPECT_EQ(c.prev, Prev());
    EXPECT_EQ(c.flags, Flags());
    EXPECT_EQ(c.duration, Duration());
    EXPECT_EQ(c.wait, WaitTime());
    EXPECT_EQ("0301234567", Party());
  }
}

// Out-status 1 would take ORIG_EXT 305, but the pulses field fails first (code 31), so Extension
// is left at the ORG "201".
TEST_F(OutgoingTest, FailedFieldSkipsOrigExt) {
  Fields f;
  f.out_status = "1";
  f.orig_ext = "305";
  f.pulses = "x";
  EXPECT_EQ(record::kResultRejected, Process(f));
  EXPECT_EQ(31, error_);
  EXPECT_EQ("201", Ext());
}

// Any character other than a letter or digit fails the final check with 12: a dash, an inner blank
// or the byte 0xE9. The check applies to whichever field the value ends up in after PrevExtension
// is shifted.
TEST_F(OutgoingTest, FinalCheck) {
  struct Case {
    const char* org;
    const char* prev_at_entry;
    int32_t error;
  };
  const Case cases[] = {
      {"12-4", "", 12},
      {"12 4", "", 12},  // an inner blank
      {"Ab9", "", 0},
      {"201", "1-2", 12},  // Extension takes PrevExtension "1-2"
      {"2-1", "150", 12},  // PrevExtension becomes "2-1"
      {"\xe9", "", 12},
  };
  for (const Case& c : cases) {
    Fields f;
    f.org = c.org;
    std::string prev = c.prev_at_entry;
    Process(f,
            [&](uint8_t* r) { SetText(r + record::kPrevExtension, 8, prev); });
    EXPECT_EQ(c.error, error_) << c.org << " / " << prev;
  }
}

// Both held stages start at minute 605, that is 10:05, five minutes away from the record's start.
// The first record's status "1" leaves both alone; only status "0" discards.
TEST_F(OutgoingTest, StatusZeroDiscardsAHeldStage) {
  // A stage held on trunk group 1, trunk 7, five minutes off in time.
  uint8_t entry[sv_entry::kSize] = {};
  SetText(entry + sv_entry::kStatus, 1, "2");
  uint8_t* r = entry + sv_entry::kRecord;
  SetText(r + record::kTrunkGroup, 6, "1");
  SetText(r + record::kTrunk, 6, "7");
  EncodeFixed16(r + record::kStartMinute, 605);
  run_.incoming.Put(entry);
  // The buffer is reused with trunk 8 for a second entry, so only the stage on the record's own
  // trunk (7) is discarded and the one on trunk 8 must remain.
  SetText(r + record::kTrunk, 6, "8");
  run_.incoming.Put(entry);

  Fields f;
  f.status = "1";  // not "0": nothing happens
  Process(f);
  EXPECT_EQ(2, run_.incoming.count());

  f.status = "0";
  // An empty ORG makes the record rejected, yet the count drops to 1: the discard happens before
  // the refusal.
  f.org = "";  // refused: the discard happens all the same
  EXPECT_EQ(record::kResultRejected, Process(f));
  ASSERT_EQ(1, run_.incoming.count());
  EXPECT_EQ("8", std::string(GetText(run_.incoming.entry(1) +
                                         sv_entry::kRecord + record::kTrunk,
                                     6)));
  // An accepted status-0 record with no stage on its trunk leaves the trunk-8 entry in place.
  f.org = "201";
  EXPECT_EQ(record::kResultAccepted, Process(f));
  EXPECT_EQ(1, run_.incoming.count());
}

TEST_F(OutgoingTest, ConversionTableReassignsOutgoingOnly) {
  // The file is three table records. Byte 0 of record 0 holds the entry count 2. Each entry holds
  // a length byte and a 16-character blank-padded key, then a length-prefixed value at kValue.
  std::string file(3 * table_record::kSize, '\0');
  file[0] = 2;  // entry count
  auto put_entry = [&](int i, const std::string& key, const std::string& v) {
    size_t at = static_cast<size_t>(i) * table_record::kSize;
    std::string padded = key + std::string(16 - key.size(), ' ');
    file[at] = 16;
    file.replace(at + 1, 16, padded);
    file[at + table_record::kValue] = static_cast<char>(v.size());
    file.replace(at + table_record::kValue + 1, v.size(), v);
  };
  put_entry(1, "0301", "999");
  put_entry(2, "03", "888");
  WriteFileBytes(dir_.File("TRUVCNVT.INT"), file);
  run_.table.Load(platform_, dir_.File("TRUVCNVT.INT"));

  // The default party 0301234567 begins with both keys, and the expected extension is "999", the
  // value of "0301". The old extension 201 moves to PrevExtension and the record is marked
  // converted.
  EXPECT_EQ(record::kResultAccepted, Process(Fields()));
  EXPECT_EQ("999", Ext());
  EXPECT_EQ("201", Prev());
  EXPECT_EQ(kOut | record::kFlagConverted, Flags());
  EXPECT_EQ("0301234567", Party());

  // Turned incoming by out-status 7: not converted.
  Fields f;
  f.out_status = "7";
  f.orig_ext = "305";
  EXPECT_EQ(record::kResultAccepted, Process(f));
  EXPECT_EQ("201", Ext());
  EXPECT_EQ(kIn | kBit9, Flags());
}

// --- overflow segments
// ------------------------------------------------------------

class OverflowTest : public LineFixture {
 protected:
  OverflowTest() { config_.over_flow = Pos(3, 1); }

  static Fields Segment(const char* marker, const char* start,
                        const char* duration, const char* date,
                        const char* pulses) {
    Fields f;
    f.overflow = marker;
    f.start = start;
    f.duration = duration;
    f.date = date;
    f.pulses = pulses;
    return f;
  }
  // The host rule: the working record enters with Extension "0".
  static void HostRule(uint8_t* r) { SetText(r + record::kExtension, 8, "0"); }
};

// Segment 1 runs 10:00:00 to 10:10:00, and the continuation starts 5 seconds later, so they merge.
// The start is the first segment's minute 600, second 0; the duration is 600 + 300 = 900; the date
// is the first segment's, 14.03.26 stored as "260314"; the pulses are 3 + 4 = 7. The extension is
// settled only on delivery.
TEST_F(OverflowTest, TwoSegmentsMerge) {
  EXPECT_EQ(
      record::kResultAccepted,
      Process(Segment("1", "10:00:00", "00:10:00", "14.03.26", "3"), HostRule));
  EXPECT_EQ(0, count_);
  EXPECT_EQ(1, run_.overflow.count());
  EXPECT_EQ("0", Ext());  // not settled for a held segment

  EXPECT_EQ(
      record::kResultAccepted,
      Process(Segment("0", "10:10:05", "00:05:00", "15.03.26", "4"), HostRule));
  EXPECT_EQ(1, count_);
  EXPECT_EQ(0, run_.overflow.count());
  EXPECT_EQ(600, StartMinute());
  EXPECT_EQ(0, StartSecond());
  EXPECT_EQ(900, Duration());
  EXPECT_EQ("260314", Date());
  EXPECT_EQ(7, Pulses());
  EXPECT_EQ("201", Ext());
}

// Starting 10 seconds after the held segment ends, 10:10:10, the continuation is delivered alone
// with its own values: minute 610, second 10, 300 seconds, its own date and 4 pulses. The held
// segment is dropped.
TEST_F(OverflowTest, TenSecondsLateIsNotMerged) {
  Process(Segment("1", "10:00:00", "00:10:00", "14.03.26", "3"), HostRule);
  Process(Segment("0", "10:10:10", "00:05:00", "15.03.26", "4"), HostRule);
  EXPECT_EQ(1, count_);
  EXPECT_EQ(0, run_.overflow.count());  // the held segment is gone
  EXPECT_EQ(610, StartMinute());
  EXPECT_EQ(10, StartSecond());
  EXPECT_EQ(300, Duration());
  EXPECT_EQ("260315", Date());
  EXPECT_EQ(4, Pulses());
}

// Four segments: 23:59:40 with 30 seconds plus a 5-second wait ends 00:00:15, and each later
// segment starts at or within 5 seconds of the previous end. The delivered record keeps the first
// start, minute 1439 (23*60 + 59), second 40, the first date and the wait 5. Durations sum to
// 30+60+10+10 = 110 and pulses to 1+2+3+4 = 10.
TEST_F(OverflowTest, ThreeSegmentsWithWaitTime) {
  Process(Segment("1", "23:59:40", "00:00:30", "14.03.26", "1"),
          [](uint8_t* r) {
            HostRule(r);
            EncodeFixed16(r + record::kWaitTime, 5);
          });
  // Ends at 23:59:40 + 30 + 5 = 00:00:15 of the next day.
  Process(Segment("1", "00:00:15", "00:01:00", "15.03.26", "2"), HostRule);
  EXPECT_EQ(1, run_.overflow.count());
  Process(Segment(" ", "00:01:20", "00:00:10", "15.03.26", "3"), HostRule);
  EXPECT_EQ(1, run_.overflow.count());  // a blank marker is not "0"
  Process(Segment("0", "00:01:30", "00:00:10", "15.03.26", "4"), HostRule);
  EXPECT_EQ(1, count_);
  EXPECT_EQ(0, run_.overflow.count());
  EXPECT_EQ(1439, StartMinute());
  EXPECT_EQ(40, StartSecond());
  EXPECT_EQ(110, Duration());
  EXPECT_EQ(5, WaitTime());
  EXPECT_EQ(10, Pulses());
  EXPECT_EQ("260314", Date());
}

// With the marker column past the end of the line, the record is held as an overflow segment even
// though its marker text would be "0".
TEST_F(OverflowTest, MarkerPastTheLineEndIsAnOverflow) {
  config_.over_flow = Pos(200, 1);
  EXPECT_EQ(
      record::kResultAccepted,
      Process(Segment("0", "10:00:00", "00:10:00", "14.03.26", "3"), HostRule));
  EXPECT_EQ(0, count_);
  EXPECT_EQ(1, run_.overflow.count());
}

// A continuation with another TER does not join the held segment. It is delivered with its own 300
// seconds, and the held segment is still removed.
TEST_F(OverflowTest, DifferentTerIsNotMerged) {
  Process(Segment("1", "10:00:00", "00:10:00", "14.03.26", "3"), HostRule);
  Fields f = Segment("0", "10:10:00", "00:05:00", "14.03.26", "4");
  f.ter = "0301234568";
  Process(f, HostRule);
  EXPECT_EQ(300, Duration());
  EXPECT_EQ(0, run_.overflow.count());
}

// With incoming layouts the durations still add up to 900, but the pulses stay the continuation's
// own 4 instead of 3 + 4.
TEST_F(OverflowTest, PulsesAreNotSummedForIncomingLayouts) {
  config_.in_calls = true;
  config_.in_chk = Pos(61, 2);
  config_.in_chk_str.Assign("I");  // records without the marker: outgoing
  Process(Segment("1", "10:00:00", "00:10:00", "14.03.26", "3"), HostRule);
  Process(Segment("0", "10:10:00", "00:05:00", "14.03.26", "4"), HostRule);
  EXPECT_EQ(900, Duration());
  EXPECT_EQ(4, Pulses());
}

TEST_F(OverflowTest, MergedPulsesAreReadEvenWithoutAColumn) {
  // Without a pulses column the merge reads from column 1 of line 2, where
  // the trunk group "1x" stands: it fails with the value 1.
  config_.pulses.column = 0;
  Fields first = Segment("1", "10:00:00", "00:10:00", "14.03.26", "");
  first.tg = "1x";
  EXPECT_EQ(record::kResultAccepted, Process(first, HostRule));
  Fields second = Segment("0", "10:10:00", "00:05:00", "14.03.26", "");
  second.tg = "1x";
  EXPECT_EQ(record::kResultRejected, Process(second, HostRule));
  EXPECT_EQ(31, error_);
  EXPECT_EQ(900, Duration());
  EXPECT_EQ(1, Pulses());  // 1 read + 0 held
}

// Without HostRule the extension stays blank and the record is rejected with 12, yet the segment
// has already been put in PROC.OF.
TEST_F(OverflowTest, RefusedSegmentIsStillHeld) {
  // A working record with no extension: the segment is put, then refused.
  EXPECT_EQ(record::kResultRejected,
            Process(Segment("1", "10:00:00", "00:10:00", "14.03.26", "3")));
  EXPECT_EQ(12, error_);
  EXPECT_EQ(1, run_.overflow.count());
  EXPECT_EQ(0, count_);
}

// A copy of the held entry is taken so each rejected record can be checked to leave it byte for
// byte unchanged.
TEST_F(OverflowTest, UndecodedSegmentsLeaveTheStoreAlone) {
  ASSERT_EQ(record::kResultAccepted,
            Process(Segment("1", "10:00:00", "00:10:00", "14.03.26", "3"),
                    HostRule));
  const std::vector<uint8_t> held(run_.overflow.entry(1),
                                  run_.overflow.entry(1) + of_entry::kSize);
  const struct {
    const char* what;
    Fields fields;
    int32_t error;
  } cases[] = {
      {"segment with bad pulses",
       Segment("1", "10:10:00", "00:10:00", "14.03.26", "3x"), 31},
      {"continuation with a garbled date",
       Segment("0", "10:10:00", "00:01:00", "1x.03.26", "1"), 20},
      {"continuation with a garbled duration",
       Segment("0", "10:10:00", "00:0x:00", "14.03.26", "1"), 24},
  };
  // Each undecodable record is rejected with its field's code (31 pulses, 20 date, 24 duration)
  // before it can join or replace the held segment.
  for (const auto& c : cases) {
    EXPECT_EQ(record::kResultRejected, Process(c.fields, HostRule)) << c.what;
    EXPECT_EQ(c.error, error_) << c.what;
    ASSERT_EQ(1, run_.overflow.count()) << c.what;
    EXPECT_EQ(0, std::memcmp(held.data(), run_.overflow.entry(1),
                             of_entry::kSize))
        << c.what;
  }
  // The clean continuation still finds its segment.
  EXPECT_EQ(record::kResultAccepted,
            Process(Segment("0", "10:10:00", "00:01:00", "14.03.26", "1"),
                    HostRule));
  EXPECT_EQ(0, run_.overflow.count());
  // 600 held seconds plus the continuation's 60 give 660.
  EXPECT_EQ(660, Duration());
}

}  // namespace
}  // namespace testing
}  // namespace vorize
