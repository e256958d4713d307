// The pending-call stores as Load reads a file whose bytes the fuzzer
// chooses: byte 0 picks PROC.SV or PROC.OF and the capacity, the rest is
// the file, taken whole (damaged headers, counts and sizes included).
//
// Checked: StoreImageDamage gives 0 or a reason a store file can have, and
// Load reports exactly that damage, with a copy of the file's bytes; the
// store opens with 0..capacity entries, each one readable; a whole image
// is saved back byte for byte; Put and Take keep the count within the
// capacity and report dropped entries of the store's size; a Save writes
// count + 1 whole entries, which Load reads back as the same store, and a
// second Save writes the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "parse/call_record.h"
#include "store/pending_store.h"
#include "store/store_events.h"
#include "store/store_image.h"
#include "testing/fake_platform.h"

namespace {

std::string g_dir;

struct Seen {
  size_t entry_size = 0;
  std::vector<int32_t> damage;  // reasons, in order
  std::string kept_as;          // of the last damage event
};

void VZ_CALL OnEvent(void* context, const VzEvent* event) {
  Seen* seen = static_cast<Seen*>(context);
  if (event->kind == VZ_EVENT_DAMAGED) {
    seen->damage.push_back(event->reason);
    seen->kept_as.assign(reinterpret_cast<const char*>(event->kept_as) + 1,
                         event->kept_as[0]);
  } else {
    FUZZ_CHECK(event->kind == VZ_EVENT_DROPPED);
    FUZZ_CHECK(static_cast<size_t>(event->entry_size) == seen->entry_size);
  }
}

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
  for (const auto& old : std::filesystem::directory_iterator(g_dir))
    std::filesystem::remove(old.path());  // copies kept by the last input
  vorize::testing::FakePlatform os;
  os.durable = false;
  const uint8_t choice = data[0];
  vorize::PendingStore store((choice & 1) != 0
                                 ? vorize::PendingStore::Kind::kOverflow
                                 : vorize::PendingStore::Kind::kIncomingStages,
                             vorize::record::kStoreKeyLayout);
  // Mostly the driver's capacity; now and then a small one.
  const uint16_t capacity =
      (choice & 0x80) != 0 ? static_cast<uint16_t>((choice >> 1) & 7) : 100;
  store.set_capacity(capacity);
  Seen seen;
  seen.entry_size = store.entry_size();
  vorize::EventChannel events;
  events.Set(&OnEvent, &seen);
  store.set_events(&events);

  const std::string path = g_dir + store.file_name();
  const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  vorize::testing::WriteFileBytes(path, file);
  const int32_t damage = vorize::StoreImageDamage(data + 1, size - 1,
                                                  store.entry_size(), capacity);
  FUZZ_CHECK(damage == 0 || damage == VZ_DAMAGE_ENTRY_SIZE ||
             damage == VZ_DAMAGE_COUNT || damage == VZ_DAMAGE_SIZE);

  store.Load(os, g_dir);
  CheckOpen(store, capacity);
  if (damage == 0) {
    FUZZ_CHECK(seen.damage.empty());
    // A whole image is the store: saved again, the same bytes.
    store.Save(os, g_dir);
    FUZZ_CHECK(vorize::testing::ReadFileBytes(path) == file);
    store.Load(os, g_dir);
  } else {
    FUZZ_CHECK(seen.damage == std::vector<int32_t>{damage});
    FUZZ_CHECK(vorize::testing::ReadFileBytes(seen.kept_as) == file);
  }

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
  store.Save(os, g_dir);
  FUZZ_CHECK(!store.is_open());
  const std::string saved = vorize::testing::ReadFileBytes(path);
  FUZZ_CHECK(saved.size() ==
             (static_cast<size_t>(count) + 1) * store.entry_size());
  store.Load(os, g_dir);
  FUZZ_CHECK(store.count() == count);
  store.Save(os, g_dir);
  FUZZ_CHECK(vorize::testing::ReadFileBytes(path) == saved);
  return 0;
}
