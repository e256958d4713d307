// What run and check share, from the command line to the lines the driver
// gets: the layout's INI file checked, the host settings in force, the
// inputs, and for a pattern layout the generated driver INI and the
// translation of each raw record into the canonical line.
#ifndef VORIZE_TOOLS_VORIZE_SESSION_H_
#define VORIZE_TOOLS_VORIZE_SESSION_H_

#include <memory>
#include <string>
#include <vector>

#include "vorize/host_settings.h"
#include "vorize/layout_warnings.h"
#include "vorize/paths.h"
#include "vorize/canonical_line.h"
#include "vorize/raw_input.h"

namespace vorize {
namespace tool {

class Session {
 public:
  Session();
  ~Session();
  // The framing points into the session itself.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Checks and resolves all of it before any input is read: the INI file,
  // a pattern layout in it, the host settings, the lines per raw record and
  // the inputs (names as given; "-" is standard input). Returns 0, or the
  // exit status to end with and *error saying why.
  int Open(const LayoutOptions& layout, const std::vector<std::string>& inputs,
           std::string* error);

  // The INI file as the user named it.
  const std::string& ini() const { return ini_; }
  // The INI file whose [pbx] section the driver reads: the user's, or the
  // one generated from a pattern layout. Usable from the current directory
  // of Open.
  const std::string& driver_ini() const { return driver_ini_; }
  // The same, named so that it works from directory `from` and fits the
  // driver's 80 characters.
  bool DriverIniFrom(const std::string& from, std::string* out,
                     std::string* error) const;
  // The pattern layout, or null for a column layout.
  const PatternLayout* pattern() const { return pattern_.get(); }
  // The section the host settings come from.
  const char* settings_section() const;

  const HostSettings& settings() const { return settings_; }
  int lines() const { return lines_; }
  const std::vector<InputFile>& inputs() const { return inputs_; }
  // The framing the settings give; it points into this session.
  const Framing& framing() const { return framing_; }
  // What in the layout will lose or misread calls, for check's list and
  // run's start. A column layout's warnings may draw on `sample` (may be
  // null).
  std::vector<LayoutWarning> Warnings(const SampleRecords* sample) const;

 private:
  std::string ini_;
  std::string driver_ini_;
  std::unique_ptr<PatternLayout> pattern_;
  TempDirectory generated_;
  HostSettings settings_;
  int lines_ = 0;
  std::vector<InputFile> inputs_;
  Framing framing_;
};

// One item of the inputs as a session sees them.
struct SessionItem {
  enum Kind {
    kRecord,     // a raw record for the driver
    kFault,      // a framing fault: a record cut short, or a stray line
    kHeader,     // a header line of a pattern layout
    kUnmatched,  // a raw record that the pattern layout cannot translate
  };
  Kind kind = kRecord;
  RawRecordText text;
  // Pattern layouts: the fields of the record and the canonical line, or
  // what to report.
  Translation translation;

  // What the driver gets for a kRecord: the raw record's lines, or the
  // canonical line.
  const std::vector<std::string>& driver_lines() const {
    return translated_ ? canonical_ : text.lines;
  }

 private:
  friend class SessionReader;
  bool translated_ = false;
  std::vector<std::string> canonical_;
};

// Reads the session's inputs with `framing` (the session's own, or check's
// shifted trial), translating each raw record of a pattern layout. Header
// fields are carried within one input file.
class SessionReader {
 public:
  SessionReader(const Session& session, const Framing& framing);

  void KeepPassedLines() { input_.KeepPassedLines(); }
  // False at the end of the inputs, and on a read error with *error set.
  bool Next(SessionItem* item, std::string* error);
  const RawInput& input() const { return input_; }

 private:
  const PatternLayout* pattern_;
  RawInput input_;
  CarriedFields carried_;
  size_t carried_from_ = 0;  // the input the carried fields came from
};

}  // namespace tool
}  // namespace vorize

#endif  // VORIZE_TOOLS_VORIZE_SESSION_H_
