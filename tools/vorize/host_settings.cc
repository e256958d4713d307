/*
 * Resolves the host's own framing settings for a layout. Each key comes from the command-line
 * option when given, else from the INI section, else a default, and the choice is recorded in
 * HostSettings::shown for check's listing. AddLayoutOptions registers the options and validates
 * line counts, patterns and the controls value while the command line is parsed.
 * ResolveHostSettings therefore has to check only values taken from the INI file. HostKeys lists
 * the keys the section may hold, and UnknownHostKeys compares the section's keys against it
 * without regard to case.
 */
#include "vorize/host_settings.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "platform/platform.h"
#include "util/text.h"
#include "vorize/tool.h"

namespace vorize {
namespace tool {
namespace {

// Upper bound on lines per raw record, shared by the option check and the INI check.
constexpr int kMaxLines = 255;

// The value of `key` in `section`, when the section has the key.
std::optional<std::string> IniValue(const std::string& ini,
                                    const char* section,
                                    const std::vector<std::string>& present,
                                    const char* key) {
  // The section's key list is searched without regard to case. An absent key gives nullopt rather
  // than the empty default, while a key present with an empty value gives an empty string.
  for (const std::string& k : present) {
    if (UpperCaseAscii(k) != UpperCaseAscii(key)) continue;
    return platform::Current()
        .GetProfileString(ini, section, key, "")
        .value;
  }
  return std::nullopt;
}

bool ParseLines(const std::string& text, int* lines) {
  // At most three digits keeps stoi in range. For example, "080" gives 80, "0" and "256" fail the
  // range, and "+5" or " 5" fail the digit test.
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  *lines = std::stoi(text);
  return *lines >= 1 && *lines <= kMaxLines;
}

}  // namespace

const std::vector<HostKey>& HostKeys() {
  // Allocated once and never freed, so the reference stays valid even during static destruction.
  static const auto* const kKeys = new std::vector<HostKey>{
      {"lines",
       "lines per raw record (default: the highest line the layout reads)"},
      {"skip",
       "a line that this pattern matches belongs to no raw record (page "
       "headers, say)"},
      {"record_start",
       "a line that this pattern matches begins a raw record; without it, "
       "raw records are cut by line count"},
      {"controls",
       "strip (the default) removes printer control bytes and escape "
       "sequences from each line; keep leaves lines as they are"},
  };
  return *kKeys;
}

void AddLayoutOptions(CLI::App* app, LayoutOptions* o) {
  app->add_option("--ini", o->ini,
                  "the layout: the driver's INI file (section pbx; the "
                  "tool's own settings in section vorize), or a pattern "
                  "layout (section vorize.pattern)")
      ->required();
  app->add_option(
         "--lines", o->lines,
         "lines per raw record (default: the highest line the layout reads)")
      ->check(CLI::Range(1, kMaxLines));
  // A pattern on the command line is compiled as the line is parsed, so a
  // bad one is a usage error before any file is looked at.
  const CLI::Validator pcre2(
      [](std::string& text) {
        Pattern pattern;
        std::string why;
        if (pattern.Compile(text, &why)) return std::string();
        return "'" + text + "' is no valid PCRE2 pattern: " + why;
      },
      "PCRE2");
  app->add_option("--skip", o->skip,
                  "lines matching this PCRE2 pattern belong to no raw record "
                  "(page headers, say)")
      ->check(pcre2);
  app->add_option("--record-start", o->record_start,
                  "a line matching this PCRE2 pattern begins a raw record "
                  "(an empty pattern: cut by line count)")
      ->check(pcre2);
  app->add_option("--controls", o->controls,
                  "strip (default) or keep printer control bytes")
      ->check(CLI::IsMember({"strip", "keep"}));
}

int ResolveHostSettings(const LayoutOptions& o, const std::string& ini,
                        const char* section, HostSettings* s,
                        std::string* error) {
  // The key list is read once and shared by every lookup below.
  const std::vector<std::string> present =
      platform::Current().GetProfileKeys(ini, section);
  auto where = [&](const char* key) {
    return "INI file '" + o.ini + "', section " + section + ", key " + key +
           ": ";
  };
  auto pick = [&](const std::optional<std::string>& option, const char* key,
                  std::string* value, std::string* source) {
    // A given option wins even when it is empty; for example, --record-start "" overrides the INI
    // file.
    if (option) {
      *value = *option;
      *source = "command line";
      return;
    }
    if (std::optional<std::string> v = IniValue(ini, section, present, key)) {
      *value = *v;
      *source = "INI file";
      return;
    }
    *source = "default";
  };
  s->shown.clear();

  std::string value, source;
  // lines is handled apart from pick because the option is already an int, while the INI text must
  // be parsed and range-checked.
  if (o.lines) {
    s->lines = *o.lines;
    s->shown.push_back({"lines", std::to_string(s->lines), "command line"});
  } else if (std::optional<std::string> v = IniValue(ini, section, present, "lines")) {
    if (!ParseLines(*v, &s->lines)) {
      *error = where("lines") + "'" + *v + "' is no number from 1 to 255";
      return kExitFailure;
    }
    s->shown.push_back({"lines", *v, "INI file"});
  } else {
    s->lines = 0;
    // An empty shown value marks the default.
    s->shown.push_back({"lines", "", "default"});
  }

  struct PatternKey {
    const char* key;
    const std::optional<std::string>* given;
    Pattern* pattern;
  };
  for (const PatternKey& p :
       {PatternKey{"skip", &o.skip, &s->skip},
        PatternKey{"record_start", &o.record_start, &s->record_start}}) {
    // Cleared so that a key set nowhere compiles as the empty pattern.
    value.clear();
    pick(*p.given, p.key, &value, &source);
    std::string why;
    // A pattern of the command line compiled while it was parsed.
    if (!p.pattern->Compile(value, &why)) {
      *error =
          where(p.key) + "'" + value + "' is no valid PCRE2 pattern: " + why;
      return kExitFailure;
    }
    s->shown.push_back({p.key, value, source});
  }

  value = "strip";
  pick(o.controls, "controls", &value, &source);
  // Only an INI value can fail here, since the option was checked while parsing. The comparison is
  // case-sensitive, so "Strip" is rejected.
  if (value != "strip" && value != "keep") {
    *error = where("controls") + "'" + value + "' is neither strip nor keep";
    return kExitFailure;
  }
  s->strip_controls = value == "strip";
  s->shown.push_back({"controls", value, source});
  return 0;
}

std::vector<std::string> UnknownHostKeys(const std::string& ini) {
  std::vector<std::string> unknown;
  // Always reads kHostSection, whatever section ResolveHostSettings was given.
  for (const std::string& k :
       platform::Current().GetProfileKeys(ini, kHostSection)) {
    bool known =
        std::any_of(HostKeys().begin(), HostKeys().end(),
                    [&](const HostKey& h) {
                      return UpperCaseAscii(k) == UpperCaseAscii(h.name);
                    });
    // Unknown keys are reported with their spelling as found.
    if (!known) unknown.push_back(k);
  }
  return unknown;
}

}  // namespace tool
}  // namespace vorize
