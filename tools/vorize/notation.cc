/*
 * Compiles a date, time or duration pattern into a flat list of items and matches values against
 * it. Compile turns tokens such as YYYY, MM or HH into number items with digit limits. It turns
 * "[" and "]" into paired optional-group items that point at each other, and other characters into
 * literals, while refusing stray capitals. Read trims the value and hands it to Match, which
 * backtracks over group choices and digit counts through MatchItem. A table of failed (item,
 * position) pairs keeps any pair from being tried twice, and Parts receives the fields of the
 * first full match.
 */
#include "vorize/notation.h"

#include <cctype>

namespace vorize {
namespace tool {
namespace {

bool StartsWith(std::string_view text, size_t at, std::string_view token) {
  return text.substr(at, token.size()) == token;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

bool Notation::Compile(std::string_view text, Kind kind, std::string* error) {
  text_ = std::string(text);
  kind_ = kind;
  items_.clear();
  std::vector<size_t> open;
  bool first_number = true;
  auto fail = [&](size_t at, const std::string& what) {
    *error = what + " at character " + std::to_string(at + 1) + " of \"" +
             std::string(text) + "\"";
    return false;
  };
  auto number = [&](char field, int min_digits, int max_digits) {
    Item item{Item::kNumber, field, min_digits, max_digits, 0, 0};
    // In a duration the first number may run to 6 digits whatever its token, so "HH:MM" accepts
    // "123:45" as 123 hours and 45 minutes.
    if (kind == Kind::kDuration && first_number) item.max_digits = 6;
    first_number = false;
    items_.push_back(item);
  };
  const bool dated = kind == Kind::kDate;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '[') {
      // Each "[" leaves its item index on the stack; the matching "]" writes its own index into
      // that item's partner and stores the open's index, so groups nest.
      open.push_back(items_.size());
      items_.push_back({Item::kOpen, 0, 0, 0, 0, 0});
      ++i;
    } else if (c == ']') {
      if (open.empty()) return fail(i, "a \"]\" without its \"[\"");
      size_t at = open.back();
      open.pop_back();
      items_[at].partner = items_.size();
      items_.push_back({Item::kClose, 0, 0, 0, 0, at});
      ++i;
    } else if (c == '\\') {
      // A backslash makes the next character a literal, which is how a capital letter is written.
      if (i + 1 == text.size()) return fail(i, "a \"\\\" with nothing after it");
      items_.push_back({Item::kLiteral, 0, 0, 0, text[i + 1], 0});
      i += 2;
    } else if (dated && StartsWith(text, i, "YYYY")) {
      number('Y', 4, 4);
      i += 4;
    } else if (dated && StartsWith(text, i, "YY")) {
      number('Y', 2, 2);
      i += 2;
    } else if (dated && StartsWith(text, i, "DD")) {
      number('D', 1, 2);
      i += 2;
    } else if (StartsWith(text, i, "MM")) {
      number(dated ? 'M' : 'm', 1, 2);
      i += 2;
    } else if (!dated && StartsWith(text, i, "HHHH")) {
      number('H', 1, 6);
      i += 4;
    } else if (!dated && StartsWith(text, i, "HH")) {
      number('H', 1, 2);
      i += 2;
    } else if (!dated && c == 'H') {
      number('H', 1, 2);
      ++i;
    } else if (!dated && StartsWith(text, i, "SS")) {
      number('S', 1, 2);
      i += 2;
    } else if (kind == Kind::kTime && StartsWith(text, i, "AP")) {
      items_.push_back({Item::kAmPm, 'A', 0, 0, 0, 0});
      i += 2;
    } else if (std::isupper(static_cast<unsigned char>(c))) {
      // A capital that is no token here is almost always a typing error
      // (YYYY in a time, HH in a date): refused rather than taken literally.
      return fail(i, std::string("\"") + c + "\" is no token of a " +
                         (dated ? "date"
                          : kind == Kind::kTime ? "time"
                                                : "duration") +
                         " (write \\" + c + " for the letter itself)");
    } else {
      // Any other character, lower-case letters and blanks included, must appear as written.
      items_.push_back({Item::kLiteral, 0, 0, 0, c, 0});
      ++i;
    }
  }
  if (!open.empty()) return fail(text.size(), "a \"[\" without its \"]\"");
  // A pattern of nothing but literals and groups is refused.
  bool any_number = false;
  for (const Item& item : items_) any_number |= item.type == Item::kNumber;
  if (!any_number) return fail(0, "no field token");
  return true;
}

bool Notation::has(char token) const {
  // AM/PM items carry 'A', so has('A') tells whether the pattern reads AM/PM.
  for (const Item& item : items_) {
    if ((item.type == Item::kNumber || item.type == Item::kAmPm) &&
        item.field == token) {
      return true;
    }
  }
  return false;
}

bool Notation::Read(std::string_view value, Parts* parts) const {
  Parts found;
  const std::string_view trimmed = TrimBlanks(value);
  // One flag per (item index, remaining length) pair; rest is always a suffix of the trimmed
  // value, so its length identifies the position.
  Failed failed((items_.size() + 1) * (trimmed.size() + 1));
  // parts is written only on a full match; on failure it keeps what it held.
  if (!Match(0, trimmed, &found, &failed)) return false;
  *parts = found;
  return true;
}

// Backtracking over optional groups and digit counts, each position at most
// once.
bool Notation::Match(size_t i, std::string_view rest, Parts* parts,
                     Failed* failed) const {
  // The stride is the trimmed length + 1. Whether a pair can match does not depend on the parts
  // gathered so far, so a recorded failure holds for every path that reaches it.
  const size_t at = i * (failed->size() / (items_.size() + 1)) + rest.size();
  if ((*failed)[at]) return false;
  if (MatchItem(i, rest, parts, failed)) return true;
  (*failed)[at] = true;
  return false;
}

bool Notation::MatchItem(size_t i, std::string_view rest, Parts* parts,
                         Failed* failed) const {
  // Past the last item the match succeeds only if no text is left.
  if (i == items_.size()) return rest.empty();
  const Item& item = items_[i];
  switch (item.type) {
    case Item::kOpen: {
      // A group is first tried with its contents, on a copy of the parts, and is skipped to just
      // past its "]" only if that fails; so "[SS]" takes seconds when digits are there.
      Parts with = *parts;
      if (Match(i + 1, rest, &with, failed)) {
        *parts = with;
        return true;
      }
      return Match(item.partner + 1, rest, parts, failed);
    }
    case Item::kClose:
      return Match(i + 1, rest, parts, failed);
    case Item::kLiteral:
      if (rest.empty() || rest.front() != item.literal) return false;
      return Match(i + 1, rest.substr(1), parts, failed);
    case Item::kAmPm: {
      // "AM" and "PM" are tried before "A" and "P", case-insensitively, and only the first letter
      // is kept.
      for (std::string_view marker : {"AM", "PM", "A", "P"}) {
        if (rest.size() < marker.size()) continue;
        bool same = true;
        for (size_t k = 0; k < marker.size(); ++k) {
          same = same && Upper(rest[k]) == marker[k];
        }
        if (!same) continue;
        Parts next = *parts;
        next.ampm = marker[0];
        if (Match(i + 1, rest.substr(marker.size()), &next, failed)) {
          *parts = next;
          return true;
        }
      }
      return false;
    }
    case Item::kNumber: {
      // Digits are counted greedily up to max_digits, then tried from the longest down to
      // min_digits, and n > 0 demands at least one. On "9:05" with "HH:MM", H finds one digit
      // before ':', the literal takes ':', and MM reads "05" as 5.
      int available = 0;
      while (available < item.max_digits &&
             static_cast<size_t>(available) < rest.size() &&
             IsDigitChar(rest[static_cast<size_t>(available)])) {
        ++available;
      }
      for (int n = available; n >= item.min_digits && n > 0; --n) {
        long v = 0;
        for (int k = 0; k < n; ++k) v = v * 10 + (rest[static_cast<size_t>(k)] - '0');
        Parts next = *parts;
        switch (item.field) {
          case 'Y':
            next.year = static_cast<int>(v);
            next.year_digits = n;
            break;
          case 'M':
            next.month = static_cast<int>(v);
            break;
          case 'D':
            next.day = static_cast<int>(v);
            break;
          case 'H':
            next.hours = v;
            break;
          case 'm':
            next.minutes = static_cast<int>(v);
            break;
          // The only other field Compile creates is 'S', so this sets the seconds.
          default:
            next.seconds = static_cast<int>(v);
            break;
        }
        if (Match(i + 1, rest.substr(static_cast<size_t>(n)), &next, failed)) {
          *parts = next;
          return true;
        }
      }
      return false;
    }
  }
  return false;
}

}  // namespace tool
}  // namespace vorize
