// A compiled PCRE2 regular expression: the one pattern dialect of the vorize
// command (--skip, record_start and the like). Compiled once, JIT-compiled
// where the library supports it, and matched under fixed limits so that a
// pathological pattern fails a match instead of hanging the run.
#ifndef VORIZE_TOOLS_VORIZE_PATTERN_H_
#define VORIZE_TOOLS_VORIZE_PATTERN_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorize {
namespace tool {

// A named group of a match: its name, the text it took and where that text
// begins in the subject.
struct NamedGroup {
  std::string name;
  std::string text;
  size_t offset = 0;
};

class Pattern {
 public:
  // Most steps one match may take and how deep it may recurse.
  static constexpr uint32_t kMatchLimit = 1000000;
  static constexpr uint32_t kDepthLimit = 10000;

  Pattern();
  ~Pattern();
  Pattern(Pattern&&) noexcept;
  Pattern& operator=(Pattern&&) noexcept;

  // Compiles `text`. False with *error saying what is wrong and at which
  // character (from 1). An empty text compiles to a pattern that matches
  // nothing, so an unset option changes nothing.
  bool Compile(std::string_view text, std::string* error);

  // True once a non-empty pattern is compiled.
  bool active() const { return code_ != nullptr; }
  const std::string& text() const { return text_; }

  // Whether the pattern matches anywhere in `subject`. A match that runs
  // into the limits counts as no match.
  bool Search(std::string_view subject) const;

  // The names of the pattern's named groups, in the order they open.
  std::vector<std::string> GroupNames() const;
  // Searches `subject`; on a match, *groups holds each named group that
  // took part, in the order of GroupNames. A match that runs into the
  // limits counts as no match.
  bool MatchNamed(std::string_view subject,
                  std::vector<NamedGroup>* groups) const;
  // How many characters from the start of `subject` the pattern, anchored
  // there, takes before it fails: the length of the longest start that a
  // match could still go on from.
  size_t MatchablePrefix(std::string_view subject) const;

 private:
  struct Data;
  std::string text_;
  void* code_ = nullptr;  // pcre2_code_8
  std::unique_ptr<Data> data_;
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_PATTERN_H_
