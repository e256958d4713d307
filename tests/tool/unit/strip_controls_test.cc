// Printer noise taken out of a line: control bytes wherever they stand
// (the scan looks at eight bytes at a time, so positions around that width
// matter), escape sequences whole, tabs, form feeds and bytes 0x80-0xFF kept.
#include <gtest/gtest.h>

#include <string>

#include "vorize/raw_input.h"

namespace vorize {
namespace tool {
namespace {

TEST(StripControlsTest, RemovesControlsAndEscapeSequencesOnly) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"plain line of text", "plain line of text"},
      {"tab\there\fform feed", "tab\there\fform feed"},
      {"\xE4\xF6\xFC high bytes \x80\xFF", "\xE4\xF6\xFC high bytes \x80\xFF"},
      {std::string("\0\x02" "01 005", 8), "01 005"},
      {"0123456\x11" "89", "012345689"},
      {"01234567\x13" "9", "012345679"},
      {"0123456789ABCDE\x10", "0123456789ABCDE"},
      {"\x1B[1;31mred\x1B[0m text", "red text"},
      {"\x1B" "Eline", "line"},
      {"\x1B[", ""},
      {"end\x1B", "end"},
      {"\t\t\x7F", "\t\t\x7F"},
  };
  for (const auto& c : cases) {
    std::string line = c.in;
    EXPECT_EQ(StripControls(&line), c.in != c.out) << c.out;
    EXPECT_EQ(c.out, line);
  }
}

}  // namespace
}  // namespace tool
}  // namespace vorize
