/*
 * Examines an installation and gathers a list of findings, each either in order or a problem, then
 * prints them and turns the number of problems into an exit code. One Checker carries the run:
 * path.dat yields the folders, the parameter file yields the stick's folder, and later checks work
 * on those two results, so the order of the steps matters. Without a usable installation folder
 * the run ends early; after that point a failed check adds its problem and the next check still
 * runs. Repairs are left to the user, who reads in the text what to do.
 */
#include "import/health_check.h"

#include <array>
#include <memory>
#include <optional>

#include "common/cut_record.h"
#include "common/folders.h"
#include "common/installation_files.h"
#include "common/parameter_keys.h"
#include "common/text_record.h"
#include "import/archive/archive_extent.h"
#include "import/archive/archive_journal.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_program.h"
#include "platform/dos/error.h"
#include "platform/services/host_probe.h"

namespace kestul {

namespace {

CheckItem ok(std::string text) { return {true, std::move(text)}; }
CheckItem problem(std::string text) { return {false, std::move(text)}; }

// How the check shows a DOS path: the host path it resolves to, or the DOS path as written when it
// cannot be resolved.
std::string shown(dos::FileSystem& files, const std::string& dosPath) {
  try {
    return files.hostPath(dosPath);
  } catch (const dos::Error&) {
    return dos::displayPath(dosPath);
  }
}

// Whether the DOS path names a folder; a drive that is not mapped names none.
bool isFolder(dos::FileSystem& files, const std::string& dosPath) {
  try {
    return files.isFolder(dosPath);
  } catch (const dos::Error&) {
    return false;
  }
}

// The variable that maps a drive letter to a host folder, and its value (empty when it is unset).
struct DriveVariable {
  std::string name;
  std::string value;
};
DriveVariable driveVariable(char drive) {
  // Drive A gives the name DOS_DRIVE_A. The value is read anew at each call, so nothing here has
  // to be kept in step with the environment.
  std::string name = std::string("DOS_DRIVE_") + drive;
  std::string value = dos::environmentValue(name.c_str());
  return {std::move(name), std::move(value)};
}

// The test for an empty path comes first because back() on an empty string is undefined. Both
// separators count, since a path may be written the DOS way or the host's way.
bool endsWithSeparator(const std::string& path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

// Runs the checks once over one file system. The steps pass results to each other through folders_
// and stickDir_ and append to items_, so the findings come out in the order the checks ran.
class Checker {
 public:
  explicit Checker(dos::FileSystem& files) : files_(files) {}

  std::vector<CheckItem> run() {
    // The later checks build their paths from folders_, which has no usable base when this step
    // fails; going on would only bury the one real problem under many that follow from it.
    if (!checkPathFile()) return items_;
    checkParameters();
    checkFolders();
    // Must come after checkParameters, which fills stickDir_; before that the stick would be
    // reported as not set.
    checkStick();
    checkArchive();
    for (std::string_view program : {suite::file::kMatcher, suite::file::kApplication, suite::file::kConverter})
      checkProgram(std::string(program));
    items_.push_back(ok("screen: " + dos::screenChoice()));
    return items_;
  }

 private:
  // Returns false when no installation folder can be worked with: path.dat unreadable, its first
  // field empty, or the name no folder. A missing closing separator is reported as a problem but
  // does not by itself end the run.
  bool checkPathFile() {
    std::string installDir;
    try {
      // Opened by its bare name, so it is looked for in the working folder and not in the
      // installation folder, which is not known yet.
      suite::TextReader in = suite::TextReader::open(files_, suite::file::kPathFile);
      installDir = in.readField();
    } catch (const dos::Error& error) {
      items_.push_back(problem("path.dat: " + std::string(dos::errorName(error.code())) + " in the working folder" +
                               ": start kestul in the working folder whose path.dat names the installation folder "
                               "(its first field, ending with a separator, e.g. \"/srv/shop/\" or \"C:\\ABC\\\")"));
      return false;
    }
    folders_ = suite::foldersUnder(installDir);
    if (installDir.empty()) {
      items_.push_back(problem("path.dat: its first field is empty: write the installation folder there, ending with a separator"));
      return false;
    }
    if (!endsWithSeparator(installDir)) {
      // With "/srv/shop" the data folder becomes "/srv/shop_dat\" instead of a folder inside the
      // shop. The check goes on with the value as written, so the findings below show what the
      // programs would meet.
      items_.push_back(problem("path.dat names " + installDir + " without a closing separator, so the folders are looked "
                               "for beside it (" + installDir + "_dat\\ ...): add the separator"));
    }
    const std::string host = shown(files_, installDir);
    if (!isFolder(files_, installDir)) {
      items_.push_back(problem("path.dat names " + installDir + ", which is no folder (" + host + "): correct path.dat" +
                               driveAdvice(installDir)));
      return false;
    }
    // Avoids printing the same path twice. A host path "/srv/shop" for the value "/srv/shop/"
    // counts as the same, because adding the value's last character makes them equal. The value is
    // known not to be empty here, so back() is allowed.
    const bool sameText = host == installDir || host + installDir.back() == installDir;
    items_.push_back(ok("path.dat names the installation folder " + installDir + (sameText ? "" : " (" + host + ")")));
    return true;
  }

  // For a path with a drive letter that is not mapped, what to set.
  static std::string driveAdvice(const std::string& dosPath) {
    // Returns text to be appended to a problem, starting with its own comma, or nothing when the
    // path has no drive letter or the drive's variable is already set, since setting it would then
    // be no remedy.
    const dos::DosPath parsed = dos::parseDosPath(dosPath);
    if (parsed.drive == 0) return {};
    const DriveVariable variable = driveVariable(parsed.drive);
    if (!variable.value.empty()) return {};
    return ", or set " + variable.name + " to the host folder that drive " + parsed.drive + ": stands for";
  }

  void checkParameters() {
    const std::string file = suite::parameterFile(folders_);
    std::vector<std::array<std::string, 3>> records;
    try {
      // Each record takes three fields in a row, wherever the lines break, so one missing field
      // shifts the records after it, and the shortage shows at the end of the file.
      suite::TextReader in = suite::TextReader::open(files_, file);
      while (!in.atEnd()) in.readFields(records.emplace_back());
    } catch (const dos::Error& error) {
      // Running out of input means the file was opened but its field count is no multiple of
      // three, which needs mending and not a search for the file; hence the two different texts.
      const bool broken = error.code() == dos::ErrorCode::InputPastEndOfFile;
      items_.push_back(problem("parameters " + shown(files_, file) + ": " + std::string(dos::errorName(error.code())) +
                               (broken ? ": its last record has fewer than three fields: mend it (\"key\",\"value\",\"\" "
                                         "on each line)"
                                       : ": the file must be there, readable, with every key (see the README)")));
      return;
    }
    std::string missing;
    // The missing keys are collected over the whole loop and told in one item, so the user can add
    // them in one go.
    for (std::string_view key : suite::param::kAllKeys) {
      const auto* found = findRecord(records, key);
      if (found == nullptr) missing += (missing.empty() ? "" : ", ") + std::string(key);
      // Taken inside the loop, before the return for missing keys, so the stick can still be
      // checked when some other key is absent.
      if (key == suite::param::kStickFolder && found != nullptr) stickDir_ = (*found)[1];
    }
    if (!missing.empty()) {
      items_.push_back(problem("parameters " + shown(files_, file) + " lack the keys " + missing +
                               ": add a record \"key\",\"value\",\"\" for each (the programs never add one)"));
      return;
    }
    items_.push_back(ok("parameters " + shown(files_, file) + ": " + std::to_string(records.size()) +
                        " records, every key there"));
  }

  static const std::array<std::string, 3>* findRecord(const std::vector<std::array<std::string, 3>>& records,
                                                      std::string_view key) {
    // The first record with the key wins if it occurs twice. The pointer leads into the caller's
    // vector and holds only as long as that vector is not changed.
    for (const auto& record : records)
      if (record[0] == key) return &record;
    return nullptr;
  }

  void checkFolders() {
    const std::pair<const char*, const std::string*> folders[] = {
        {"_dat", &folders_.datDir}, {"_tmp", &folders_.tmpDir}, {"_dwg", &folders_.dwgDir}, {"_vel", &folders_.velDir}};
    std::string bad;
    for (const auto& [name, dosPath] : folders) {
      const std::string host = shown(files_, *dosPath);
      if (!isFolder(files_, *dosPath)) {
        items_.push_back(problem("folder " + std::string(name) + " is missing (" + host + "): create it"));
      } else if (!dos::folderWritable(host)) {
        items_.push_back(problem("folder " + std::string(name) + " (" + host +
                                 ") cannot be written by this user: give the user write permission on it"));
      } else {
        // A folder in order skips the line below, so bad gathers the names of the failing ones; it
        // is used only to tell whether there were any.
        continue;
      }
      bad += name;
    }
    if (bad.empty()) items_.push_back(ok("folders _dat, _tmp, _dwg and _vel are there and writable"));

    const std::string dat = dos::fileSystemOf(shown(files_, folders_.datDir));
    const std::string tmp = dos::fileSystemOf(shown(files_, folders_.tmpDir));
    if (dat.empty() || tmp.empty()) return;  // a missing folder is told above
    // A rename replaces a file in one step only within one file system, which is why the two
    // folders are compared even when both are there and writable.
    if (dat != tmp) {
      items_.push_back(problem("_tmp (" + tmp + ") and _dat (" + dat + ") are on different file systems, so "
                               "_tmp\\parambas.tmp cannot be moved over _dat\\parambas.dat in one step and every "
                               "change of a parameter fails: put _tmp on the file system of _dat"));
    } else {
      items_.push_back(ok("_tmp and _dat share a file system (" + dat + ")"));
    }
  }

  void checkStick() {
    // Also reached when the parameter file could not be read, as stickDir_ then keeps its initial
    // empty value.
    if (stickDir_.empty()) {
      items_.push_back(problem("stick: the parameter diefth is empty (or missing): set it to the stick's folder, ending "
                               "with a separator (A:\\ with DOS_DRIVE_A set, or a host folder such as /media/stick/)"));
      return;
    }
    const dos::DosPath parsed = dos::parseDosPath(stickDir_);
    std::string mapping = "a host folder";
    if (parsed.drive != 0) {
      const DriveVariable variable = driveVariable(parsed.drive);
      const std::string drive = "drive " + std::string(1, parsed.drive) + ":";
      if (!variable.value.empty()) {
        mapping = drive + " through " + variable.name + "=" + variable.value;
      } else {
        try {
          // Called only to see whether it throws: with the variable unset, a path that still
          // resolves means the host knows the drive letter itself.
          files_.hostPath(stickDir_);
          mapping = "the host's own " + drive;
        } catch (const dos::Error&) {
          mapping = drive + ", which " + variable.name + " does not map";
        }
      }
    }
    const std::string host = shown(files_, stickDir_);
    std::string where = "stick (diefth " + stickDir_ + ", " + mapping + ")";
    if (!endsWithSeparator(stickDir_))
      items_.push_back(problem(where + ": the value does not end with a separator, and file names are appended to it "
                               "directly: add the separator"));
    if (!isFolder(files_, stickDir_)) {
      items_.push_back(problem(where + " cannot be reached (" + host + "): put the stick in and mount it" +
                               driveAdvice(stickDir_) + ", or correct diefth"));
      return;
    }
    std::vector<dos::DirEntry> entries;
    try {
      entries = files_.list(stickDir_);
    } catch (const dos::Error& error) {
      items_.push_back(problem(where + " cannot be listed (" + error.what() + "): give this user read permission on it"));
      return;
    }
    size_t exports = 0;
    size_t drawings = 0;
    for (const dos::DirEntry& entry : entries) {
      if (entry.isDirectory) continue;
      // The last dot decides, so the short name "A.TXT" counts as an export. The comparison is
      // with upper-case extensions, which is why the short name is used and not the host's name.
      const size_t dot = entry.shortName.rfind('.');
      if (dot == std::string::npos) continue;
      const std::string extension = entry.shortName.substr(dot + 1);
      if (extension == "TXT") ++exports;
      if (extension == "BMP" || extension == "PNG") ++drawings;
    }
    items_.push_back(ok(where + " is reachable at " + host + ": " + std::to_string(exports) + " export file(s), " +
                        std::to_string(drawings) + " drawing(s)"));
  }

  // What the next start would do with a journal left beside the archive (read only).
  void checkJournal() {
    const std::string journal = "archive: the journal _dat\\" + std::string(suite::file::kArchiveJournal);
    JournalFinding finding;
    try {
      finding = inspectArchiveJournal(suite::Installation{files_, folders_});
    } catch (const dos::Error& error) {
      // A journal that cannot be read is treated as a damaged one, with the error as its reason,
      // so the switch below reports it like the rest.
      finding = {JournalState::Damaged, {}, std::string(dos::errorName(error.code())) + " while reading it"};
    }
    switch (finding.state) {
      case JournalState::None: break;
      case JournalState::Done:
        items_.push_back(problem(journal + " is left from an append that ended whole: the next run deletes it"));
        break;
      case JournalState::Open:
        items_.push_back(problem(journal +
                                 " is left from an import that stopped inside an append: run kestul once, which cuts "
                                 "the archive back to its length before that append and imports the optimization again"));
        break;
      case JournalState::Damaged:
        items_.push_back(problem(journal + " is damaged (" + finding.reason +
                                 "): kestul will not start while it is there; check the archive with archive_csv, "
                                 "then delete the journal"));
        break;
    }
    // Looked at apart from the journal's state, because a draft can lie there whether or not there
    // is a journal.
    if (files_.exists(folders_.datDir + std::string(suite::file::kArchiveJournalDraft)))
      items_.push_back(problem("archive: the journal draft _dat\\" + std::string(suite::file::kArchiveJournalDraft) +
                               " is left from a stop before an append began: the next run deletes it"));
  }

  void checkArchive() {
    const std::string archive = suite::archiveFile(folders_);
    const std::string host = shown(files_, archive);
    // Comes before the test for the archive, so a leftover journal is told even when the archive
    // itself is not there.
    checkJournal();
    if (!files_.exists(archive)) {
      items_.push_back(ok("archive " + host + " is not there yet (the first import creates it)"));
      return;
    }
    ArchiveExtent extent;
    size_t fields = 0;
    try {
      std::unique_ptr<dos::InputFile> in = files_.openInput(archive);
      // The archive is read twice: here for where its data ends, then field by field for the
      // count. The second reading stops at the end of the data, so it cannot by itself show what
      // lies behind an end mark.
      extent = measureArchive(*in);
      suite::TextReader records = suite::TextReader::open(files_, archive);
      while (!records.atEnd()) {
        records.readField();
        ++fields;
      }
    } catch (const dos::Error& error) {
      items_.push_back(problem("archive " + host + " cannot be read: " + error.what()));
      return;
    }
    const size_t whole = fields / suite::kCutRecordFields;
    // With records of 33 fields, 100 fields make 3 whole records and 1 field left over; 99 leave
    // none. An empty archive gives 0 and 0 and passes.
    const size_t left = fields % suite::kCutRecordFields;
    bool sound = true;
    // This finding and the one below are independent and may both be told; the line that the
    // archive is in order appears only when neither applies.
    if (endsBeforeAppendPosition(extent)) {
      sound = false;
      items_.push_back(problem("archive " + host + ": " + describeDataEnd(extent) + ", which hides what follows from "
                               "every reading, and the import refuses to append behind it: remove the mark, or "
                               "restore the archive from a backup"));
    }
    if (left != 0) {
      sound = false;
      items_.push_back(problem("archive " + host + ": " + std::to_string(fields) + " fields, " + std::to_string(whole) +
                               " whole records and a last one of " + std::to_string(left) + " of 33 fields, on which "
                               "the next import stops (\"Input past end of file\"): restore the archive from a backup, "
                               "or cut it back to its last whole record"));
    }
    if (sound)
      items_.push_back(ok("archive " + host + ": " + std::to_string(whole) + " whole records of 33 fields"));
  }

  void checkProgram(const std::string& name) {
    const std::string dosPath = folders_.installDir + name;
    if (!files_.exists(dosPath)) {
      items_.push_back(problem(name + " is missing from the installation folder (" + shown(files_, folders_.installDir) +
                               "): put the suite's " + name + " there"));
      return;
    }
    // The start plan works on a host path, so the DOS path is resolved first.
    const std::string host = shown(files_, dosPath);
    // What the start will do with the file, decided as the start decides it.
    const dos::StartPlan plan = dos::startPlan(host);
    switch (plan.way) {
      case dos::StartPlan::Way::Emulator:
        items_.push_back(ok(name + " is an MS-DOS program (" + host + "), started in the emulator " + plan.emulator));
        return;
      case dos::StartPlan::Way::Host:
        items_.push_back(ok(name + " is there and can be started (" + host + ")"));
        return;
      case dos::StartPlan::Way::Refused:
        items_.push_back(problem(name + " (" + host + ") cannot be started: " + plan.why));
        return;
    }
  }

  // Held by reference: the file system must outlive the Checker.
  dos::FileSystem& files_;
  suite::Folders folders_;
  std::string stickDir_;
  std::vector<CheckItem> items_;
};

}  // namespace

std::vector<CheckItem> checkInstallation(dos::FileSystem& files) { return Checker(files).run(); }

int runHealthCheck(dos::FileSystem& files, std::FILE* out) {
  size_t problems = 0;
  for (const CheckItem& item : checkInstallation(files)) {
    // The first column is nine characters wide, so the texts line up behind both "ok" and
    // "PROBLEM".
    std::fprintf(out, "%-9s%s\n", item.ok ? "ok" : "PROBLEM", item.text.c_str());
    if (!item.ok) ++problems;
  }
  if (problems == 0) {
    std::fprintf(out, "All is well.\n");
    return 0;
  }
  std::fprintf(out, "%zu problem(s).\n", problems);
  // One problem or twenty give the same result 1, so a calling script can tell only whether
  // something is wrong; the count is in the printed line.
  return 1;
}

}  // namespace kestul
