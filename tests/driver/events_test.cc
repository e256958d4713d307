// The event sink as a host sees it: which drops and which damage a run
// reports, in what order, and that the sink cannot call back in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver_state.h"
#include "host/vz_host.h"
#include "testing/fake_platform.h"
#include "vorize/vorize.h"

namespace vorize {
namespace {

using host::ShortString;
using testing::TempDir;

// One line per raw record: trunk group 1-2, trunk 4-6, ORG 8-19, TER 21-32,
// date 34-41, start 43-50, duration 52-59, pulses 61-64, overflow 66,
// status 68, out-status 70, incoming marker 72.
constexpr char kIni[] =
    "[pbx]\nTG_POS=1\nTG_LEN=2\nTRUNK_POS=4\nTRUNK_LEN=3\nORG_POS=8\n"
    "ORG_LEN=12\nTER_POS=21\nTER_LEN=12\nDAY_POS=34\nMONTH_POS=37\n"
    "YEAR_POS=40\nTIMEHH_POS=43\nTIMEMM_POS=46\nTIMESS_POS=49\nLENHH_POS=52\n"
    "LENMM_POS=55\nLENSS_POS=58\nPULSES_POS=61\nPULSES_LEN=4\n"
    "OVER_FLOW_POS=66\nSTATUS_POS=68\nOUT_STATUS_POS=70\nIN_CALLS=Y\n"
    "IN_CHK_POS=72\nIN_CHK_STR=I\n";

// The fields of one raw record; by default the status is blank, overflow is '0', the call is
// outgoing and the date is fixed.
struct Line {
  const char* trunk;
  const char* org;
  const char* ter;
  const char* start;
  const char* duration;
  char status = ' ';
  char overflow = '0';
  bool incoming = false;
  const char* date = "15.03.24";
};

// Columns match kIni: "01 " fills 1-3, then trunk 4-6, ORG 8-19, TER 21-32, date 34-41, start
// 43-50, duration 52-59, pulses "   1" at 61-64, overflow 66, status 68, a blank at the out-status
// column 70, and the marker at 72. The 72 characters fit in the 80-byte buffer.
std::string Format(const Line& l) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "01 %-3s %-12s %-12s %-8s %-8s %-8s    1 %c %c   %c",
                l.trunk, l.org, l.ter, l.date, l.start, l.duration, l.overflow,
                l.status, l.incoming ? 'I' : ' ');
  return buf;
}

// An incoming record with the given status on the given trunk, a fixed ORG, the extension as TER
// and a ten-second duration.
Line Stage(char status, const char* trunk, const char* start,
           const char* ext = "3001") {
  Line l{trunk, "0301111111", ext, start, "00:00:10"};
  l.status = status;
  l.incoming = true;
  return l;
}

// An outgoing record with selectable overflow and status characters.
Line Outgoing(const char* trunk, const char* org, const char* ter,
              const char* start, const char* duration, char overflow = '0',
              char status = ' ') {
  Line l{trunk, org, ter, start, duration};
  l.overflow = overflow;
  l.status = status;
  return l;
}

// Events compare on kind, reason and store only; the sink checks entry_size separately.
struct Event {
  int32_t kind, reason, store;
  bool operator==(const Event& o) const {
    return kind == o.kind && reason == o.reason && store == o.store;
  }
};

// Lets gtest print events when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{" << e.kind << ", " << e.reason << ", " << e.store << "}";
}

class EventsTest : public ::testing::Test {
 protected:
  // Each test gets an INI in its own directory, an initialised handle, and the sink registered
  // with the fixture as context.
  void SetUp() override {
    testing::WriteFileBytes(dir_.File("pbx.ini"), kIni);
    handle_ = DrvGetHandle();
    ASSERT_NE(0, handle_);
    DrvInitDriver(handle_, ShortString(dir_.File("pbx.ini")).data(), 0);
    DrvSetEventSink(&Sink, this);
  }
  void TearDown() override {
    // The sink is removed before the handle is closed, so no later test calls into a destroyed
    // fixture.
    DrvSetEventSink(nullptr, nullptr);
    DrvProcessClose(handle_);
    driver::State().run.incoming.Discard();
    driver::State().run.overflow.Discard();
  }

  // Records every event, checks that a drop reports the entry size of its store, and calls back in
  // only when reenter_ is set.
  static void VZ_CALL Sink(void* context, const VzEvent* e) {
    auto* self = static_cast<EventsTest*>(context);
    self->events_.push_back({e->kind, e->reason, e->store});
    if (e->kind == VZ_EVENT_DROPPED) {
      EXPECT_EQ(e->store == VZ_STORE_SV ? VZ_SV_ENTRY_SIZE : VZ_OF_ENTRY_SIZE,
                e->entry_size);
    }
    if (self->reenter_) self->Reenter();
  }

  // Every entry point called from inside the sink is refused untouched.
  void Reenter() {
    EXPECT_EQ(0, DrvGetHandle());
    EXPECT_EQ(0, DrvProcessStart(ShortString(dir_.path()).data()));
    std::vector<std::string> lines = {Format(Stage('1', "099", "10:00:00"))};
    host::LineList list(&lines);
    std::vector<uint8_t> records(VZ_SLOT_SIZE * VZ_SLOT_COUNT, 0);
    uint8_t date[VZ_DATE_SIZE] = {};
    int32_t count = 0, reserved = 0, error = 0;
    EXPECT_EQ(VZ_RESULT_REJECTED,
              DrvProcessLine(handle_, list.list(), 0, records.data(), date,
                             &count, &reserved, &error));
    EXPECT_EQ(VZ_ERR_BAD_CALL, error);
    DrvProcessEnd(ShortString("").data());
    DrvInitDriver(handle_, ShortString(dir_.File("pbx.ini")).data(), 0);
    DrvProcessClose(handle_);
    DrvSetEventSink(nullptr, nullptr);  // ignored
    ++reentered_;
  }

  // Feeds one formatted line through a one-line list and a freshly prepared working record,
  // returning the result code.
  int32_t Run(const Line& line) {
    std::vector<std::string> lines = {Format(line)};
    host::LineList list(&lines);
    host::PrepareWorkingRecord(records_.data());
    uint8_t date[VZ_DATE_SIZE] = {};
    int32_t count = 0, reserved = 0, error = 0;
    return DrvProcessLine(handle_, list.list(), 0, records_.data(), date,
                          &count, &reserved, &error);
  }

  // The result is not checked; tests read the events and store counts instead.
  void Start() { DrvProcessStart(ShortString(dir_.path()).data()); }

  testing::FakePlatform fake_;
  TempDir dir_;
  int32_t handle_ = 0;
  std::vector<Event> events_;
  bool reenter_ = false;
  int reentered_ = 0;
  // Room for every slot of the working records.
  std::vector<uint8_t> records_ = std::vector<uint8_t>(VZ_SLOT_SIZE * VZ_SLOT_COUNT);
};

constexpr int32_t kDropped = VZ_EVENT_DROPPED;

// Each case runs its lines in a fresh run and expects exactly the listed events in order.
TEST_F(EventsTest, EachDropReasonFromRawRecords) {
  const struct {
    const char* what;
    std::vector<Line> lines;
    std::vector<Event> want;
  } cases[] = {
      {"a second stage 1 on the trunk replaces the first",
       {Stage('1', "010", "09:00:00"), Stage('1', "010", "09:05:00")},
       {{kDropped, VZ_DROP_REPLACED, VZ_STORE_SV}}},
      {"a stage 2 ten seconds off",
       {Stage('1', "010", "09:00:00"), Stage('2', "010", "09:00:10")},
       {{kDropped, VZ_DROP_UNMATCHED, VZ_STORE_SV}}},
      {"a continuation with another TER",
       {Outgoing("020", "3003", "0891111111", "09:10:00", "00:10:00", '1'),
        Outgoing("020", "3003", "0892222222", "09:20:00", "00:01:00")},
       {{kDropped, VZ_DROP_UNMATCHED, VZ_STORE_OF}}},
      {"a merged continuation refused for its extension",
       {Outgoing("021", "30-4", "0893333333", "09:30:00", "00:05:00", '1'),
        Outgoing("021", "30-4", "0893333333", "09:35:00", "00:01:00")},
       {{kDropped, VZ_DROP_UNUSED, VZ_STORE_OF}}},
      {"a stage 2 after a stage 5",
       {Stage('1', "030", "10:00:00"), Stage('5', "030", "10:00:03"),
        Stage('2', "030", "10:00:05")},
       {{kDropped, VZ_DROP_UNUSED, VZ_STORE_SV}}},
      {"an outgoing status 0 record",
       {Stage('1', "040", "10:10:00"),
        Outgoing("040", "3006", "0896666666", "10:10:02", "00:00:30", '0',
                 '0')},
       {{kDropped, VZ_DROP_UNUSED, VZ_STORE_SV}}},
      {"a refused stage 1 takes and puts nothing",
       {Stage('1', "050", "10:00:00"),
        [] {
          Line l = Stage('1', "050", "10:00:00");
          // A non-digit in the month column refuses this stage 1, so the first one stays and the
          // later stage 2 joins it without any event.
          l.date = "15.0#.24";
          return l;
        }(),
        Stage('2', "050", "10:00:05")},
       {}},
      {"stages that join report nothing",
       {Stage('1', "060", "10:00:00"), Stage('2', "060", "10:00:05"),
        Stage('6', "060", "10:00:05")},
       {}},
  };
  // End with "dummy" so nothing is saved, then InitDriver empties PROC.SV and the overflow store
  // is discarded, so every case starts with both stores empty.
  for (const auto& c : cases) {
    events_.clear();
    Start();
    for (const Line& l : c.lines) Run(l);
    EXPECT_EQ(c.want, events_) << c.what;
    DrvProcessEnd(ShortString("dummy").data());
    // Clears the discard events that the following InitDriver reports.
    events_.clear();
    DrvInitDriver(handle_, ShortString(dir_.File("pbx.ini")).data(), 0);
    driver::State().run.overflow.Discard();
  }
}

// 101 stage 1 records on trunks 100 to 200 evict exactly one entry.
TEST_F(EventsTest, EvictedAndDiscarded) {
  Start();
  char trunk[8];
  for (int i = 0; i < 101; ++i) {
    std::snprintf(trunk, sizeof trunk, "%03d", 100 + i);
    Run(Stage('1', trunk, "11:00:00"));
  }
  ASSERT_EQ(1u, events_.size());
  EXPECT_EQ((Event{kDropped, VZ_DROP_EVICTED, VZ_STORE_SV}), events_[0]);

  // Over a "dummy" end the stores stay open; the next start discards what
  // they held, PROC.SV first, oldest first.
  Run(Outgoing("020", "3003", "0891111111", "09:10:00", "00:10:00", '1'));
  DrvProcessEnd(ShortString("dummy").data());
  events_.clear();
  Start();
  // All 101 held entries are reported as discarded, the SV ones before the single OF one.
  ASSERT_EQ(101u, events_.size());
  EXPECT_EQ((Event{kDropped, VZ_DROP_DISCARDED, VZ_STORE_SV}), events_[0]);
  EXPECT_EQ((Event{kDropped, VZ_DROP_DISCARDED, VZ_STORE_OF}), events_[100]);

  // DrvInitDriver empties PROC.SV only.
  Run(Stage('1', "010", "09:00:00"));
  Run(Outgoing("020", "3003", "0891111111", "09:10:00", "00:10:00", '1'));
  events_.clear();
  DrvInitDriver(handle_, ShortString(dir_.File("pbx.ini")).data(), 0);
  EXPECT_EQ((std::vector<Event>{{kDropped, VZ_DROP_DISCARDED, VZ_STORE_SV}}),
            events_);
}

// Damage found at start is reported in order: the table, then PROC.SV, then PROC.OF, and an empty
// PROC.OF counts as a bad entry size too.
TEST_F(EventsTest, DamageIsReportedAtStartBeforeTheEntriesAreUsed) {
  testing::WriteFileBytes(dir_.File("PROC.SV"), "junk");
  testing::WriteFileBytes(dir_.File("PROC.OF"), "");
  std::string table(26, '\0');
  table[0] = 1;  // one entry, none in the file
  testing::WriteFileBytes(dir_.File("TRUVCNVT.INT"), table);
  // The table is opened by bare name, in the current directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current directory is restored right after Start so other tests see the original one.
  std::filesystem::current_path(dir_.path());
  Start();
  std::filesystem::current_path(previous);
  EXPECT_EQ((std::vector<Event>{
                {VZ_EVENT_DAMAGED, VZ_DAMAGE_SIZE, VZ_STORE_TABLE},
                {VZ_EVENT_DAMAGED, VZ_DAMAGE_ENTRY_SIZE, VZ_STORE_SV},
                {VZ_EVENT_DAMAGED, VZ_DAMAGE_ENTRY_SIZE, VZ_STORE_OF}}),
            events_);
  // Each damaged file is kept under its name with ".damaged" added.
  EXPECT_TRUE(testing::FileExists(dir_.File("PROC.SV.damaged")));
  EXPECT_TRUE(testing::FileExists(dir_.File("PROC.OF.damaged")));
}

// The second stage 1 on the trunk replaces the first, so the sink runs once with reenter_ set.
TEST_F(EventsTest, TheSinkCannotCallBackIn) {
  Start();
  reenter_ = true;
  Run(Stage('1', "010", "09:00:00"));
  Run(Stage('1', "010", "09:05:00"));  // replaced: the sink runs
  reenter_ = false;
  EXPECT_EQ(1, reentered_);
  EXPECT_EQ(0, DrvLastError());
  // Nothing the sink tried took effect: the handle works, the sink is still
  // registered, the run is still open.
  events_.clear();
  // A third stage 1 is accepted and replaces again, giving one event, so the sink is still
  // registered and the incoming store still holds one entry.
  EXPECT_EQ(VZ_RESULT_ACCEPTED, Run(Stage('1', "010", "09:10:00")));
  EXPECT_EQ(1u, events_.size());
  EXPECT_EQ(1, driver::State().run.incoming.count());
}

// With no sink registered the same replacement happens without any call.
TEST_F(EventsTest, NoSinkNoCalls) {
  DrvSetEventSink(nullptr, nullptr);
  Start();
  Run(Stage('1', "010", "09:00:00"));
  Run(Stage('1', "010", "09:05:00"));
  EXPECT_TRUE(events_.empty());
}

}  // namespace
}  // namespace vorize
