// How a pattern layout says a date, a time of day or a duration is printed:
// a small notation of field tokens and literal characters.
//
//   notation := item*
//   item     := token | "[" item* "]" | "\" any-character | other-character
//   token    := "YYYY" | "YY" | "MM" | "DD"            (dates)
//             | "HHHH" | "HH" | "H" | "MM" | "SS" | "AP" (times, durations)
//
// YYYY is four digits, YY two. DD, MM, HH, H and SS are one or two digits
// (a value may leave out a leading zero). HHHH is one to six digits of
// hours, for durations of 100 hours and more; in a duration the first number
// may have up to six digits whatever its token, so MM'SS" reads 125'30".
// AP is AM, PM, A or P in either case. Brackets make their items optional;
// a backslash makes the next character literal; every other character
// stands for itself (blanks included). Tokens are read greedily, longest
// first, and a value matches only when the whole of it is used.
#ifndef VORIZE_TOOLS_VORIZE_NOTATION_H_
#define VORIZE_TOOLS_VORIZE_NOTATION_H_

#include <string>
#include <string_view>
#include <vector>

namespace vorize {
namespace tool {

class Notation {
 public:
  enum class Kind { kDate, kTime, kDuration };

  // Values read from a matching text; -1 where the notation has no token.
  struct Parts {
    int year = -1;  // as printed: two or four digits
    int year_digits = 0;
    int month = -1;
    int day = -1;
    long hours = -1;
    int minutes = -1;
    int seconds = -1;
    char ampm = 0;  // 'A', 'P' or 0
  };

  // Compiles `text` for values of `kind`. False with *error naming the
  // problem and its character (from 1).
  bool Compile(std::string_view text, Kind kind, std::string* error);

  // Reads `value` (blanks around it ignored). False when it does not have
  // the notation's shape.
  bool Read(std::string_view value, Parts* parts) const;

  const std::string& text() const { return text_; }
  bool has(char token) const;  // 'Y', 'M', 'D', 'H', 'm' (minutes), 'S', 'A'

 private:
  struct Item {
    enum Type { kLiteral, kNumber, kAmPm, kOpen, kClose } type;
    char field = 0;  // for numbers: 'Y', 'M', 'D', 'H', 'm', 'S'
    int min_digits = 0;
    int max_digits = 0;
    char literal = 0;
    size_t partner = 0;  // for brackets: the index of the other one
  };
  // One flag per item and count of characters left: set once matching
  // from there has failed. Whether it can succeed depends on nothing else,
  // so no position is tried twice and optional items cannot make a read
  // take exponential time.
  using Failed = std::vector<bool>;
  bool Match(size_t item, std::string_view rest, Parts* parts,
             Failed* failed) const;
  bool MatchItem(size_t item, std::string_view rest, Parts* parts,
                 Failed* failed) const;

  std::string text_;
  Kind kind_ = Kind::kDate;
  std::vector<Item> items_;
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_NOTATION_H_
