/*
 * Runs check's trial framings of a sample through the driver and proposes a record_start pattern
 * from the results. RunTrial makes a temporary directory holding only a copy of the conversion
 * table and changes into it. It then reads the sample with SessionReader and feeds each whole raw
 * record to a DriverHost, copying each answer into a TrialItem. TryShifts repeats the trial for
 * each line shift and keeps the shift with the most accepted records. ProposeRecordStart turns the
 * character classes shared by the accepted records' first lines into a pattern via SharedRun and
 * ToPattern. It tests each candidate against the remaining lines with MatchesAll and MatchesAny.
 */
#include "vorize/framing_advice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "store/conversion_table.h"
#include "vorize/paths.h"
#include "vorize/pattern.h"

namespace vorize {
namespace tool {
namespace {

namespace fs = std::filesystem;

// A character class of the proposal: a digit, a letter, a blank or one
// literal character.
enum class Class { kDigit, kLetter, kBlank, kLiteral };
// One column of the shared run. `literal` counts for equality only for kLiteral, so any two digit
// tokens compare equal.
struct Token {
  Class cls;
  char literal;
  bool operator==(const Token& o) const {
    return cls == o.cls && (cls != Class::kLiteral || literal == o.literal);
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Classifies each column, left to right, by the first test that every line passes: digit, letter,
// blank, then one identical printable character. It stops at the first column that fits none. For
// example, "12:a" and "34:b" give digit, digit, literal ':', letter.
std::vector<Token> SharedRun(const std::vector<const std::string*>& lines) {
  std::vector<Token> run;
  if (lines.empty()) return run;
  for (size_t at = 0;; ++at) {
    bool ends = false;
    // The run is never longer than the shortest line.
    for (const std::string* l : lines) ends = ends || at >= l->size();
    if (ends) break;
    const char c0 = (*lines[0])[at];
    auto all = [&](auto test) {
      return std::all_of(lines.begin(), lines.end(),
                         [&](const std::string* l) { return test((*l)[at]); });
    };
    if (all(IsDigit)) {
      run.push_back({Class::kDigit, 0});
    } else if (all(IsLetter)) {
      run.push_back({Class::kLetter, 0});
    } else if (all([&](char c) { return c == ' '; })) {
      run.push_back({Class::kBlank, ' '});
    } else if (static_cast<unsigned char>(c0) > 32 &&
               all([&](char c) { return c == c0; })) {
      run.push_back({Class::kLiteral, c0});
    } else {
      break;
    }
  }
  return run;
}

// Turns the first n tokens into an anchored pattern, collapsing equal neighbours into a count. For
// example, digit, digit, ':', letter gives ^\d{2}:[A-Za-z].
std::string ToPattern(const std::vector<Token>& run, size_t n) {
  std::string out = "^";
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j < n && run[j] == run[i]) ++j;
    const size_t count = j - i;
    std::string one;
    switch (run[i].cls) {
      case Class::kDigit:
        one = "\\d";
        break;
      case Class::kLetter:
        one = "[A-Za-z]";
        break;
      case Class::kBlank:
        one = " ";
        break;
      case Class::kLiteral: {
        const char c = run[i].literal;
        // Literals are above 32, so strchr never matches the string's terminating null. Regex
        // metacharacters get a backslash.
        one = std::strchr("\\^$.|?*+()[]{}", c) != nullptr
                  ? std::string("\\") + c
                  : std::string(1, c);
        break;
      }
    }
    if (count == 1) {
      // A blank at the very end would be trimmed from an INI value.
      out += (run[i].cls == Class::kBlank && j == n) ? "[ ]" : one;
    } else {
      out += one + "{" + std::to_string(count) + "}";
    }
    i = j;
  }
  return out;
}

bool MatchesAny(const Pattern& p,
                const std::vector<const std::string*>& lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string* l) { return p.Search(*l); });
}

bool MatchesAll(const Pattern& p,
                const std::vector<const std::string*>& lines) {
  return std::all_of(lines.begin(), lines.end(),
                     [&](const std::string* l) { return p.Search(*l); });
}

}  // namespace

// An empty record or date means nothing was delivered, so those pointers stay null.
Outcome TrialItem::Result() const {
  Outcome o;
  o.kind = kind;
  o.error_code = error_code;
  o.record = record.empty() ? nullptr : record.data();
  o.date = date.empty() ? nullptr : date.data();
  return o;
}

bool RunTrial(const TrialSetup& setup, const Framing& framing, int max_records,
              std::vector<TrialItem>* items, std::string* error) {
  items->clear();
  // The directory is removed when `trial` goes out of scope, which is why the current directory is
  // restored before returning.
  TempDirectory trial;
  if (!trial.Create("vorize-check-", error)) return false;
  // The trial run sees the user's conversion table, never their stores.
  fs::path table = fs::path(setup.run_dir) / kConversionTableFile;
  std::error_code ec;
  // A missing table is not an error; the trial then runs without one.
  if (fs::is_regular_file(table, ec)) {
    fs::copy_file(table, fs::path(trial.path()) / kConversionTableFile, ec);
    if (ec) {
      *error = "cannot copy " + table.string() +
               " for the trial run: " + ec.message();
      return false;
    }
  }
  std::string ini_for_driver;
  if (!setup.session->DriverIniFrom(trial.path(), &ini_for_driver, error))
    return false;
  // `home` is taken before the change so the current directory can be restored once the driver is
  // done.
  const fs::path home = fs::current_path(ec);
  fs::current_path(trial.path(), ec);
  if (ec) {
    *error = "cannot enter " + trial.path() + ": " + ec.message();
    return false;
  }
  bool ok = true;
  {
    // The driver has its own scope, so it is ended and closed while the trial directory is still
    // current.
    DriverHost driver;
    if (!driver.Open(ini_for_driver, error) || !driver.Start("", error)) {
      ok = false;
    } else {
      SessionReader reader(*setup.session, framing);
      reader.KeepPassedLines();
      int records = 0;
      SessionItem read;
      TrialItem item;
      while (records < max_records && reader.Next(&read, error)) {
        item.text = read.text;
        item.item = read.kind;
        item.translation = read.translation;
        item.record.clear();
        item.date.clear();
        // Unmatched items count toward max_records too, although the driver never sees them.
        if (read.kind == SessionItem::kUnmatched) ++records;
        if (item.ran()) {
          ++records;
          Outcome outcome = driver.Process(read.driver_lines());
          item.kind = outcome.kind;
          item.error_code = outcome.error_code;
          if (outcome.kind == Outcome::kDelivered) {
            // Copied out of the driver's buffer, which the next Process overwrites: 184 bytes of
            // call record and the 8-byte date buffer.
            item.record.assign(outcome.record, outcome.record + 184);
            item.date.assign(outcome.date, outcome.date + 8);
          }
        }
        items->push_back(item);
      }
      // A reader error stops the loop with *error set, and that fails the trial.
      if (!error->empty()) ok = false;
    }
    int ignored = 0;
    // Called on every path. It does nothing when Start was never reached.
    driver.End(VZ_RUN_DIR_DUMMY, &ignored);  // the trial writes no store
  }
  // Leave the trial directory before it is removed.
  fs::current_path(home, ec);
  return ok;
}

ShiftResult TryShifts(const TrialSetup& setup, const Framing& framing,
                      int max_records, std::vector<TrialItem>* best_items) {
  ShiftResult best;
  const std::vector<InputFile>& inputs = setup.session->inputs();
  // Standard input ("-") cannot be read a second time, so the default shift of 0 is returned.
  if (inputs.empty() || inputs[0].name == "-") return best;
  for (int shift = 1; shift < framing.lines; ++shift) {
    Framing shifted = framing;
    shifted.shift = shift;
    // A shifted trial cuts by line count only, dropping any record_start pattern.
    shifted.record_start = nullptr;
    std::vector<TrialItem> items;
    std::string error;
    // A trial that cannot be made is skipped without an error.
    if (!RunTrial(setup, shifted, max_records, &items, &error)) continue;
    ShiftResult r;
    r.shift = shift;
    for (const TrialItem& item : items) {
      if (!item.ran()) continue;
      ++r.records;
      if (item.kind != Outcome::kRefused) ++r.accepted;
    }
    // The strict comparison keeps the smallest shift among ties. A shift with no accepted record
    // never replaces the default of 0.
    if (r.accepted > best.accepted) {
      best = r;
      *best_items = std::move(items);
    }
  }
  return best;
}

bool ProposeRecordStart(const std::vector<TrialItem>& items,
                        std::string* pattern) {
  // accepted holds the first lines of records the driver delivered or held. refused holds the
  // first lines of other items that are neither stray nor header. others holds the first lines of
  // strays and headers, plus every later line of every item.
  std::vector<const std::string*> accepted, refused, others;
  for (const TrialItem& item : items) {
    const std::vector<std::string>& lines = item.text.lines;
    if (lines.empty()) continue;
    if (item.ran() && item.kind != Outcome::kRefused) {
      accepted.push_back(&lines[0]);
    } else if (item.text.frame != RawRecordText::kStray &&
               item.text.frame != RawRecordText::kHeader) {
      refused.push_back(&lines[0]);
    } else {
      others.push_back(&lines[0]);
    }
    for (size_t i = 1; i < lines.size(); ++i) others.push_back(&lines[i]);
  }
  std::vector<Token> run = SharedRun(accepted);
  // Leading blanks alone are no start: require something after them.
  size_t solid = 0;
  for (size_t i = 0; i < run.size(); ++i) {
    if (run[i].cls != Class::kBlank) solid = i + 1;
  }
  if (solid == 0) return false;
  // As far as the refused records' first lines share the run too, so that
  // they stay raw records (refused with their error) rather than strays.
  size_t keep = run.size();
  // keep is the longest prefix that every refused first line also matches. For example, if they
  // match 3 tokens but not 4, keep is 3. With no refused lines, MatchesAll holds, so keep stays
  // the whole run.
  for (size_t n = 1; n <= run.size(); ++n) {
    Pattern p;
    std::string ignored;
    if (!p.Compile(ToPattern(run, n), &ignored) || !MatchesAll(p, refused)) {
      keep = n - 1;
      break;
    }
  }
  // The shorter prefix is tried first, then the whole run. A candidate that is all blanks, fails
  // to compile or matches any other line is passed over.
  for (size_t n : {keep, run.size()}) {
    bool has_solid = false;
    for (size_t i = 0; i < n; ++i)
      has_solid = has_solid || run[i].cls != Class::kBlank;
    if (!has_solid) continue;
    Pattern p;
    std::string ignored;
    std::string text = ToPattern(run, n);
    if (!p.Compile(text, &ignored) || MatchesAny(p, others)) continue;
    *pattern = text;
    return true;
  }
  return false;
}

}  // namespace tool
}  // namespace vorize
