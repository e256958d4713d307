// vorize keys: the reference of the driver's keys, from the one key table
// that also drives the configuration loader (docs/keys.txt is its output).
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "config/config_keys.h"
#include "vorize/host_settings.h"
#include "vorize/tool.h"

namespace vorize {
namespace tool {
namespace {

constexpr char kCommand[] = "keys";
// Line width for wrapped text, indent included.
constexpr size_t kWidth = 76;

// `text` in lines of at most kWidth characters, each begun with `indent`.
void Wrapped(std::ostream& out, const std::string& indent,
             const std::string& text) {
  // Greedy word wrap, splitting at single spaces. A word joins the line while indent, line, a
  // space and the word fit in kWidth. A word longer than the width gets an overlong line of its
  // own. Double spaces give empty words, so the spacing is kept.
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t space = text.find(' ', at);
    if (space == std::string::npos) space = text.size();
    std::string word = text.substr(at, space - at);
    // The width test is skipped on an empty line, so the first word always goes in.
    if (!line.empty() &&
        indent.size() + line.size() + 1 + word.size() > kWidth) {
      out << indent << line << '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = space + 1;
  }
  if (!line.empty()) out << indent << line << '\n';
}

void PrintKey(std::ostream& out, const ConfigKey& k) {
  out << k.name << '\n';
  out << "  kind:    " << ConfigKeyKindName(k.kind);
  // An empty line_of string means the key has no "on the line of" note.
  if (*k.line_of != '\0') out << ", on the line of " << k.line_of;
  out << '\n';
  out << "  unit:    " << k.unit << '\n';
  out << "  default: " << k.default_text << '\n';
  out << "  example: " << k.name << '=' << k.example << '\n';
  Wrapped(out, "  ", k.meaning);
}

void PrintAll(std::ostream& out) {
  out << "Keys of section [pbx], read by the driver, in the order it reads "
         "them.\n";
  Wrapped(out, "",
          "A position is \"column;line\": columns count from 1, a bare "
          "number is a column on line 1, and a line outside 1-6 reads as "
          "line 1. Values are taken whole: a \";\" after a value is part of "
          "it, not a comment. A column is kept in 8 bits (at most 255).");
  // Keys are listed in the table's order, which the heading states is the order the driver reads
  // them.
  for (const ConfigKey* k = ConfigKeysBegin(); k != ConfigKeysEnd(); ++k) {
    out << '\n';
    PrintKey(out, *k);
  }
  out << "\nFlags of a delivered call that the keys above can set:\n";
  for (const FlagNote* f = FlagNotesBegin(); f != FlagNotesEnd(); ++f) {
    out << '\n' << f->name << '\n';
    Wrapped(out, "  ", f->meaning);
  }
  out << "\nKeys of section [vorize], read only by the vorize command\n"
         "(command-line options of the same name override them):\n";
  for (const HostKey& h : HostKeys()) {
    out << '\n' << h.name << '\n';
    Wrapped(out, "  ", h.meaning);
  }
}

}  // namespace

int KeysCommand(int argc, char** argv) {
  CLI::App app{
      "Show what each key of the driver's INI section [pbx] means: its "
      "kind, unit, default and an example.",
      "vorize keys"};
  std::string name;
  app.add_option("key", name, "one key to show (default: every key)");
  // A status of 0 or more ends the command with that status; a negative one lets it go on.
  if (int status = ParseArguments(&app, kCommand, argc, argv); status >= 0) {
    return status;
  }
  // Without a key argument, the whole reference is printed.
  if (name.empty()) {
    PrintAll(std::cout);
    return kExitOk;
  }
  // A name not in the table fails and points the user to the full listing.
  const ConfigKey* key = FindConfigKey(name);
  if (key == nullptr) {
    Fail(kCommand, "'" + name +
                       "' is no key of section pbx (see 'vorize keys' for "
                       "all of them)");
    return kExitFailure;
  }
  PrintKey(std::cout, *key);
  return kExitOk;
}

}  // namespace tool
}  // namespace vorize
