// Cutting the fields of a raw record into the working record: every step on
// small fixtures, run through ProcessRawRecord as the driver runs it.
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "line_fixture.h"
#include "parse/call_record.h"
#include "util/coding.h"

namespace vorize {
namespace testing {
namespace {

using LineParserTest = LineFixture;

TEST_F(LineParserTest, OutgoingCallFillsEveryField) {
  Fields f;
  f.account = "4711";
  EXPECT_EQ(record::kResultAccepted, Process(f));
  EXPECT_EQ(0, error_);
  // A delivered record leaves -1 in reserved_, and error_ drops from the fixture's -5 to 0.
  EXPECT_EQ(-1, reserved_);
  EXPECT_EQ(1, count_);
  // The printed date 14.03.26 comes back as YYMMDD text "260314". The start 10:00:00 is 600
  // minutes since midnight. The duration 00:01:40 is 100 seconds. The cost "1,50" reads its comma
  // as the decimal point, giving 1.5 with cost_div 1.
  EXPECT_EQ("260314", Date());
  EXPECT_EQ("1", TrunkGroup());
  EXPECT_EQ("7", Trunk());
  EXPECT_EQ("201", Ext());
  EXPECT_EQ("", Prev());
  EXPECT_EQ("0301234567", Party());
  EXPECT_EQ(600, StartMinute());
  EXPECT_EQ(0, StartSecond());
  EXPECT_EQ(100, Duration());
  EXPECT_EQ(3, Pulses());
  EXPECT_DOUBLE_EQ(1.5, Cost());
  EXPECT_EQ("4711", Account());
  EXPECT_EQ(record::kFlagOutgoing, Flags());
  // Delivered with a count of 0 on entry: slot 0 itself, slot 1 untouched.
  EXPECT_EQ(0, slot(1)[0]);
}

// --- trunk group and trunk -------------------------------------------------

TEST_F(LineParserTest, TrunkGroupIsNormalised) {
  struct Case {
    const char* printed;
    const char* expected;
  };
  // Leading zeros and a plus sign go ("007" gives "7", "+5" gives "5"), but a minus stays ("-03"
  // gives "-3"). Blank or empty text becomes "0". Text that is not a number is kept as it is, cut
  // to 6 ("12A", "ABCDEF"). Blanks, tabs and CR around the value are trimmed.
  const Case cases[] = {
      {"007", "7"},           {"+5", "5"},   {"-03", "-3"},  {"", "0"},
      {"   ", "0"},           {"00", "0"},   {"12A", "12A"}, {" 42 ", "42"},
      {"1234567", "123456"},  // cut to 6 first, then read as a number
      {"ABCDEFGH", "ABCDEF"}, {"$1F", "31"},  // hexadecimal is an integer too
      {"\t9\r", "9"},
  };
  // Process zeroes the working record before every case, so one case's value cannot show through
  // in the next.
  for (const Case& c : cases) {
    Fields f;
    f.tg = c.printed;
    Process(f);
    EXPECT_EQ(c.expected, TrunkGroup()) << "printed '" << c.printed << "'";
  }
}

TEST_F(LineParserTest, TrunkGroupComesFromTheLastLine) {
  config_.tg = Pos(1, 1, 3);  // names line 1: ignored
  std::vector<std::string> lines = Lines(Fields());
  lines[0].replace(0, 3, "555");  // not read
  // Appending a third line makes it the last one. Its first three columns hold "042", which is
  // read as a number and becomes "42".
  lines.push_back("042");
  Process(lines);
  EXPECT_EQ("42", TrunkGroup());
}

TEST_F(LineParserTest, TrunkIsNormalised) {
  struct Case {
    const char* printed;
    const char* expected;
  };
  // A single leading T or 9 is dropped: "912" gives "12" and "99" gives "9", yet a lone "9" stays.
  // Unlike the trunk group, a minus sign is dropped too ("-5" gives "5"). What is left empty, or
  // is only letters like "A" or "T", becomes "0". "1A" is kept and "AB" gives "B".
  const Case cases[] = {
      {"T12", "12"},  {"912", "12"}, {"9", "9"},   {"99", "9"},
      {"0042", "42"}, {"", "0"},     {"   ", "0"}, {"A", "0"},
      {"-5", "5"},    {"+07", "7"},  {"T", "0"},   {"1234567", "123456"},
      {"1A", "1A"},   {"T0", "0"},   {"AB", "B"},
  };
  for (const Case& c : cases) {
    Fields f;
    f.trunk = c.printed;
    Process(f);
    EXPECT_EQ(c.expected, Trunk()) << "printed '" << c.printed << "'";
  }
}

// --- date and time -----------------------------------------------------------

struct TimeCase {
  const char* name;
  int32_t time_mode;
  // When true, the printed date is the day the call ended, so the stored date is moved back by the
  // days the call crossed.
  bool date_end;
  const char* date;
  const char* time;  // start (mode 1) or end (mode 2)
  const char* duration;
  // Minutes since midnight of the stored date.
  int start_minute;
  int start_second;
  int32_t expected_duration;
  const char* expected_date;
};

TEST_F(LineParserTest, TimeModes) {
  // Mode 1 with date_end: 23:50 plus 20 minutes ends after midnight, so the printed 14.03 becomes
  // 13.03. Mode 2 subtracts: an end of 00:00:10 on 01.01.00 minus 30 seconds gives 23:59:40 on
  // 31.12.99, which is minute 1439 and second 40. The impossible 31.02.99 rolls over to 3 March
  // 1999.
  const TimeCase cases[] = {
      {"start and duration", 1, false, "14.03.26", "10:00:05", "01:02:03", 600,
       5, 3723, "260314"},
      {"date end, over midnight", 1, true, "14.03.26", "23:50:00", "00:20:00",
       1430, 0, 1200, "260313"},
      {"date end, same day: zero days", 1, true, "14.03.26", "10:00:00",
       "00:01:00", 600, 0, 60, "260314"},
      {"date end normalises 31 February", 1, true, "31.02.99", "10:00:00",
       "00:01:00", 600, 0, 60, "990303"},
      {"date end, two days", 1, true, "14.03.26", "23:00:00", "25:00:00", 1380,
       0, 90000, "260312"},
      {"end time", 2, false, "14.03.26", "10:01:40", "00:01:40", 600, 0, 100,
       "260314"},
      {"end after midnight", 2, false, "14.03.26", "00:10:00", "00:20:00", 1430,
       0, 1200, "260313"},
      {"a day longer than the end", 2, false, "14.03.26", "00:10:00",
       "24:10:00", 1440, 0, 87000, "260312"},
      {"duration equal to the end", 2, false, "14.03.26", "00:10:00",
       "00:10:00", 0, 0, 600, "260314"},
      {"end with seconds", 2, false, "01.01.00", "00:00:10", "00:00:30", 1439,
       40, 30, "991231"},
  };
  for (const TimeCase& c : cases) {
    // Each case starts from a fresh layout, so the cleared start columns of a mode-2 case cannot
    // leak into a later mode-1 case.
    config_ = BaseConfig();
    config_.time_mode = c.time_mode;
    config_.date_end = c.date_end;
    if (c.time_mode == kTimeModeEnd) {
      // In mode 2 the start columns are switched off and the end time takes their positions 45, 48
      // and 51. The Fields start text therefore carries the end time.
      config_.timehh_column = config_.timemm_column = 0;
      config_.timess_column = 0;
      config_.end_line = 1;
      config_.endhh_column = 45;
      config_.endmm_column = 48;
      config_.endss_column = 51;
    }
    Fields f;
    f.date = c.date;
    f.start = c.time;
    f.duration = c.duration;
    EXPECT_EQ(record::kResultAccepted, Process(f)) << c.name;
    EXPECT_EQ(c.start_minute, StartMinute()) << c.name;
    EXPECT_EQ(c.start_second, StartSecond()) << c.name;
    EXPECT_EQ(c.expected_duration, Duration()) << c.name;
    EXPECT_EQ(c.expected_date, Date()) << c.name;
  }
}

TEST_F(LineParserTest, AmPmColumn) {
  // With the marker, 01:30 pm becomes 13:30, which is minute 810, and 12:30 AM becomes 00:30,
  // which is minute 30.
  config_.ampm_column = 63;
  Fields f;
  f.start = "01:30:00";
  f.ampm = "pm";
  Process(f);
  EXPECT_EQ(13 * 60 + 30, StartMinute());
  f.start = "12:30:00";
  f.ampm = "AM";
  Process(f);
  EXPECT_EQ(30, StartMinute());
}

TEST_F(LineParserTest, StartSecondKeepsItsValueWithoutAColumn) {
  // Without TIMESS_POS the start second is the record's own, and the date
  // shift of DATE_END counts it: 23:59:42 + 18 s reaches midnight.
  config_.timess_column = 0;
  config_.date_end = true;
  Fields f;
  f.start = "23:59:99";  // not read
  f.duration = "00:00:18";
  // The prepare step runs after the zeroing, so 42 is the second the parser starts from.
  Process(f, [](uint8_t* rec) { rec[record::kStartSecond] = 42; });
  EXPECT_EQ(42, StartSecond());
  EXPECT_EQ(1439, StartMinute());
  EXPECT_EQ("260313", Date());
}

TEST_F(LineParserTest, TimeModeNoneKeepsTimeFields) {
  // In mode 0 the time fields are not read at all: text that could not be parsed does not reject
  // the record, and the values from prepare survive.
  config_.time_mode = kTimeModeNone;
  Fields f;
  f.start = "xx:xx:xx";
  f.duration = "yy";
  EXPECT_EQ(record::kResultAccepted, Process(f, [](uint8_t* rec) {
              EncodeFixed16(rec + record::kStartMinute, 77);
              rec[record::kStartSecond] = 5;
              EncodeSigned32(rec + record::kDuration, 999);
            }));
  EXPECT_EQ(77, StartMinute());
  EXPECT_EQ(5, StartSecond());
  EXPECT_EQ(999, Duration());
}

// --- the first failure names the error code ----------------------------------

TEST_F(LineParserTest, FirstFailingFieldNamesTheCode) {
  struct Case {
    const char* name;
    Fields fields;
    int32_t code;
  };
  // Builds the default Fields with one change applied.
  auto with = [](const std::function<void(Fields*)>& change) {
    Fields f;
    change(&f);
    return f;
  };
  // Codes from the expectations: date 20, start time 22, duration 24, pulses 31, cost 32, and 12
  // for the extension in other tests. When several fields fail, the combined cases show that the
  // one checked first names the code. A dot as a thousands separator in "1.234,56" fails the cost.
  const Case cases[] = {
      {"month 13", with([](Fields* f) { f->date = "14.13.26"; }), 20},
      {"short date line", with([](Fields* f) {
         f->date = "14.";
         f->start = "";
         f->duration = "";
       }),
       20},
      {"hour 24", with([](Fields* f) { f->start = "24:00:00"; }), 22},
      {"seconds a", with([](Fields* f) { f->start = "10:00:a0"; }), 22},
      {"duration", with([](Fields* f) { f->duration = "00:0x:00"; }), 24},
      {"pulses", with([](Fields* f) { f->pulses = "12x"; }), 31},
      {"cost", with([](Fields* f) { f->cost = "1.234,56"; }), 32},
      {"date before time", with([](Fields* f) {
         f->date = "99.99.99";
         f->start = "99:99:99";
       }),
       20},
      {"time before duration and pulses", with([](Fields* f) {
         f->start = "25:00:00";
         f->duration = "xx:00:00";
         f->pulses = "p";
       }),
       22},
      {"pulses before cost", with([](Fields* f) {
         f->pulses = "1 2";
         f->cost = "x";
       }),
       31},
      {"pulses before the extension", with([](Fields* f) {
         f->pulses = "1 2";
         f->org = "";
       }),
       31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record::kResultRejected, Process(c.fields)) << c.name;
    EXPECT_EQ(c.code, error_) << c.name;
    // A rejected record is not delivered, so count_ stays 0.
    EXPECT_EQ(0, count_) << c.name;
  }
}

TEST_F(LineParserTest, BadFieldsStillWriteTheirValues) {
  // Reading goes on after a failure: "12x" still stores its leading 12 and 25:00 stores 1500
  // minutes. The error remains the earlier time failure, 22.
  Fields f;
  f.pulses = "12x";
  f.start = "25:00:00";
  Process(f);
  EXPECT_EQ(22, error_);
  EXPECT_EQ(12, Pulses());
  EXPECT_EQ(25 * 60, StartMinute());
  EXPECT_EQ(100, Duration());
}

// --- fields that are not configured keep their value
// --------------------------

TEST_F(LineParserTest, UnconfiguredFieldsKeepTheirValue) {
  // A default FieldPos has column 0, which leaves the field unread. The "x" texts below therefore
  // fail nothing, and the prepared values stay.
  config_.cost = FieldPos();
  config_.pulses = FieldPos();
  config_.account = FieldPos();
  config_.timess_column = 0;
  Fields f;
  f.pulses = "x";  // would fail if it were read
  f.cost = "x";
  f.account = "123";
  Process(f, [](uint8_t* rec) {
    EncodeDouble(rec + record::kCost, 2.25);
    EncodeSigned32(rec + record::kPulses, 17);
    SetText(rec + record::kAccount, 12, "999");
    rec[record::kStartSecond] = 33;
    // Filling these 67 bytes with 0xA5 shows that the parser writes none of them.
    std::memset(rec + record::kReserved5, 0xA5, 67);
  });
  EXPECT_EQ(0, error_);
  EXPECT_DOUBLE_EQ(2.25, Cost());
  EXPECT_EQ(17, Pulses());
  EXPECT_EQ("999", Account());
  EXPECT_EQ(33, StartSecond());
  for (size_t i = 0; i < 67; ++i) {
    ASSERT_EQ(0xA5, rec()[record::kReserved5 + i]) << i;
  }
}

TEST_F(LineParserTest, CostIsDividedByTheDivisor) {
  // "12,50" is 12.5, and divided by 100 it gives 0.125.
  config_.cost_div = 100;
  Fields f;
  f.cost = "12,50";
  Process(f);
  EXPECT_DOUBLE_EQ(0.125, Cost());
}

// --- account code
// --------------------------------------------------------------

TEST_F(LineParserTest, AccountCode) {
  struct Case {
    const char* printed;
    bool lzero;
    bool azero;
    bool is_private;
    const char* expected;  // "-" = unchanged
  };
  // lzero strips leading zeros ("0042" gives "42"). Text that is zero or not a number ("000" with
  // lzero, "0", "", "abc") leaves the field unchanged. For a private record, azero puts a "0" in
  // front and cuts to 12. A dash is skipped and a blank ends the digits ("12 34" gives "12").
  // Leading blanks are skipped.
  const Case cases[] = {
      {"0042", true, false, false, "42"},
      {"0042", false, false, false, "0042"},
      {"000", true, false, false, "-"},
      {"000", false, false, false, "000"},
      {"0", false, false, false, "-"},
      {"1234", false, true, true, "01234"},
      {"1234", false, true, false, "1234"},
      {"1234", false, false, true, "1234"},
      {"123456789012", false, true, true, "012345678901"},
      {"0", true, true, true, "00"},
      {"12-34", false, false, false, "1234"},
      {"12 34", false, false, false, "12"},
      {"  56", false, false, false, "56"},
      {"", false, false, false, "-"},
      {"abc", true, false, false, "-"},
      {"99999999999", true, false, false, "-"},  // beyond 32 bits: "0"
  };
  for (const Case& c : cases) {
    config_.account_lzero = c.lzero;
    config_.account_azero = c.azero;
    Fields f;
    f.account = c.printed;
    // The private marker at column 4 decides whether azero applies.
    f.prv = c.is_private ? "1" : "0";
    // Writing "-" first makes a case that leaves the field alone show as "-".
    Process(f, [](uint8_t* rec) { SetText(rec + record::kAccount, 12, "-"); });
    EXPECT_EQ(c.expected, Account())
        << "'" << c.printed << "' lzero " << c.lzero << " azero " << c.azero
        << " private " << c.is_private;
  }
}

TEST_F(LineParserTest, AccountNeedsColumnAndLength) {
  Fields f;
  f.account = "55";
  // Either a zero length or, below, a zero column leaves the account unread, so it keeps the
  // zeroed record's empty text.
  config_.account.length = 0;
  Process(f);
  EXPECT_EQ("", Account());
  config_.account = Pos(0, 2, 12);
  Process(f);
  EXPECT_EQ("", Account());
}

// --- ISDN service
// ----------------------------------------------------------------

TEST_F(LineParserTest, IsdnService) {
  struct Case {
    const char* printed;
    const char* unnamed_codes;  // what every code not named holds
    std::vector<std::pair<int, const char*>> codes;
    int expected;  // 200 = unchanged
  };
  // Printed text is matched after leading blanks go, and without regard to case against upper-case
  // codes. A configured lower-case code never matches. When several codes match, the highest index
  // wins, so empty text against all-empty codes gives 12, or 11 once code 12 holds "END".
  const Case cases[] = {
      {"TEL", "--", {{2, "TEL"}}, 2},
      {"tel", "--", {{2, "TEL"}}, 2},
      {" TEL", "--", {{2, "TEL"}}, 2},
      {"fax", "--", {{3, "fax"}}, 200},  // a lower-case code never matches
      {"FAX", "--", {{3, "FAX"}, {5, "FAX"}, {1, "FAX"}}, 5},  // highest wins
      {"DAT", "--", {{3, "FAX"}}, 200},
      {"", "", {}, 12},  // no code configured: all thirteen equal
      {"", "", {{12, "END"}}, 11},
  };
  for (const Case& c : cases) {
    // Every code gets the filler text first, and then the named codes overwrite theirs.
    for (auto& code : config_.service_codes) code.Assign(c.unnamed_codes);
    for (const auto& code : c.codes) {
      config_.service_codes[static_cast<size_t>(code.first)].Assign(
          code.second);
    }
    Fields f;
    f.isdn = c.printed;
    // 200 marks "no code matched" in the expectations.
    Process(f, [](uint8_t* rec) { rec[record::kService] = 200; });
    EXPECT_EQ(c.expected, Service()) << "'" << c.printed << "'";
  }
}

// --- private marker, incoming test, status characters
// ---------------------------

TEST_F(LineParserTest, PrivateMarker) {
  struct Case {
    uint8_t column;
    const char* printed;
    bool is_private;
  };
  // Only the text "1" marks a record private.
  const Case cases[] = {
      {4, "1", true},   {4, "0", false}, {4, "2", false},
      {200, "", false},  // past the end of the line: empty, not "1"
      {0, "1", false},   // not configured: the marker stays "0"
  };
  for (const Case& c : cases) {
    config_.prv.column = c.column;
    Fields f;
    f.prv = c.printed;
    EXPECT_EQ(record::kResultAccepted, Process(f));
    EXPECT_EQ(c.is_private, (Flags() & record::kFlagPrivate) != 0)
        << int{c.column} << " '" << c.printed << "'";
  }
}

TEST_F(LineParserTest, PrivateMarkerDoesNotCarryOver) {
  Fields f;
  f.prv = "1";
  Process(f);
  ASSERT_TRUE(Flags() & record::kFlagPrivate);
  // The second record has no marker column, and its flags lack the private bit although the first
  // record set it.
  config_.prv.column = 0;
  Process(Fields());
  EXPECT_FALSE(Flags() & record::kFlagPrivate);
}

TEST_F(LineParserTest, IncomingTest) {
  struct Case {
    bool in_calls;
    uint8_t column;
    const char* marker;
    const char* printed;
    bool incoming;
  };
  // With in_calls off, nothing is incoming. With it on, a missing column or an empty marker makes
  // every record incoming. Otherwise the printed text, as long as the marker, must equal it
  // exactly.
  const Case cases[] = {
      {false, 61, "I", "I", false},
      {true, 0, "I", "O", true},  // no column: every record is incoming
      {true, 61, "", "O", true},  // no marker text: likewise
      {true, 61, "I", "I", true},
      {true, 61, "I", "O", false},
      {true, 61, "I", "i", false},   // case matters
      {true, 61, "IN", "I", false},  // the field is as long as the marker
      {true, 200, "I", "", false},
  };
  for (const Case& c : cases) {
    config_.in_calls = c.in_calls;
    config_.in_chk = Pos(c.column, 2);
    config_.in_chk_str.Assign(c.marker);
    Fields f;
    f.in_marker = c.printed;
    // ORG and TER are swapped against the defaults, so an incoming record finds extension 201 in
    // TER.
    f.ter = "201";  // an incoming record's extension
    f.org = "0301234567";
    EXPECT_EQ(record::kResultAccepted, Process(f));
    EXPECT_EQ(c.incoming ? record::kFlagIncoming : record::kFlagOutgoing,
              Flags())
        << c.in_calls << " " << int{c.column} << " '" << c.marker << "' '"
        << c.printed << "'";
    // Incoming records show 0 pulses, while outgoing ones keep the printed 3.
    EXPECT_EQ(c.incoming ? 0 : 3, Pulses());
  }
}

TEST_F(LineParserTest, StatusWithoutColumnIsFirstCharacterOfLineOne) {
  config_.in_calls = true;
  config_.status = FieldPos();
  Fields f;
  f.status = "1";
  f.ter = "201";
  EXPECT_EQ(record::kResultAccepted, Process(f));
  EXPECT_EQ(0, count_);  // a "1" stage is held
  EXPECT_EQ(1, run_.incoming.count());
}

TEST_F(LineParserTest, I3FormatForcesStatusZero) {
  config_.in_calls = true;
  // In I3 format the printed "1" is overridden, so the record is delivered and nothing is held.
  config_.i3_format = true;
  Fields f;
  f.status = "1";
  f.org = "201";
  EXPECT_EQ(record::kResultAccepted, Process(f));
  EXPECT_EQ(1, count_);  // status "0": not held
  EXPECT_EQ(0, run_.incoming.count());
  EXPECT_EQ("201", Ext());  // I3: the extension is the ORG text
}

// --- bad input
// -------------------------------------------------------------------

TEST_F(LineParserTest, MissingLinesReadAsEmpty) {
  config_.org = Pos(6, 3, 8);  // line 3 of a two-line record
  EXPECT_EQ(record::kResultRejected, Process(Fields()));
  EXPECT_EQ(12, error_);

  // No line at all: every field is empty; the date is the first failure.
  config_ = BaseConfig();
  // With no lines, every field is empty. The date, checked first, names code 20, and the trunk
  // fields fall back to "0".
  EXPECT_EQ(record::kResultRejected, Process(std::vector<std::string>()));
  EXPECT_EQ(20, error_);
  EXPECT_EQ("0", TrunkGroup());
  EXPECT_EQ("0", Trunk());
}

// Six lines hold every byte value, line ends, overlong and empty text. For each value v and each
// line from 1 to 6, every position, length and column is set to v, and every time mode and format
// is tried. The working record is prefilled with 0xff.
TEST_F(LineParserTest, HostileLinesAndLayoutsDoNotCrash) {
  std::vector<std::string> lines;
  std::string all_bytes;
  for (int i = 0; i < 255; ++i) all_bytes.push_back(static_cast<char>(i + 1));
  lines.push_back(all_bytes);
  lines.push_back(std::string(255, '\x01'));
  lines.push_back(std::string(255, '\xff'));
  lines.push_back(std::string(300, '9'));  // cut to 255 on copy
  lines.push_back("");
  lines.push_back(std::string(255, ' '));

  const uint8_t kValues[] = {0, 1, 128, 254, 255};
  for (uint8_t v : kValues) {
    for (uint8_t line = 1; line <= 6; ++line) {
      DriverConfig c;
      for (FieldPos* p : {&c.tg, &c.trunk, &c.org, &c.ter, &c.account, &c.cost,
                          &c.pulses, &c.prv, &c.over_flow, &c.out_status,
                          &c.status, &c.isdn, &c.in_chk, &c.orig_ext}) {
        *p = Pos(v, line, v);
      }
      c.account_lzero = c.account_azero = true;
      c.in_calls = (line % 2) == 0;
      c.in_chk_str.Assign(std::string(10, '\xff'));
      c.date_line = c.start_line = c.end_line = c.duration_line = line;
      c.year_column = c.month_column = c.day_column = v;
      c.timehh_column = c.timemm_column = c.timess_column = c.ampm_column = v;
      c.endhh_column = c.endmm_column = c.endss_column = v;
      c.lenhh_column = c.lenmm_column = c.lenss_column = v;
      c.lenmm_length = c.lenss_length = v;
      c.cost_div = 0;  // never a division by zero
      c.date_end = true;
      for (int32_t mode : {0, 1, 2, 7}) {
        c.time_mode = mode;
        for (bool classic : {false, true}) {
          c.clasic_format = classic;
          config_ = c;
          int32_t result = Process(lines, [](uint8_t* rec) {
            std::memset(rec, 0xff, record::kSize);  // length bytes above caps
          });
          // The only results allowed are 1, rejected with an error code, and 2. A record with
          // result 2 must have extension length bytes no larger than the 8-character field.
          EXPECT_TRUE(result == 1 || result == 2);
          if (result == 2) {
            EXPECT_LE(rec()[record::kExtension], 8);
            EXPECT_LE(rec()[record::kPrevExtension], 8);
          }
        }
      }
    }
  }
}

TEST_F(LineParserTest, OverlongLengthBytesAreRefused) {
  // An extension the driver did not write (an overflow segment leaves it as
  // it was) with a length byte beyond the field is refused, not delivered.
  config_.over_flow = Pos(3, 1);
  Fields f;
  f.overflow = "1";
  // The overflow marker "1" at column 3, with a length byte of 200 before eight 'A's, must end in
  // code 12.
  EXPECT_EQ(record::kResultRejected, Process(f, [](uint8_t* rec) {
              rec[record::kExtension] = 200;
              std::memset(rec + 1, 'A', 8);
            }));
  EXPECT_EQ(12, error_);
}

}  // namespace
}  // namespace testing
}  // namespace vorize
