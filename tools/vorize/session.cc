/*
 * Session::Open checks the user's INI file, loads a pattern layout when there is one and writes a
 * driver INI generated from it into a temporary directory, resolves the host settings and the
 * lines per raw record, and builds a Framing whose pointers lead into the session's own settings
 * and pattern. SessionReader reads framed raw records through RawInput and carries a header's
 * fields within one input. For a pattern layout it translates each raw record into a single
 * canonical line, which driver_lines then hands to the driver. Open must succeed before framing(),
 * Warnings or a reader are used.
 */
#include "vorize/session.h"

#include <fstream>
#include <utility>

#include "vorize/layout.h"
#include "vorize/tool.h"

namespace vorize {
namespace tool {

namespace {

constexpr char kGeneratedIni[] = "/layout.ini";

bool WriteGeneratedIni(const std::string& path, const std::string& text,
                       std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the check makes a failure to flush the last bytes show up in the stream state.
  out.close();
  if (!out) {
    *error = "cannot write the generated layout '" + path + "'";
    return false;
  }
  return true;
}

}  // namespace

Session::Session() = default;
Session::~Session() = default;

// Depends on pattern_, so it is only meaningful once Open has loaded or skipped the pattern
// layout.
const char* Session::settings_section() const {
  return pattern_ ? kPatternSection : kHostSection;
}

int Session::Open(const LayoutOptions& layout,
                  const std::vector<std::string>& inputs, std::string* error) {
  ini_ = layout.ini;
  std::string ini_here;
  // The user's INI is resolved against the current directory as it stands at Open, before run
  // moves into the run directory.
  if (!CheckIniFile(ini_, error) ||
      !DriverIniPath(ini_, ".", &ini_here, error)) {
    return kExitFailure;
  }
  driver_ini_ = ini_here;
  if (IsPatternLayout(ini_here)) {
    pattern_ = std::make_unique<PatternLayout>();
    if (!LoadPatternLayout(ini_here, pattern_.get(), error) ||
        !generated_.Create("vorize-layout-", error)) {
      return kExitFailure;
    }
    // From here the driver reads the generated file, while the host settings below still come from
    // the user's file, ini_here.
    driver_ini_ = generated_.path() + kGeneratedIni;
    if (!WriteGeneratedIni(driver_ini_, GeneratedDriverSection(*pattern_),
                           error)) {
      return kExitFailure;
    }
  }
  if (int status = ResolveHostSettings(layout, ini_here, settings_section(),
                                       &settings_, error)) {
    return status;
  }
  // For a pattern layout this reads the generated INI. A failure here returns kExitUsage, not
  // kExitFailure.
  if (!RecordLength(driver_ini_, settings_.lines, &lines_, error)) {
    return kExitUsage;
  }
  inputs_.clear();
  for (const std::string& name : inputs) {
    // Names other than "-" are made absolute so they still open after the current directory
    // changes.
    inputs_.push_back(InputFile{name, name == "-" ? name : AbsolutePath(name)});
  }
  if (!CheckInputs(inputs_, error)) return kExitFailure;

  // The framing is reset so that a second Open keeps no header pointer from an earlier layout. Its
  // pointers into settings_ and pattern_ are why Session cannot be copied.
  framing_ = Framing();
  framing_.lines = lines_;
  framing_.skip = &settings_.skip;
  framing_.record_start = &settings_.record_start;
  framing_.strip_controls = settings_.strip_controls;
  if (pattern_ && pattern_->header) framing_.header = &pattern_->header->pattern;
  return kExitOk;
}

bool Session::DriverIniFrom(const std::string& from, std::string* out,
                            std::string* error) const {
  return DriverIniPath(driver_ini_, from, out, error);
}

std::vector<LayoutWarning> Session::Warnings(
    const SampleRecords* sample) const {
  // Pattern layout warnings ignore `sample`.
  if (pattern_) return PatternLayoutWarnings(*pattern_);
  return CheckLayout(driver_ini_, ini_, lines_, sample);
}

SessionReader::SessionReader(const Session& session, const Framing& framing)
    : pattern_(session.pattern()), input_(session.inputs(), framing) {}

bool SessionReader::Next(SessionItem* item, std::string* error) {
  if (!input_.Next(&item->text, error)) return false;
  const RawRecordText& text = item->text;
  // Reset for each item, so that a canonical line or header fields left from the previous item are
  // never reused.
  item->translated_ = false;
  if (pattern_ != nullptr) item->translation = Translation();
  // A new input drops the carried fields. For the first input (index 0) carried_ is still empty,
  // so skipping the clear changes nothing.
  if (text.input != carried_from_) {
    // A page header's fields hold for the rest of its own input only.
    carried_.clear();
    carried_from_ = text.input;
  }
  switch (text.frame) {
    case RawRecordText::kRecord:
      break;
    case RawRecordText::kHeader:
      // The header's values are merged into carried_ and also copied onto the item as fields. Run
      // skips kHeader items.
      ReadHeader(*pattern_, text.lines.front(), &carried_);
      for (const auto& [name, value] : carried_) {
        item->translation.fields.push_back(NamedGroup{name, value, 0});
      }
      item->kind = SessionItem::kHeader;
      return true;
    default:
      item->kind = SessionItem::kFault;
      return true;
  }
  item->kind = SessionItem::kRecord;
  if (pattern_ == nullptr) return true;
  // A raw record is translated together with the header fields carried so far in its input.
  item->translation = Translate(*pattern_, text.lines, carried_);
  if (item->translation.kind != Translation::kLine) {
    item->kind = SessionItem::kUnmatched;
    return true;
  }
  // driver_lines() returns this one line instead of the raw lines because translated_ is set.
  item->canonical_.assign(1, item->translation.line);
  item->translated_ = true;
  return true;
}

}  // namespace tool
}  // namespace vorize
