/*
 * Wraps the 8-bit PCRE2 API. Compile produces the compiled code plus one Data: match data sized
 * for the pattern, a match context carrying the step and depth limits, and the named groups sorted
 * by group number. Search, MatchNamed and MatchablePrefix all write into that single match data
 * from const methods, so calls on one Pattern must not overlap. A Pattern with no code (empty text
 * or never compiled) matches nothing.
 */
#include "vorize/pattern.h"

// Must be defined before pcre2.h is included so that the plain pcre2_* names resolve to the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

namespace vorize {
namespace tool {

// The match data and limits, made once per pattern and reused by every match.
struct Pattern::Data {
  pcre2_match_data* match = nullptr;
  pcre2_match_context* context = nullptr;
  // The named groups: number and name, in the order they open.
  std::vector<std::pair<uint32_t, std::string>> groups;
  // The PCRE2 free functions do nothing when given a null pointer, so a Data with neither member
  // made is freed without harm.
  ~Data() {
    pcre2_match_data_free(match);
    pcre2_match_context_free(context);
  }
};

Pattern::Pattern() = default;

Pattern::~Pattern() { pcre2_code_free(static_cast<pcre2_code*>(code_)); }

Pattern::Pattern(Pattern&& other) noexcept
    : text_(std::move(other.text_)),
      code_(other.code_),
      data_(std::move(other.data_)) {
  // Without this the moved-from object's destructor would free the same code a second time.
  other.code_ = nullptr;
}

Pattern& Pattern::operator=(Pattern&& other) noexcept {
  if (this != &other) {
    // The code this object holds is freed before it takes the other's; the self test keeps it from
    // freeing its own new code.
    pcre2_code_free(static_cast<pcre2_code*>(code_));
    text_ = std::move(other.text_);
    code_ = other.code_;
    data_ = std::move(other.data_);
    other.code_ = nullptr;
  }
  return *this;
}

bool Pattern::Compile(std::string_view text, std::string* error) {
  *this = Pattern();
  text_ = std::string(text);
  if (text.empty()) return true;
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                    &code, &offset, nullptr);
  if (compiled == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    *error = std::string(reinterpret_cast<const char*>(message)) +
             " at character " + std::to_string(offset + 1);
    return false;
  }
  // Without JIT support the interpreter does the same work, only slower.
  pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
  code_ = compiled;
  data_ = std::make_unique<Data>();
  data_->match = pcre2_match_data_create_from_pattern(compiled, nullptr);
  data_->context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(data_->context, kMatchLimit);
  pcre2_set_depth_limit(data_->context, kDepthLimit);
  uint32_t count = 0, entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(compiled, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(compiled, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(compiled, PCRE2_INFO_NAMETABLE, &table);
  // Each name-table entry is entry_size bytes: the group number in two big-endian bytes, then the
  // NUL-terminated name.
  for (uint32_t i = 0; i < count; ++i) {
    PCRE2_SPTR entry = table + static_cast<size_t>(i) * entry_size;
    const uint32_t number = (static_cast<uint32_t>(entry[0]) << 8) | entry[1];
    data_->groups.emplace_back(number,
                               reinterpret_cast<const char*>(entry + 2));
  }
  // PCRE2 keeps the table in name order; sorting the pairs by number restores the order in which
  // the groups open.
  std::sort(data_->groups.begin(), data_->groups.end());
  return true;
}

bool Pattern::Search(std::string_view subject) const {
  if (code_ == nullptr) return false;
  int rc = pcre2_match(static_cast<const pcre2_code*>(code_),
                       reinterpret_cast<PCRE2_SPTR>(subject.data()),
                       subject.size(), 0, 0, data_->match, data_->context);
  return rc >= 0;
}

std::vector<std::string> Pattern::GroupNames() const {
  std::vector<std::string> names;
  if (code_ == nullptr) return names;
  for (const auto& group : data_->groups) names.push_back(group.second);
  return names;
}

bool Pattern::MatchNamed(std::string_view subject,
                         std::vector<NamedGroup>* groups) const {
  groups->clear();
  if (code_ == nullptr) return false;
  const int rc = pcre2_match(static_cast<const pcre2_code*>(code_),
                             reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), 0, 0, data_->match,
                             data_->context);
  if (rc < 0) return false;  // no match, or a limit reached
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_->match);
  for (const auto& [number, name] : data_->groups) {
    // Groups above the highest that took part did not.
    if (number >= static_cast<uint32_t>(rc)) continue;
    const PCRE2_SIZE begin = ovector[2 * number];
    const PCRE2_SIZE end = ovector[2 * number + 1];
    // Groups below rc may still be unset, and a \K inside a lookahead can leave end before begin.
    if (begin == PCRE2_UNSET || end < begin) continue;
    groups->push_back(NamedGroup{
        name, std::string(subject.substr(begin, end - begin)), begin});
  }
  return true;
}

size_t Pattern::MatchablePrefix(std::string_view subject) const {
  if (code_ == nullptr) return 0;
  const auto* code = static_cast<const pcre2_code*>(code_);
  // A start that can be continued is one whose every shorter start can be
  // too, so the longest is found by halving.
  auto can_go_on = [&](size_t n) {
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), n,
                         0, PCRE2_ANCHORED | PCRE2_PARTIAL_HARD | PCRE2_NO_JIT,
                         data_->match,
                         data_->context);
    return rc >= 0 || rc == PCRE2_ERROR_PARTIAL;
  };
  // The empty start is never tried: a partial match needs a character.
  size_t low = 0, high = subject.size();
  while (low < high) {
    // mid rounds up, so each step moves low up or high down and the loop ends. For pattern
    // \d\d:\d\d and "12:3x": mid 3 gives partial (low 3), mid 4 gives partial (low 4), mid 5 fails
    // (high 4), so the result is 4.
    size_t mid = low + (high - low + 1) / 2;
    if (can_go_on(mid)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

}  // namespace tool
}  // namespace vorize
