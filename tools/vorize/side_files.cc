/*
 * Reports on the files the driver keeps in a run directory, and writes out the held entries that
 * left the stores. InspectSideFiles reads the conversion table and then the two pending-call
 * stores as size-capped images, in the driver's start order. It runs the image damage checks on
 * them and turns each finding into DamageReport text phrased for the next run. Run's event handler
 * uses DamageReport and InterruptedSaveReport for damage the driver reports live. OrphanWriter
 * turns a dropped PROC.SV or PROC.OF entry into the columns of a call row plus store and reason,
 * as CSV or JSON Lines. Its Begin writes the CSV header and has to come before Write.
 */
#include "vorize/side_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "driver/save_marker.h"
#include "parse/call_record.h"
#include "store/conversion_table.h"
#include "store/pending_store.h"
#include "store/store_image.h"
#include "util/field_text.h"
#include "vorize/call_row.h"
#include "vorize/csv.h"
#include "vorize/output.h"
#include "vorize/vorize.h"

namespace vorize {
namespace tool {
namespace {

namespace fs = std::filesystem;

// `dir` is a prefix that is concatenated directly with the name. A save marker still present means
// a save of the stores was interrupted. An error while checking counts as absent.
bool SaveMarkerLeft(const std::string& dir) {
  std::error_code ec;
  return fs::exists(dir + driver::kSaveMarkerFile, ec);
}

// The size fault is worded differently for the two kinds of file. The table only has to hold its
// count of records, while a store must be exactly a header plus whole entries.
const char* DamageText(int32_t store, int32_t reason) {
  switch (reason) {
    case VZ_DAMAGE_UNREADABLE:
      return "it exists but could not be opened or read";
    case VZ_DAMAGE_ENTRY_SIZE:
      return "its header's entry size is wrong (an empty file's is 0)";
    case VZ_DAMAGE_COUNT:
      return "its header's count is negative or above the capacity";
    case VZ_DAMAGE_SIZE:
      return store == VZ_STORE_TABLE
                 ? "it is shorter than its count says"
                 : "it is not its count of whole entries and a header";
    case VZ_DAMAGE_LENGTH:
      return "an entry's length byte is above its field";
    default:
      return "it could not be read as written";
  }
}

// kMissing lets callers skip a file that is not there, which is not reported as damage.
enum class Read { kMissing, kRead, kUnreadable };

// At most `limit` bytes of `path`.
Read ReadImage(const std::string& path, size_t limit,
               std::vector<uint8_t>* bytes) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return Read::kMissing;
  std::ifstream in(path, std::ios::binary);
  // A path that opens but is not a regular file, such as a directory, counts as unreadable.
  if (!in.is_open() || !fs::is_regular_file(path, ec)) return Read::kUnreadable;
  // The buffer is filled up to `limit` and then cut to what was actually read, so a shorter file
  // yields exactly its own bytes. Hitting end of file sets only failbit, so only badbit counts as
  // a read failure.
  bytes->assign(limit, 0);
  in.read(reinterpret_cast<char*>(bytes->data()),
          static_cast<std::streamsize>(limit));
  if (in.bad()) return Read::kUnreadable;
  bytes->resize(static_cast<size_t>(in.gcount()));
  return Read::kRead;
}

}  // namespace

const char* StoreName(int32_t store) {
  switch (store) {
    case VZ_STORE_SV:
      return kIncomingStagesFile;
    case VZ_STORE_OF:
      return kOverflowFile;
    case VZ_STORE_TABLE:
      return kConversionTableFile;
    default:
      return "?";
  }
}

std::string DamageReport(int32_t store, const std::string& file, int32_t reason,
                         const std::string& kept_as, bool checked) {
  std::string out = StoreName(store);
  out += " '" + file + "'";
  // An interrupted save is not damage. It only means the two stores may not match each other.
  out += reason == VZ_DAMAGE_INTERRUPTED
             ? " may not be the pair of the other store"
             : std::string(" is damaged: ") + DamageText(store, reason);
  // The table returns early: the driver never writes the table, so no copy or next-run behaviour
  // applies to it.
  if (store == VZ_STORE_TABLE) {
    return out +
           "; the driver converts only the numbers it could read (it "
           "never writes the table: rebuild it with 'vorize table "
           "build')";
  }
  // A store of an interrupted save is read as it is, entries and all.
  const char* goes_on = reason == VZ_DAMAGE_INTERRUPTED
                            ? "with its entries as they are"
                            : "without the entries it cannot read";
  // `checked` is set when the files are inspected before a run, so the text says what the next run
  // will do, for example keep PROC.SV as PROC.SV.damaged, or PROC.SV.damaged.N if that name is
  // taken.
  if (checked) {
    return out + "; the next run keeps its bytes as " + file +
           ".damaged (or the next free .damaged.N) and starts " + goes_on;
  }
  // An empty kept_as means the driver could not copy the damaged file.
  if (kept_as.empty()) {
    return out + "; no copy of its bytes could be made, and the run goes on " +
           goes_on;
  }
  return out + "; its bytes are kept as '" + kept_as + "', and the run goes on " +
         goes_on;
}

std::string InterruptedSaveReport(const std::string& dir) {
  return "the last run ended inside its save of the pending-call stores (" + dir +
         driver::kSaveMarkerFile +
         " was left), so PROC.SV and PROC.OF may not match: calls held in "
         "one may be missing from or repeated in the other";
}

std::vector<std::string> InspectSideFiles(const std::string& dir) {
  std::vector<std::string> reports;
  std::vector<uint8_t> bytes;
  // The driver's order at the start of a run: the table, then the stores.
  const std::string table = dir + kConversionTableFile;
  // Capacity plus one records are read, so a table holding more than its capacity is still seen by
  // the damage check.
  const size_t table_limit =
      static_cast<size_t>(table_record::kCapacity + 1) * table_record::kSize;
  switch (ReadImage(table, table_limit, &bytes)) {
    case Read::kUnreadable:
      reports.push_back(
          DamageReport(VZ_STORE_TABLE, table, VZ_DAMAGE_UNREADABLE, "", true));
      break;
    case Read::kRead:
      if (int32_t d = TableImageDamage(bytes.data(), bytes.size()); d != 0)
        reports.push_back(DamageReport(VZ_STORE_TABLE, table, d, "", true));
      break;
    case Read::kMissing:
      break;
  }
  // The marker is checked after the table and before the stores, in the same order as the driver.
  const bool interrupted = SaveMarkerLeft(dir);
  if (interrupted) reports.push_back(InterruptedSaveReport(dir));
  for (PendingStore::Kind kind :
       {PendingStore::Kind::kIncomingStages, PendingStore::Kind::kOverflow}) {
    PendingStore store(kind, record::kStoreKeyLayout);
    const bool sv = kind == PendingStore::Kind::kIncomingStages;
    const size_t entry = sv ? sv_entry::kSize : of_entry::kSize;
    const std::string path = dir + store.file_name();
    // One byte more than the largest whole image, as the driver reads.
    const size_t limit = (store.capacity() + 1u) * entry + 1;
    const int32_t id = sv ? VZ_STORE_SV : VZ_STORE_OF;
    switch (ReadImage(path, limit, &bytes)) {
      case Read::kUnreadable:
        reports.push_back(
            DamageReport(id, path, VZ_DAMAGE_UNREADABLE, "", true));
        break;
      case Read::kRead:
        if (int32_t d = StoreImageDamage(bytes.data(), bytes.size(), entry,
                                         store.capacity());
            d != 0)
          reports.push_back(DamageReport(id, path, d, "", true));
        break;
      case Read::kMissing:
        // A missing store also gets no interrupted report, matching run's handler, which skips
        // that event for a store that does not exist.
        continue;
    }
    // The driver reports each store of an unfinished save after its load.
    if (interrupted)
      reports.push_back(DamageReport(id, path, VZ_DAMAGE_INTERRUPTED, "", true));
  }
  return reports;
}

std::vector<std::string> DamagedCopies(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // Only bare file names are collected. An empty `dir` means the current directory.
  for (const auto& e : fs::directory_iterator(dir.empty() ? "." : dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("PROC.SV.damaged", 0) == 0 ||
        name.rfind("PROC.OF.damaged", 0) == 0)
      out.push_back(name);
  }
  // Sorted by name, so each plain .damaged copy comes before its numbered ones.
  std::sort(out.begin(), out.end());
  return out;
}

const char* DropReasonName(int32_t reason) {
  switch (reason) {
    case VZ_DROP_UNMATCHED:
      return "unmatched";
    case VZ_DROP_REPLACED:
      return "replaced";
    case VZ_DROP_EVICTED:
      return "evicted";
    case VZ_DROP_DISCARDED:
      return "discarded";
    case VZ_DROP_UNUSED:
      return "unused";
    default:
      return "?";
  }
}

OrphanWriter::OrphanWriter(const std::string& format, std::ostream* out)
    : json_(format == "json"), out_(out) {}

// The CSV header is the call columns followed by store and reason, with CRLF line ends like the
// rows. JSON Lines has no header.
void OrphanWriter::Begin() {
  if (json_) return;
  std::string line;
  for (const std::string& name : CallColumnNames()) line += name + ",";
  *out_ << line << "store,reason\r\n";
}

void OrphanWriter::Write(int32_t store, int32_t reason, const uint8_t* entry,
                         int32_t entry_size) {
  const bool sv = store == VZ_STORE_SV;
  // An entry whose size does not match its store's layout writes nothing.
  if (entry_size !=
      static_cast<int32_t>(sv ? sv_entry::kSize : of_entry::kSize))
    return;
  // PROC.SV entries carry no date; a PROC.OF entry its date text.
  const uint8_t no_date[1 + of_entry::kDateCap] = {};
  CallRow row = DecodeCall(entry + (sv ? sv_entry::kRecord : of_entry::kRecord),
                           sv ? no_date : entry + of_entry::kDate);
  // A PROC.SV entry keeps the party number outside its call record, so the number is copied into
  // the row separately.
  if (sv) {
    row.party_number =
        std::string(GetText(entry + sv_entry::kParty, sv_entry::kPartyCap));
  }
  const std::vector<std::string> texts = CallRowTexts(row);
  if (!json_) {
    std::string line;
    // Call fields are quoted through CsvField. The store and reason names are written as they are,
    // since none of them contains a comma.
    for (const std::string& t : texts) line += CsvField(t) + ",";
    *out_ << line << StoreName(store) << ',' << DropReasonName(reason)
          << "\r\n";
    return;
  }
  // The ordered object keeps the call's key order, with store and reason added last.
  nlohmann::ordered_json object = CallRowObject(row);
  object["store"] = StoreName(store);
  object["reason"] = DropReasonName(reason);
  *out_ << JsonLine(object);
}

}  // namespace tool
}  // namespace vorize
