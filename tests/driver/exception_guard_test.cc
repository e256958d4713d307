// No exception crosses the entry points: a platform that throws, with
// std::bad_alloc or with something no code of ours raises, makes every entry
// point return normally, and DrvLastError then answers the out-of-memory code.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "driver/driver_state.h"
#include "host/vz_host.h"
#include "platform/platform.h"
#include "testing/fake_platform.h"
#include "vorize/vorize.h"

namespace vorize {
namespace {

using host::ShortString;
using testing::FakePlatform;
using testing::TempDir;

struct Thrower {
  const char* name;
  std::function<void()> raise;
};

void PrintTo(const Thrower& thrower, std::ostream* out) {
  *out << thrower.name;
}

const Thrower kThrowers[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }},
    {"unknown", [] { throw 42; }},
};

class ExceptionGuard : public ::testing::TestWithParam<Thrower> {
 protected:
  void SetUp() override {
    testing::WriteFileBytes(dir_.File("pbx.ini"),
                            "[pbx]\nORG_POS=1\nORG_LEN=4\n");
    handle_ = DrvGetHandle();
    ASSERT_NE(handle_, 0);
    DrvInitDriver(handle_, ShortString(dir_.File("pbx.ini")).data(), 0);
    ASSERT_EQ(DrvLastError(), 0);
  }
  void TearDown() override {
    platform_.fault = nullptr;
    for (int32_t h = 1; h <= VZ_MAX_HANDLES; ++h) DrvProcessClose(h);
    driver::State().run.incoming.Discard();
    driver::State().run.overflow.Discard();
  }

  // Runs `call` with every platform call throwing; the call must reach the
  // platform and come back with the out-of-memory code recorded.
  void ExpectGuarded(const char* entry, const std::function<void()>& call) {
    SCOPED_TRACE(entry);
    DrvProcessVer(version_);  // leaves DrvLastError at 0
    platform_.calls = 0;
    platform_.fault = GetParam().raise;
    EXPECT_NO_THROW(call());
    platform_.fault = nullptr;
    EXPECT_GT(platform_.calls, 0) << "the platform was never reached";
    EXPECT_EQ(DrvLastError(), platform::OutOfMemoryError());
  }

  FakePlatform platform_;
  TempDir dir_;
  int32_t handle_ = 0;
  uint8_t version_[VZ_VERSION_SIZE] = {};
};

TEST_P(ExceptionGuard, EveryEntryPointReturnsWithTheOutOfMemoryCode) {
  const std::vector<uint8_t> ini = ShortString(dir_.File("pbx.ini"));
  const std::vector<uint8_t> run_dir = ShortString(dir_.path());

  ExpectGuarded("DrvInitDriver",
                [&] { DrvInitDriver(handle_, ini.data(), 0); });
  ExpectGuarded("DrvProcessStart",
                [&] { EXPECT_EQ(DrvProcessStart(run_dir.data()), 0); });

  // A started run, so that the line and the end reach the platform.
  DrvInitDriver(handle_, ini.data(), 0);
  ASSERT_EQ(DrvProcessStart(run_dir.data()), 1);
  std::vector<std::string> lines = {"1234"};
  host::LineList list(&lines);
  std::vector<uint8_t> records(VZ_SLOT_SIZE * VZ_SLOT_COUNT, 0);
  uint8_t date[VZ_DATE_SIZE] = {};
  int32_t count = 0, reserved = 0, error = 0;
  ExpectGuarded("DrvProcessLine", [&] {
    int32_t result = DrvProcessLine(handle_, list.list(), 0, records.data(),
                                    date, &count, &reserved, &error);
    EXPECT_TRUE(result == VZ_RESULT_ACCEPTED || result == VZ_RESULT_REJECTED);
  });
  ExpectGuarded("DrvProcessEnd", [&] { DrvProcessEnd(run_dir.data()); });

  // The driver stays usable once the platform behaves again.
  DrvProcessEnd(run_dir.data());
  EXPECT_EQ(DrvLastError(), 0);
}

INSTANTIATE_TEST_SUITE_P(Throwers, ExceptionGuard,
                         ::testing::ValuesIn(kThrowers),
                         [](const ::testing::TestParamInfo<Thrower>& case_info) {
                           return std::string(case_info.param.name);
                         });

}  // namespace
}  // namespace vorize
