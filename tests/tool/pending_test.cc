// vorize pending, end to end: the listing is covered with the stages example
// in run_test.cc; here an empty run directory and damaged or foreign files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace vorize {
namespace tool_test {
namespace {

using ::testing::HasSubstr;

// A store file image: a header record of `entry_size` bytes whose count and
// entry-size fields are `count` and `size_field`, then `entries` zero-filled
// entries, then `extra` more bytes.
std::string StoreImage(int32_t count, int32_t size_field, size_t entry_size,
                       size_t entries, size_t extra = 0) {
  // The size is one header record plus `entries` entries, each `entry_size` bytes, plus `extra`.
  // StoreImage(3, 211, 211, 2) gives 3*211 = 633 bytes: a header claiming 3 entries in a file with
  // room for 2.
  std::string image((entries + 1) * entry_size + extra, '\0');
  // Bytes 0-3 take `count` and bytes 4-7 take `size_field`, least significant byte first. Going
  // through uint32_t makes a count of -1 come out as four 0xFF bytes, which the pending command
  // reports back as -1.
  for (int i = 0; i < 4; ++i) {
    image[static_cast<size_t>(i)] =
        static_cast<char>((static_cast<uint32_t>(count) >> (8 * i)) & 0xFF);
    image[4 + static_cast<size_t>(i)] = static_cast<char>(
        (static_cast<uint32_t>(size_field) >> (8 * i)) & 0xFF);
  }
  return image;
}

// Adds nothing to ToolTest; it only groups the `vorize pending` cases.
class PendingTest : public ToolTest {};

// An empty run directory is not an error. Each absent store is listed on stdout with its path as
// holding nothing.
TEST_F(PendingTest, NoFilesMeansNothingHeld) {
  Result r = Vorize({"pending", "--run-dir", MakeDir("run")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("PROC.SV: no file " + Path("run") +
                               "/PROC.SV, no incoming-call stages held"));
  EXPECT_THAT(r.out, HasSubstr("PROC.OF: no file " + Path("run") +
                               "/PROC.OF, no overflow segments held"));
}

// `image` is a std::string rather than a pointer because StoreImage builds it at run time and it
// holds zero bytes.
struct DamagedFile {
  const char* name;
  const char* file;
  std::string image;
  const char* message;
};

TEST_F(PendingTest, DamagedAndForeignFilesAreNamedAndExplained) {
  // 241 and 211 are the entry sizes the messages give for PROC.OF and PROC.SV. StoreImage(1, 241,
  // 241, 1, 5) is 2*241+5 bytes, so 5 bytes follow its one entry. The 300-byte 'x' image has its
  // size field read from four 'x' bytes.
  const DamagedFile cases[] = {
      {"shorter than a header", "PROC.SV", std::string(100, '\0'),
       "PROC.SV is damaged: the file has 100 bytes, less than its 211-byte "
       "header record; "
       "the driver ignores it"},
      {"a PROC.OF image named PROC.SV", "PROC.SV", StoreImage(0, 241, 241, 0),
       "PROC.SV is foreign: its header gives 241-byte entries, the layout of "
       "PROC.OF, not "
       "of PROC.SV (211)"},
      {"a PROC.SV image named PROC.OF", "PROC.OF", StoreImage(0, 211, 211, 0),
       "PROC.OF is foreign: its header gives 211-byte entries, the layout of "
       "PROC.SV"},
      {"a header cut short", "PROC.SV",
       StoreImage(1, 211, 211, 0).substr(0, 50),
       "PROC.SV is damaged: its header counts 1 entries but the file (50 "
       "bytes) holds 0 "
       "whole ones"},
      {"no store at all", "PROC.SV", std::string(300, 'x'),
       "PROC.SV is not a PROC.SV file: its header gives 2021161080-byte "
       "entries"},
      {"count above the capacity", "PROC.SV", StoreImage(150, 211, 211, 0),
       "PROC.SV is damaged: its header counts 150 entries, a store holds 0 to "
       "100"},
      {"negative count", "PROC.OF", StoreImage(-1, 241, 241, 0),
       "PROC.OF is damaged: its header counts -1 entries"},
      {"cut short", "PROC.SV", StoreImage(3, 211, 211, 2),
       "PROC.SV is damaged: its header counts 3 entries but the file (633 "
       "bytes) holds 2 "
       "whole ones"},
      {"bytes behind the entries", "PROC.OF", StoreImage(1, 241, 241, 1, 5),
       "PROC.OF is damaged: 5 bytes follow the 1 entries that its header "
       "counts"},
  };
  // Each store name gets its own run directory. The store is removed after its case, so that
  // directory holds only the image of the case being checked.
  for (const DamagedFile& c : cases) {
    std::string run_dir = MakeDir(std::string("run-") + c.file);
    WriteFile(run_dir + "/" + c.file, c.image);
    Result r = Vorize({"pending", "--run-dir", run_dir});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_THAT(r.err,
                HasSubstr("vorize pending: " + run_dir + "/" + c.message))
        << c.name;
    std::remove((run_dir + "/" + c.file).c_str());
  }
}

// A directory where PROC.OF belongs fails the command with status 1, yet PROC.SV is still listed
// on stdout.
TEST_F(PendingTest, AStoreThatIsADirectoryIsUnreadable) {
  std::string run_dir = MakeDir("run");
  MakeDir("run/PROC.OF");
  Result r = Vorize({"pending", "--run-dir", run_dir});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vorize pending: cannot read " + run_dir +
                               "/PROC.OF: it is a directory"));
  // The other store is still listed.
  EXPECT_THAT(r.out, HasSubstr("PROC.SV: no file"));
}

// A missing run directory fails with status 1 and the system's error text.
TEST_F(PendingTest, MissingRunDirectory) {
  Result r = Vorize({"pending", "--run-dir", Path("gone")});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("vorize pending: run directory '" +
                               Path("gone") + "': No such file or directory"));
}

}  // namespace
}  // namespace tool_test
}  // namespace vorize
