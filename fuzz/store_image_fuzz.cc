// The pending-call stores as Load reads a file whose bytes the fuzzer
// chooses: byte 0 picks PROC.SV or PROC.OF and the capacity, the rest is
// the file, taken whole (damaged headers, counts and sizes included).
//
// Checked: the store opens with 0..capacity entries, each one readable;
// Put and Take keep the count within the capacity; a Save writes count + 1
// whole entries, which Load reads back as the same store, and a second Save
// writes the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "store/pending_store.h"
#include "testing/fake_platform.h"

namespace {

std::string g_dir;

void CheckOpen(const vorize::PendingStore& store, uint16_t capacity) {
  FUZZ_CHECK(store.is_open());
  FUZZ_CHECK(store.count() >= 0 && store.count() <= capacity);
  FUZZ_CHECK(store.entry(0) == nullptr);
  FUZZ_CHECK(store.entry(store.count() + 1) == nullptr);
  volatile unsigned sum = 0;
  for (int32_t i = 1; i <= store.count(); ++i) {
    const uint8_t* entry = store.entry(i);
    FUZZ_CHECK(entry != nullptr);
    sum = sum + entry[0] + entry[store.entry_size() - 1];
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_dir = vorize::fuzz::ScratchDir("store_image_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vorize::testing::FakePlatform os;
  os.durable = false;
  const uint8_t choice = data[0];
  vorize::PendingStore store((choice & 1) != 0
                                 ? vorize::PendingStore::Kind::kOverflow
                                 : vorize::PendingStore::Kind::kIncomingStages);
  // Mostly the driver's capacity; now and then a small one.
  const uint16_t capacity =
      (choice & 0x80) != 0 ? static_cast<uint16_t>((choice >> 1) & 7) : 100;
  store.set_capacity(capacity);
  const std::string path = g_dir + store.file_name();
  vorize::testing::WriteFileBytes(
      path, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  store.Load(g_dir);
  CheckOpen(store, capacity);

  // An entry from the input's own bytes goes in; one is taken out.
  std::vector<uint8_t> entry(store.entry_size(), 0);
  std::memcpy(entry.data(), data + 1, std::min(size - 1, store.entry_size()));
  store.Put(entry.data());
  CheckOpen(store, capacity);
  FUZZ_CHECK(store.count() >= (capacity > 0 ? 1 : 0));
  if (store.count() > 1) {
    std::vector<uint8_t> probe(store.entry(1), store.entry(1) + entry.size());
    store.Take(probe.data());
    CheckOpen(store, capacity);
  }

  const int32_t count = store.count();
  store.Save(g_dir);
  FUZZ_CHECK(!store.is_open());
  const std::string saved = vorize::testing::ReadFileBytes(path);
  FUZZ_CHECK(saved.size() ==
             (static_cast<size_t>(count) + 1) * store.entry_size());
  store.Load(g_dir);
  FUZZ_CHECK(store.count() == count);
  store.Save(g_dir);
  FUZZ_CHECK(vorize::testing::ReadFileBytes(path) == saved);
  return 0;
}
