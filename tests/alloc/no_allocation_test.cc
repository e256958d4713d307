// DrvProcessLine allocates nothing on the heap once a run is going: after
// the first few raw records (which may set up process-wide state), many more
// go through with not one call of operator new or malloc.
//
// This binary replaces the global operator new and, on glibc without a
// sanitizer (which brings its own allocator), malloc, calloc and realloc, so
// it is built apart from the other tests.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "host/vz_host.h"
#include "testing/fake_platform.h"
#include "vorize/vorize.h"

namespace {

bool g_counting = false;
uint64_t g_news = 0;
uint64_t g_mallocs = 0;
// Where the self-check keeps what it allocates, so that no allocation is
// optimised away.
void* volatile g_kept = nullptr;

}  // namespace

void* operator new(std::size_t n) {
  if (g_counting) ++g_news;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t align) {
  if (g_counting) ++g_news;
  std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
// GCC takes free() on what its new gave for a mismatch; here it is the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#if VORIZE_HOOK_MALLOC
extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);

void* malloc(std::size_t n) noexcept {
  if (g_counting) ++g_mallocs;
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  if (g_counting) ++g_mallocs;
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) noexcept {
  if (g_counting) ++g_mallocs;
  return __libc_realloc(p, n);
}
}
#endif

namespace vorize {
namespace {

using host::ShortString;
using testing::TempDir;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The raw records of an example printout: `lines` lines each, page headers
// and blank lines left out.
std::vector<std::vector<std::string>> RawRecords(const std::string& path,
                                                 size_t lines) {
  std::vector<std::vector<std::string>> records;
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> record;
  while (std::getline(in, line)) {
    if (line.empty() || line.rfind("EXCHANGE", 0) == 0 ||
        line.rfind("DATE", 0) == 0) {
      continue;
    }
    record.push_back(line);
    if (record.size() == lines) {
      records.push_back(record);
      record.clear();
    }
  }
  return records;
}

// A conversion table file (TRUVCNVT.INT) of prefix -> extension pairs.
std::string TableFile(
    const std::vector<std::pair<std::string, std::string>>& entries) {
  constexpr size_t kEntry = 26, kKey = 0, kValue = 17;
  std::string bytes((entries.size() + 1) * kEntry, '\0');
  bytes[0] = static_cast<char>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    char* entry = &bytes[(i + 1) * kEntry];
    entry[kKey] = static_cast<char>(entries[i].first.size());
    entries[i].first.copy(entry + kKey + 1, 16);
    entry[kValue] = static_cast<char>(entries[i].second.size());
    entries[i].second.copy(entry + kValue + 1, 8);
  }
  return bytes;
}

struct Layout {
  int32_t handle;
  std::vector<std::vector<std::string>> records;
};

void VZ_CALL IgnoreEvent(void*, const VzEvent*) {}

TEST(NoAllocation, DrvProcessLineOnceARunIsGoing) {
  // Today's date from the test platform: the start-time example prints no
  // year.
  testing::FakePlatform platform;
  platform.today = {2025, 1, 5};
  TempDir dir;
  const std::string examples = std::string(VORIZE_SOURCE_DIR) + "/examples/";
  // Incoming stages, overflow segments, a billed-to extension and a table;
  // and a one-line layout without a year, with cost and AM/PM.
  const char* kExamples[][2] = {{"stages", "2"}, {"start-time", "1"}};
  std::vector<Layout> layouts;
  for (const auto& example : kExamples) {
    const std::string ini = dir.File(std::string(example[0]) + ".ini");
    testing::WriteFileBytes(ini,
                            ReadText(examples + example[0] + "/layout.ini"));
    Layout layout;
    layout.handle = DrvGetHandle();
    ASSERT_NE(layout.handle, 0);
    DrvInitDriver(layout.handle, ShortString(ini).data(), 0);
    layout.records =
        RawRecords(examples + example[0] + "/printout.txt",
                   static_cast<size_t>(std::atoi(example[1])));
    ASSERT_GT(layout.records.size(), 10u) << example[0];
    layouts.push_back(layout);
  }
  testing::WriteFileBytes(dir.File("TRUVCNVT.INT"),
                          TableFile({{"0800", "TOLLFREE"},
                                     {"004940", "BRANCH"},
                                     {"0049401234", "HQ"},
                                     {"0221", "CGN"}}));
  DrvSetEventSink(&IgnoreEvent, nullptr);
  ASSERT_NE(DrvProcessStart(ShortString(dir.path()).data()), 0);

  std::vector<uint8_t> slots(static_cast<size_t>(VZ_SLOT_COUNT) * VZ_SLOT_SIZE);
  uint8_t date[VZ_DATE_SIZE + 1] = {};
  int32_t accepted = 0, rejected = 0;
  auto run_all = [&] {
    for (const Layout& layout : layouts) {
      for (const std::vector<std::string>& record : layout.records) {
        host::LineList lines(&record);
        host::PrepareWorkingRecord(slots.data());
        int32_t count = 0, reserved = 0, error = 0;
        int32_t result = DrvProcessLine(layout.handle, lines.list(), 0,
                                        slots.data(), date, &count, &reserved,
                                        &error);
        (result == VZ_RESULT_ACCEPTED ? accepted : rejected) += 1;
      }
    }
  };
  run_all();  // the first records may set up what lasts

  // The hooks see what they are to count.
  g_news = g_mallocs = 0;
  g_counting = true;
  auto* kept = new std::vector<int>(100);
  g_kept = kept;
  g_counting = false;
  delete kept;
  EXPECT_EQ(g_news, 2u);
#if VORIZE_HOOK_MALLOC
  EXPECT_GE(g_mallocs, 2u);
#endif

  g_news = g_mallocs = 0;
  accepted = rejected = 0;
  g_counting = true;
  for (int i = 0; i < 50; ++i) run_all();
  g_counting = false;
  EXPECT_EQ(g_news, 0u) << "operator new calls";
  EXPECT_EQ(g_mallocs, 0u) << "malloc, calloc or realloc calls";
  // Both outcomes were on the way.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(rejected, 0);

  DrvProcessEnd(ShortString("dummy").data());
  DrvSetEventSink(nullptr, nullptr);
  for (const Layout& layout : layouts) DrvProcessClose(layout.handle);
}

}  // namespace
}  // namespace vorize
