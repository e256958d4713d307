// Pattern layouts end to end: a printout described by regular expressions
// with named fields, run through the driver by `vorize run`. Each case is a
// small layout and printout with the call the driver delivers, or the report
// the user gets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// When `report` is non-null the test checks only that text and ignores `call`; otherwise it checks
// each entry of `call`, so an empty `call` with no report checks only that exactly one call was
// delivered.
struct Case {
  // Becomes the instance's test name through the name generator in INSTANTIATE_TEST_SUITE_P, so it
  // must be unique among the cases and made only of letters, digits and underscores.
  const char* name;
  // The body of section [vorize.pattern], and anything after it.
  const char* layout;
  // Written verbatim to printout.txt as the run's only input file.
  const char* printout;
  // Fields of the first delivered call ("key=value", values as JSON writes
  // them without quotes), or empty when `report` is expected instead.
  std::vector<std::string> call;
  // Text the run writes to standard error.
  const char* report = nullptr;
};

// One line: date, start, duration, extension, number.
constexpr char kPlain[] =
    "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<duration>\\S+) "
    "(?<extension>\\d+) (?<number>\\d+)$\n";

// Expected values follow from the printed text. A duration of 0:02:41 gives 2*60+41 = 161 seconds.
// 0100:00:05 under HHHH:MM:SS gives 100*3600+5 = 360005, and 62'05" under MM'SS" gives 62*60+5 =
// 3725. An end of 10:00:00 with 0:10:00 gives start 09:50:00. Joining the overflow segments of
// 1:00:00 and 0:30:00 gives 5400. Held cases expect the summary line, because a held record puts
// nothing on stdout.
const Case kCases[] = {
    {"DefaultsReadDayFirstDateAndClockTimes", kPlain,
     "15.03.24 09:12:05 0:02:41 201 0301234567\n",
     {"date=2024-03-15", "start=09:12:05", "duration=161", "extension=201",
      "party_number=0301234567", "direction=outgoing"}},
    {"MonthFirstDateWithFourDigitYear",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+)$\n"
     "date_format = MM/DD/YYYY\n",
     "03/15/2024 09:12 201\n", {"date=2024-03-15", "start=09:12:00"}},
    {"DateWithoutYearTakesTodaysRule",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+)$\n"
     "date_format = DD.MM\n",
     "15.03 09:12 201\n", {"date=2024-03-15"}},
    {"YearMonthAndDayApart",
     "record1 = ^(?<year>\\d+)-(?<month>\\d+)-(?<day>\\d+) (?<start>\\S+) "
     "(?<extension>\\d+)$\n",
     "2024-3-5 23:59:59 201\n", {"date=2024-03-05", "start=23:59:59"}},
    {"TwelveHourClockWithPmMarker",
     "record1 = ^(?<start>\\S+) (?<extension>\\d+) (?<date>\\S+)$\n"
     "time_format = HH:MM[:SS][AP]\n",
     "09:05:30PM 201 15.03.24\n", {"start=21:05:30"}},
    {"OneLetterMarkerAndMidnight",
     "record1 = ^(?<start>\\S+) (?<extension>\\d+) (?<date>\\S+)$\n"
     "time_format = H:MMAP\n",
     "12:05a 201 15.03.24\n", {"start=00:05:00"}},
    {"EndAndDurationGiveTheStart",
     "record1 = ^(?<date>\\S+) (?<end>\\S+) (?<duration>\\S+) "
     "(?<extension>\\d+)$\n",
     "15.03.24 10:00:00 0:10:00 201\n",
     {"start=09:50:00", "duration=600"}},
    {"DurationOfHundredsOfHours",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<duration>\\S+) "
     "(?<extension>\\d+)$\n"
     "duration_format = HHHH:MM:SS\n",
     "15.03.24 09:00:00 0100:00:05 201\n", {"duration=360005"}},
    {"DurationInMinutesAndSeconds",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<duration>\\S+) "
     "(?<extension>\\d+)$\n"
     "duration_format = MM'SS\"\n",
     "15.03.24 09:00:00 62'05\" 201\n", {"duration=3725"}},
    {"DurationAsSecondsCount",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) S=(?<duration_seconds>\\d+) "
     "(?<extension>\\d+)$\n",
     "15.03.24 09:00:00 S=1840 201\n", {"duration=1840"}},
    {"TrunkGroupTrunkAccountCostAndPulses",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+) "
     "TG(?<trunk_group>\\d+) T(?<trunk>\\d+) A(?<account>\\d+) "
     "C(?<cost>\\S+) P(?<pulses>\\d+)$\n",
     "15.03.24 09:00:00 201 TG12 T7 A4711 C1.25 P5\n",
     {"trunk_group=12", "trunk=7", "account=4711", "cost=1.25", "pulses=5"}},
    {"ZeroPaddedAmountsLongerThanTheirColumnsKeepTheirValue",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+) "
     "C(?<cost>\\S+) P(?<pulses>\\d+)$\n",
     "15.03.24 09:00:00 201 C-0000000000012.5 P0000000005\n",
     {"cost=-12.5", "pulses=5"}},
    {"CostTooLongForItsColumnIsRefused",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+) "
     "C(?<cost>\\S+)$\n",
     "15.03.24 09:00:00 201 C1234567890123\n", {},
     "1: refused, error 32 ErrCost"},
    {"IncomingCodeSwapsTheParties",
     "record1 = ^(?<direction>[IO]) (?<date>\\S+) (?<start>\\S+) "
     "(?<extension>\\d+) (?<number>\\d+)$\n"
     "incoming = I|T\noutgoing = O\n",
     "I 15.03.24 09:00:00 202 0401555123\n",
     {"direction=incoming", "extension=202", "party_number=0401555123"}},
    {"OutgoingCodeOfSeveral",
     "record1 = ^(?<direction>\\d) (?<date>\\S+) (?<start>\\S+) "
     "(?<extension>\\d+) (?<number>\\d+)$\n"
     "incoming = 1|3\noutgoing = 2|4\n",
     "4 15.03.24 09:00:00 203 08001234567\n",
     {"direction=outgoing", "extension=203", "party_number=08001234567"}},
    {"UnknownDirectionCodeIsReported",
     "record1 = ^(?<direction>\\S) (?<date>\\S+) (?<start>\\S+) "
     "(?<extension>\\d+)$\n"
     "incoming = I\noutgoing = O\n",
     "X 15.03.24 09:00:00 201\n", {},
     "1: not run: direction code \"X\" is neither incoming nor outgoing"},
    {"PrivateMarker",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+)"
     "(?: (?<private>P))?$\n",
     "15.03.24 09:00:00 201 P\n", {"private=1"}},
    {"ServiceTextByTheConfiguredCodes",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+) "
     "(?<service>\\w+)$\n"
     "[pbx]\nIS_FAX_CODE=FAX\n",
     "15.03.24 09:00:00 201 FAX\n", {"service=3"}},
    {"OutStatusOneBillsTheOriginatingExtension",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+) "
     "(?<out_status>\\d) (?<billed_to>\\d+)$\n",
     "15.03.24 09:00:00 201 1 305\n", {"extension=305"}},
    {"IncomingStageIsHeld",
     "record1 = ^(?<direction>I) (?<status>\\d) (?<date>\\S+) "
     "(?<start>\\S+) TG(?<trunk_group>\\d+) T(?<trunk>\\d+) "
     "(?<extension>\\d+)$\n"
     "incoming = I\n",
     "I 1 15.03.24 09:00:00 TG1 T4 202\n", {},
     "0 calls delivered, 1 held"},
    {"OverflowSegmentIsHeld",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<duration>\\S+) "
     "(?<extension>\\d+) (?<number>\\d+)(?<overflow> \\+)?$\n",
     "15.03.24 09:00:00 1:00:00 201 0301234567 +\n", {},
     "0 calls delivered, 1 held"},
    {"OverflowSegmentsJoin",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<duration>\\S+) "
     "(?<extension>\\d+) (?<number>\\d+)(?<overflow> \\+)?$\n",
     "15.03.24 09:00:00 1:00:00 201 0301234567 +\n"
     "15.03.24 10:00:00 0:30:00 201 0301234567\n",
     {"start=09:00:00", "duration=5400", "extension=201"}},
    {"HeaderDateIsCarried",
     "header = ^PAGE \\d+ DATE (?<date>\\S+)\n"
     "record1 = ^(?<start>\\d\\S+) (?<extension>\\d+)$\n",
     "PAGE 1 DATE 14.03.24\nPAGE 2 DATE 15.03.24\n09:00:00 201\n",
     {"date=2024-03-15"}},
    {"RecordOfTwoLines",
     "record1 = ^(?<date>\\S+) (?<start>\\S+)\\n +(?<extension>\\d+) "
     "(?<number>\\d+)$\n"
     "lines = 2\n",
     "15.03.24 09:00:00\n  201 0301234567\n",
     {"extension=201", "party_number=0301234567"}},
    {"MonthThirteenGoesToTheDriverAsPrinted", kPlain,
     "15.13.24 09:12:05 0:02:41 201 0301234567\n", {},
     "1: refused, error 20 ErrDate"},
    {"HourTwentyFiveGoesToTheDriverAsPrinted", kPlain,
     "15.03.24 25:00:00 0:02:41 201 0301234567\n", {},
     "1: refused, error 22 ErrTime"},
    // Values that do not fit their notation are refused even where, cut to
    // the canonical columns, they would read as another valid value.
    {"FourDigitYearUnderTwoDigitNotationIsRefused", kPlain,
     "15.03.2024 09:12:05 0:02:41 201 0301234567\n", {},
     "1: refused, error 20 ErrDate"},
    {"RefusalSaysWhichValueDidNotFit", kPlain,
     "15.03.24 9.12 0:02:41 201 0301234567\n", {},
     "? start \"9.12\" does not fit time_format \"HH:MM[:SS][AP]\""},
    {"UnfitDateWithoutYearIsRefused",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+)$\n"
     "date_format = DD.MM\n",
     "15.03.2024 09:12 201\n", {}, "1: refused, error 20 ErrDate"},
    {"MonthOfThreeDigitsIsRefused",
     "record1 = ^(?<year>\\d+)-(?<month>\\d+)-(?<day>\\d+) (?<start>\\S+) "
     "(?<extension>\\d+)$\n",
     "2024-123-5 09:00:00 201\n", {}, "1: refused, error 20 ErrDate"},
    {"TimeWithoutSeparatorIsRefused", kPlain,
     "15.03.24 0915 0:02:41 201 0301234567\n", {},
     "1: refused, error 22 ErrTime"},
    {"DurationWithoutSeparatorIsRefused", kPlain,
     "15.03.24 09:12:05 0241 201 0301234567\n", {},
     "1: refused, error 24 ErrDuration"},
    {"SecondsCountTooLongForItsColumnIsRefused",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) S=(?<duration_seconds>\\d+) "
     "(?<extension>\\d+)$\n",
     "15.03.24 09:00:00 S=12345678 201\n", {},
     "1: refused, error 24 ErrDuration"},
    {"UnmatchedRecordNamesWhereTheClosestPatternStopped",
     "record1 = ^(?<date>\\S+) (?<start>\\S+) EXT (?<extension>\\d+)$\n"
     "record2 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+) DIAL\n",
     "15.03.24 09:00:00 201 0301\n", {},
     "1: not run: no record pattern matches; record2 came closest and "
     "stopped at line 1, column 23"},
    {"PatternThatRunsIntoItsLimitsMatchesNothing",
     "record1 = ^(?<extension>(a+)+)$\n",
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab\n",
     {}, "1: not run: no record pattern matches; record1 came closest"},
};

// ToolTest supplies Write, MakeDir, Vorize and Lines, the helpers the test body uses;
// WithParamInterface feeds it one Case at a time.
class PatternLayoutTest : public ToolTest,
                          public ::testing::WithParamInterface<Case> {};

// The layout is prefixed with the [vorize.pattern] section header. The printout and a run
// directory are written, and `vorize run` is asked for JSON lines so that each expected field can
// be looked up by name.
TEST_P(PatternLayoutTest, GivesTheCallOrTheReport) {
  const Case& c = GetParam();
  const std::string ini =
      Write("layout.ini", std::string("[vorize.pattern]\n") + c.layout);
  const std::string printout = Write("printout.txt", c.printout);
  const std::string run_dir = MakeDir("run");
  Result r = Vorize({"run", "--format", "json", "--ini", ini, "--run-dir",
                     run_dir, printout});
  // Status 0 is required even where a record is refused, held or not run, because those outcomes
  // are reported on stderr and do not fail the run.
  ASSERT_EQ(r.status, 0) << r.err;
  // A reported case must also deliver nothing, so a report alongside a delivered call still fails.
  if (c.report != nullptr) {
    EXPECT_THAT(r.err, HasSubstr(c.report));
    EXPECT_EQ(r.out, "");
    return;
  }
  const std::vector<std::string> rows = Lines(r.out);
  // Exactly one call is expected. OverflowSegmentsJoin has two printout lines but delivers one
  // joined call.
  ASSERT_EQ(rows.size(), 1u) << r.err;
  const nlohmann::json call = nlohmann::json::parse(rows[0]);
  for (const std::string& field : c.call) {
    const size_t eq = field.find('=');
    const std::string key = field.substr(0, eq);
    // at() throws for a missing key, so a field absent from the call fails the test instead of
    // being compared with null.
    const nlohmann::json& value = call.at(key);
    // Strings are compared without quotes, and other values through dump(), so 161 reads "161",
    // 1.25 reads "1.25" and a private flag of 1 reads "1", matching how `call` entries are
    // spelled.
    EXPECT_EQ(value.is_string() ? value.get<std::string>() : value.dump(),
              field.substr(eq + 1))
        << key;
  }
}

// The generator names each instance after Case::name, so a failure names the case that broke.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternLayoutTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

// A page header's fields hold until the next header and within its own
// input only; a header inside a record cuts the record short.
TEST_F(ToolTest, PatternLayoutHeadersBelongToTheirInput) {
  const std::string ini = Write(
      "layout.ini",
      "[vorize.pattern]\n"
      "header = ^DATE (?<date>\\S+)\n"
      "record1 = ^(?<start>\\d\\S+) (?<extension>\\d+)(?:\\n(?<number>\\d+))?$\n"
      "record_start = ^\\d\\d:\n"
      "lines = 2\n");
  const std::string first = Write("first.txt",
                                  "DATE 15.03.24\n09:00:00 201\n0301\n"
                                  "09:05:00 202\nDATE 16.03.24\n");
  const std::string second = Write("second.txt", "09:10:00 203\n0302\n");
  // No --format is given, so output is CSV and its first row is the column header.
  Result r = Vorize({"run", "--ini", ini, "--run-dir", MakeDir("run"), first,
                     second});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = Lines(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out;
  EXPECT_THAT(rows[1], HasSubstr("2024-03-15,09:00:00,"));
  EXPECT_THAT(r.err, HasSubstr("first.txt:4: not run: the header line at "
                               "line 5 comes after 1 of the 2 lines"));
  // The second file has no header: its record has no date to give.
  EXPECT_THAT(r.err, HasSubstr("second.txt:1-2: refused, error 20 ErrDate"));
  EXPECT_THAT(r.err, HasSubstr("1 cut short by a header line"));
}

// check shows what a pattern layout does to each sample record: the
// generated section, the captured fields marked under the record, the
// canonical line and the driver's verdict.
TEST_F(ToolTest, CheckShowsEachStepOfAPatternLayout) {
  // check runs on a bundled example with 7 given as --records. Each expected piece is matched as a
  // substring of stdout, so their order is not checked.
  Result r = Vorize({"check", "--ini", Example("direction-codes/layout.ini"),
                     "--records", "7",
                     Example("direction-codes/printout.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The pieces cover a key of the generated section, the letter row marking the sample's captured
  // columns, and the captured values. They also cover the canonical line with the date turned year
  // first, the resulting call, and a record not run for direction code 9.
  for (const char* shown : {
           "layout version 1), which the driver reads with this generated "
           "section:",
           "  IN_CHK_STR=I\n",
           "  1  | 1 15/03/2024 9:15a   00:00:35 03  0401555123    202\n"
           "     | i dddddddddd sssss   uuuuuuuu tt  nnnnnnnnnn    xxx\n",
           "  record2: direction=\"1\"  date=\"15/03/2024\"  start=\"9:15a\"",
           "  canonical line:\n     | I     0 0 24.03.15 09:15:00      35",
           "  -> call:\n       date=\"2024-03-15\"  start=\"09:15:00\"",
           "  -> not run: direction code \"9\" is neither incoming nor "
           "outgoing",
       }) {
    EXPECT_THAT(r.out, HasSubstr(shown));
  }
}

// A record pattern that gives the driver no date or no time, counting what
// the header carries, is named in check's warnings and at the start of a run.
TEST_F(ToolTest, RecordPatternsWithoutDateOrTimeAreWarnedOf) {
  // Pairs a layout with the warning it must cause; both check and run are held to the same text.
  struct WarningCase {
    const char* layout;  // the body of [vorize.pattern]
    const char* warning;  // null: none expected
  };
  // record2 lacks start; record1 has month and year but no day and no header; record2 lacks the
  // end that record1 uses with duration; the last gets its date from the header, so no warning is
  // due.
  const WarningCase kWarningCases[] = {
      {"record1 = ^(?<date>\\S+) (?<start>\\S+) (?<extension>\\d+)$\n"
       "record2 = ^(?<date>\\S+) X (?<extension>\\d+)$\n",
       "[vorize.pattern] record2: captures no start: the driver reads the "
       "time of every call it matches as 00:00:00"},
      {"record1 = ^(?<month>\\d+)/(?<year>\\d+) (?<start>\\S+)$\n",
       "[vorize.pattern] record1: captures no date (date, or month and day) "
       "and no header carries one"},
      {"record1 = ^(?<date>\\S+) (?<end>\\S+) (?<duration>\\S+)$\n"
       "record2 = ^(?<date>\\S+) (?<duration>\\S+)$\n",
       "[vorize.pattern] record2: captures no end"},
      {"header = ^DATE (?<date>\\S+)\n"
       "record1 = ^(?<start>\\S+) (?<extension>\\d+)$\n",
       nullptr},
  };
  // SCOPED_TRACE adds the layout to any failure inside the loop, since all cases share one
  // assertion site.
  for (const WarningCase& c : kWarningCases) {
    SCOPED_TRACE(c.layout);
    const std::string ini =
        Write("layout.ini", std::string("[vorize.pattern]\n") + c.layout);
    Result check = Vorize({"check", "--ini", ini});
    ASSERT_EQ(check.status, 0) << check.err;
    // The input is empty, so whatever warning the run prints comes from reading the layout at
    // startup, not from any record.
    Result run = Vorize({"run", "--ini", ini, "--run-dir", MakeDir("run"),
                         Write("empty.txt", "")});
    ASSERT_EQ(run.status, 0) << run.err;
    // With no warning due, check must print its no-warnings line and run must print no "warning:"
    // at all.
    if (c.warning == nullptr) {
      EXPECT_THAT(check.out, HasSubstr("\nNo warnings.\n"));
      EXPECT_THAT(run.err, Not(HasSubstr("warning:")));
      continue;
    }
    // check prints the warning on stdout after a newline; run prints it on stderr behind the
    // command name.
    EXPECT_THAT(check.out, HasSubstr(std::string("\nwarning: ") + c.warning));
    EXPECT_THAT(run.err,
                HasSubstr(std::string("vorize run: warning: ") + c.warning));
  }
}

// The canonical line is a stored format: the overflow store compares texts
// cut from it across runs, so its columns must never move. Every field at
// its column, as version 1 froze them.
TEST_F(ToolTest, CanonicalLineColumnsAreFrozen) {
  // One capture for each canonical field, in the order they appear on the canonical line. outgoing
  // = O makes the direction code accepted.
  const std::string ini = Write(
      "layout.ini",
      "[vorize.pattern]\n"
      "record1 = ^(?<direction>\\S) (?<status>\\S) (?<out_status>\\S) "
      "(?<overflow>\\S) (?<private>\\S) (?<date>\\S+) (?<start>\\S+) "
      "(?<duration_seconds>\\d+) (?<trunk_group>\\d+) (?<trunk>\\d+) "
      "(?<extension>\\d+) (?<number>\\d+) (?<account>\\d+) (?<cost>\\S+) "
      "(?<pulses>\\d+) (?<service>\\S+) (?<billed_to>\\d+)$\n"
      "outgoing = O\n");
  const std::string sample = Write(
      "sample.txt",
      "O 1 2 + P 15.03.24 09:15:00 161 12 7 201 0301234567 4711 1.25 5 FAX "
      "305\n");
  Result r = Vorize({"check", "--ini", ini, sample});
  ASSERT_EQ(r.status, 0) << r.err;
  // The expected text shows the overflow "+" and the private "P" both written as 1, and the date
  // 15.03.24 written year first as 24.03.15. Every value is padded into its fixed column, so any
  // change to this spacing is a change to the stored format.
  EXPECT_THAT(r.out, HasSubstr(
      "  canonical line:\n     | "
      "O 1 2 1 1 24.03.15 09:15:00     161 12     7      201                "
      "      0301234567               4711         1.25         5        FAX "
      "       305\n"));
}

// Mistakes in the layout itself stop the command before any input is read,
// naming the key at fault.
TEST_F(ToolTest, PatternLayoutMistakesAreErrors) {
  // Several messages are only prefixes, such as "record1: " or "time_format: ", because just the
  // naming of the key at fault is checked.
  struct Mistake {
    const char* layout;
    const char* message;
  };
  // The cases cover an unknown capture name, date mixed with year, and start in some patterns but
  // end in others. They also cover an unclosed group, a [pbx] key the pattern layout forbids, and
  // "line" for "lines". The rest are a direction capture with no codes, a bad time notation, a
  // header without a record pattern, and keys left in [vorize].
  const Mistake kMistakes[] = {
      {"[vorize.pattern]\nrecord1 = (?<dialled>\\d+)\n",
       "record1: unknown field name \"dialled\""},
      {"[vorize.pattern]\nrecord1 = (?<date>\\S+) (?<year>\\d+)\n",
       "record1: \"date\" together with \"year\""},
      {"[vorize.pattern]\nrecord1 = (?<start>\\S+)\nrecord2 = (?<end>\\S+)\n",
       "some patterns name \"start\" and others \"end\""},
      {"[vorize.pattern]\nrecord1 = (?<extension>\\d+\n", "record1: "},
      {"[vorize.pattern]\nrecord1 = (?<extension>\\d+)\n[pbx]\nTER_POS=5\n",
       "[pbx] TER_POS cannot be set in a pattern layout"},
      {"[vorize.pattern]\nrecord1 = (?<extension>\\d+)\nline = 2\n",
       "unknown key \"line\""},
      {"[vorize.pattern]\nrecord1 = (?<direction>\\S) (?<extension>\\d+)\n",
       "neither \"incoming\" nor \"outgoing\""},
      {"[vorize.pattern]\nrecord1 = (?<extension>\\d+)\n"
       "time_format = HH:MQ\n",
       "time_format: "},
      {"[vorize.pattern]\nheader = x\n", "names no record pattern"},
      {"[vorize.pattern]\nrecord1 = (?<extension>\\d+)\n[vorize]\nlines=2\n",
       "move the keys of section [vorize] there"},
  };
  // A valid one-line printout, so any failure must come from the layout rather than the input.
  const std::string printout = Write("printout.txt", "201\n");
  for (const Mistake& m : kMistakes) {
    SCOPED_TRACE(m.layout);
    const std::string ini = Write("layout.ini", m.layout);
    // Both commands must reject the layout with status 1 and nothing on stdout, and they must name
    // the key on stderr.
    for (const char* command : {"run", "check"}) {
      Result r = Vorize({command, "--ini", ini, printout});
      EXPECT_EQ(r.status, 1) << command;
      EXPECT_THAT(r.err, HasSubstr(m.message)) << command;
      EXPECT_EQ(r.out, "") << command;
    }
  }
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
