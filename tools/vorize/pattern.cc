#include "vorize/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace vorize {
namespace tool {

// The match data and limits, made once per pattern and reused by every match.
struct Pattern::Data {
  pcre2_match_data* match = nullptr;
  pcre2_match_context* context = nullptr;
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
  other.code_ = nullptr;
}

Pattern& Pattern::operator=(Pattern&& other) noexcept {
  if (this != &other) {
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
  return true;
}

bool Pattern::Search(std::string_view subject) const {
  if (code_ == nullptr) return false;
  int rc = pcre2_match(static_cast<const pcre2_code*>(code_),
                       reinterpret_cast<PCRE2_SPTR>(subject.data()),
                       subject.size(), 0, 0, data_->match, data_->context);
  return rc >= 0;
}

}  // namespace tool
}  // namespace vorize
