#include "vorize/raw_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vorize {
namespace tool {
namespace {

constexpr size_t kReadBuffer = 1 << 16;

bool IsStdin(const InputFile& f) { return f.name == "-"; }

// Takes the form feeds out of `line` and answers whether anything but
// characters of code 0 to 32 is left.
bool CleanLine(std::string* line) {
  if (!line->empty() && line->back() == '\r') line->pop_back();
  bool blank = true;
  size_t out = 0;
  for (char c : *line) {
    if (c == '\f') continue;
    if (static_cast<unsigned char>(c) > 32) blank = false;
    (*line)[out++] = c;
  }
  line->resize(out);
  return !blank;
}

}  // namespace

std::string DisplayName(const InputFile& file) {
  return IsStdin(file) ? std::string("standard input") : file.name;
}

bool CheckInputs(const std::vector<InputFile>& files, std::string* error) {
  int stdin_count = 0;
  for (const InputFile& f : files) {
    if (IsStdin(f)) {
      if (++stdin_count > 1) {
        *error = "standard input ('-') can be named only once";
        return false;
      }
      continue;
    }
    struct stat st;
    if (::stat(f.path.c_str(), &st) != 0) {
      *error = "cannot read input '" + f.name + "': " + std::strerror(errno);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      *error = "cannot read input '" + f.name + "': it is a directory";
      return false;
    }
    std::FILE* probe = std::fopen(f.path.c_str(), "rb");
    if (probe == nullptr) {
      *error = "cannot read input '" + f.name + "': " + std::strerror(errno);
      return false;
    }
    std::fclose(probe);
  }
  return true;
}

RawInput::RawInput(std::vector<InputFile> files, int lines_per_record,
                   const std::regex* skip)
    : files_(std::move(files)),
      lines_per_record_(lines_per_record),
      skip_(skip),
      buffer_(new char[kReadBuffer]) {
  for (const InputFile& f : files_) {
    struct stat st;
    if (IsStdin(f)) {
      if (::fstat(0, &st) == 0 && S_ISREG(st.st_mode)) {
        total_bytes_ += static_cast<uint64_t>(st.st_size);
      } else {
        live_ = true;
      }
    } else if (::stat(f.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      total_bytes_ += static_cast<uint64_t>(st.st_size);
    } else {
      live_ = true;
    }
  }
  if (live_) total_bytes_ = 0;
}

bool CompileSkipPattern(const std::string& pattern, std::regex* skip,
                        std::string* error) {
  if (pattern.empty()) return true;
  try {
    *skip = std::regex(pattern, std::regex::extended);
  } catch (const std::regex_error& e) {
    *error =
        "--skip: '" + pattern + "' is no valid regular expression: " + e.what();
    return false;
  }
  return true;
}

bool RawInput::OpenNext(std::string* error) {
  in_ = nullptr;
  file_stream_.reset();
  if (next_file_ >= files_.size()) return false;
  const InputFile& f = files_[next_file_++];
  name_ = DisplayName(f);
  line_number_ = 0;
  if (IsStdin(f)) {
    in_ = &std::cin;
    return true;
  }
  file_stream_ = std::make_unique<std::ifstream>();
  file_stream_->rdbuf()->pubsetbuf(buffer_.get(), kReadBuffer);
  file_stream_->open(f.path, std::ios::binary);
  if (!file_stream_->is_open()) {
    *error = "cannot read input '" + f.name + "': " + std::strerror(errno);
    return false;
  }
  in_ = file_stream_.get();
  return true;
}

bool RawInput::Next(RawRecordText* record, std::string* error) {
  record->lines.clear();
  record->complete = true;
  error->clear();
  for (;;) {
    if (in_ == nullptr && !OpenNext(error)) return false;
    if (!std::getline(*in_, line_)) {
      if (in_->bad()) {
        *error = "reading input '" + name_ + "' failed after line " +
                 std::to_string(line_number_) + ": " + std::strerror(errno);
        return false;
      }
      in_ = nullptr;
      if (!record->lines.empty()) {
        // The end of an input cuts the record short.
        record->complete = false;
        return true;
      }
      continue;
    }
    ++line_number_;
    bytes_read_ += line_.size() + 1;
    if (!CleanLine(&line_)) continue;
    if (skip_ != nullptr && std::regex_search(line_, *skip_)) continue;
    if (record->lines.empty()) {
      record->file = name_;
      record->first_line = line_number_;
    }
    record->last_line = line_number_;
    record->lines.push_back(line_);
    if (static_cast<int>(record->lines.size()) == lines_per_record_)
      return true;
  }
}

}  // namespace tool
}  // namespace vorize
