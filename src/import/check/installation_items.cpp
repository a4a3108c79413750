// The installation's own items: path.dat, names twice in other letter case, another run, the
// parameter file, the folders and the free space.
#include <algorithm>
#include <map>
#include <utility>

#include "common/installation_files.h"
#include "common/installation_twins.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/check/check_items.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/error.h"

namespace kestul::check {

namespace {

// Takes either slash, since path.dat may name the folder in DOS or in host style. An empty path
// has no separator, and back() is not called on it.
bool endsWithSeparator(const std::string& path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

// The working copies of one export in _tmp (simia00.tmp to simia07.tmp, eight files) come to about
// 1.05 times the export each; the archive grows by about 1.15 times it; the history keeps one copy.
constexpr uint64_t kWorkingCopies = 10;  // times the largest export, in _tmp
// Rounded up well above the measured growth: 894 bytes of exports are reckoned as 1788.
constexpr uint64_t kArchiveGrowth = 2;   // times the exports together, in _dat
constexpr uint64_t kHistoryCopies = 1;   // times the exports together, in _vel
// Counted even when the stick holds nothing. It is in decimal units, like the sizes shown in the
// messages.
constexpr uint64_t kSmallFiles = 64 * 1000;  // in _dat: the parameter file's rewrite, the listing, the journal, the log

}  // namespace

// Fills run.folders, from which the other items here take their paths, so it has to come before
// them. Returns false when there is no usable folder: path.dat cannot be read, its first field is
// empty, or it names no folder. A missing closing separator is a problem too, but the folder is
// still examined and the result can be true.
bool checkPathFile(CheckRun& run) {
  std::string installDir;
  try {
    // Opening and reading share one handler: a missing file and an empty one differ only in the
    // error name that opens the message.
    suite::TextReader in = suite::TextReader::open(run.files, suite::file::kPathFile);
    installDir = in.readField();
  } catch (const dos::Error& error) {
    run.problem("path.dat: " + std::string(dos::errorName(error.code())) + " in the working folder" +
                ": start kestul in the working folder whose path.dat names the installation folder "
                "(its first field, ending with a separator, e.g. \"/srv/shop/\" or \"C:\\ABC\\\")");
    return false;
  }
  run.folders = suite::foldersUnder(installDir);
  if (installDir.empty()) {
    run.problem("path.dat: its first field is empty: write the installation folder there, ending with a separator");
    return false;
  }
  if (!endsWithSeparator(installDir)) {
    run.problem("path.dat names " + installDir + " without a closing separator, so the folders are looked "
                "for beside it (" + installDir + "_dat\\ ...): add the separator");
  }
  const std::string host = run.shown(installDir);
  if (!run.isFolder(installDir)) {
    run.problem("path.dat names " + installDir + ", which is no folder (" + host + "): correct path.dat" +
                driveAdvice(run, installDir));
    return false;
  }
  const bool sameText = host == installDir || host + installDir.back() == installDir;
  run.ok("path.dat names the installation folder " + installDir + (sameText ? "" : " (" + host + ")"));
  return true;
}

void checkLetterCaseTwins(CheckRun& run) {
  // The same pairs as the programs' start refuses (common/installation_twins.h).
  const auto twins = suite::findLetterCaseTwins(run.files, run.folders);
  // Each pair gets a problem of its own, so all of them can be put right before the next run; the
  // "ok" line appears only when there is none.
  for (const auto& [first, second] : twins)
    run.problem(first + " and " + second + " are one name to the programs, which take names without regard to "
                "letter case, but two here: kestul and sorpa043 stop at their start while both are there: keep the "
                "one that holds the installation's data and move the other away");
  if (twins.empty()) run.ok("no folder or file of the installation stands twice under names differing in letter case");
}

// Gives exactly one line. A lock file that is missing, or whose path has no host name, means no
// run holds the lock. Otherwise the lock is asked about first, and writability only once nobody
// else holds it.
void checkLock(CheckRun& run) {
  const std::string lock = suite::lockFile(run.folders);
  const std::string name = "_dat\\" + std::string(suite::file::kLock);
  const std::optional<std::string> host = run.hostPath(lock);
  if (!host || !run.files.exists(lock)) {
    run.ok("no other kestul or sorpa043 holds the installation now (its lock file " + name + " is made by the first run)");
    return;
  }
  if (run.host.lockHeldElsewhere(*host)) {
    run.problem("another kestul or sorpa043 holds the installation now (the lock on " + *host +
                "): an import started now waits about five seconds and stops, having changed nothing: "
                "run the check again once that run has ended");
  } else if (!run.host.fileWritable(*host)) {
    run.problem("the lock file " + *host + " cannot be written by this user, so every run stops on it "
                "(\"Permission denied\"): give this user write permission on it (or make the user its owner)");
  } else {
    run.ok("no other kestul or sorpa043 holds the installation now");
  }
}

// Sets run.parameters only after the file has been read whole and its line ends are right; on any
// earlier return it stays untouched, so no half-read values reach another item. Missing keys and
// counters without digits are judged after that.
void checkParameters(CheckRun& run) {
  const std::string file = suite::parameterFile(run.folders);
  const std::string where = "parameters " + run.shown(file);
  std::vector<std::array<std::string, 3>> records;
  try {
    // Each record is appended empty and then filled in place. If the file ends inside one, the
    // half-filled record stays in the local list, which the return in the handler throws away.
    suite::TextReader in = suite::TextReader::open(run.files, file);
    while (!in.atEnd()) in.readFields(records.emplace_back());
  } catch (const dos::Error& error) {
    // The same error has two causes with different cures. Wrong line ends are looked for first,
    // because they make the records run together and would otherwise be blamed on a short last
    // record.
    if (error.code() == dos::ErrorCode::InputPastEndOfFile) {
      const std::string lineEnds = suite::lineEndDetail(run.files, file);
      const std::string shortRecord =
          "its last record has fewer than three fields: mend it (\"key\",\"value\",\"\" on each line)";
      run.problem(where + ": " + std::string(dos::errorName(error.code())) + ": " +
                  (lineEnds.empty() ? shortRecord : lineEnds));
    } else {
      run.problem(where + ": " + std::string(dos::errorName(error.code())) +
                  ": the file must be there, readable, with every key (see the README)");
    }
    return;
  }
  // Read whole, but of LF lines: the records are not what they seem (the keys hold the line ends).
  if (const std::string lineEnds = suite::lineEndDetail(run.files, file); !lineEnds.empty()) {
    run.problem(where + ": " + lineEnds);
    return;
  }
  // Has to stand before the key checks below, which ask run.param. `records` is moved from here,
  // so the count in the closing line is taken from run.parameters.
  run.parameters = std::move(records);
  // The import reads or counts on every key but the release, which only the upgrade writes.
  std::string missing;
  // Collects all the missing keys into one line, in the order of kAllKeys, so the operator can add
  // them in one go. The release key is left out here and gets a note further down.
  for (std::string_view key : suite::param::kAllKeys)
    if (key != suite::param::kVersion && !run.param(key)) missing += (missing.empty() ? "" : ", ") + std::string(key);
  const std::string addThem = ": add a record \"key\",\"value\",\"\" for each (the programs never add one)";
  if (!missing.empty()) run.problem(where + " lack the keys " + missing + addThem);
  // A counter that holds no digit reads as 0: the codes would start again from 1, giving codes the
  // archive may hold already.
  for (const auto& [key, what] : {std::pair{suite::param::kCutCounter, "cut codes"},
                                  std::pair{suite::param::kOptimizationCounter, "optimization codes"}}) {
    // An absent key is skipped, having been reported above. One digit is enough: " 000" passes,
    // while " " and an empty value do not. "3E+09" passes as well, since this looks only for
    // digits and not at the size.
    const std::optional<std::string> value = run.param(key);
    if (value && value->find_first_of("0123456789") == std::string::npos)
      run.problem(where + ": " + std::string(key) + " is \"" + *value + "\", which holds no number: the import "
                  "reads it as 0 and gives the " + what + " from 1 again, which the archive may hold already: set it "
                  "to the last one given");
  }
  // A note and not a problem, since the import runs without this key; it leaves the exit status
  // alone.
  if (!run.param(suite::param::kVersion))
    run.note(where + " lack the key " + std::string(suite::param::kVersion) + ", which the import does not use, "
             "but sorpa043 cannot record the release it installs there" + addThem);
  // Speaks only of the keys being there, so it can stand next to a problem about a counter's
  // value.
  if (missing.empty() && run.param(suite::param::kVersion))
    run.ok(where + ": " + std::to_string(run.parameters->size()) + " records, every key there");
}

// Reports each unsound folder by itself and gives a single "ok" line when all four are sound. Then
// it tells how a parameter change gets from _tmp to _dat, which depends on whether the two share a
// file system.
void checkFolders(CheckRun& run) {
  const std::pair<const char*, const std::string*> folders[] = {{"_dat", &run.folders.datDir},
                                                                {"_tmp", &run.folders.tmpDir},
                                                                {"_dwg", &run.folders.dwgDir},
                                                                {"_vel", &run.folders.velDir}};
  bool allSound = true;
  for (const auto& [name, dosPath] : folders) {
    const std::string host = run.shown(*dosPath);
    if (run.isFolder(*dosPath)) {
      // Skips the line at the end of the loop that clears allSound, so every path that reports a
      // problem reaches it and a sound folder does not.
      if (run.host.folderWritable(host)) continue;
      run.problem("folder " + std::string(name) + " (" + host +
                  ") cannot be written by this user: give the user write permission on it");
    } else if (run.files.exists(suite::withoutTrailingSeparator(*dosPath))) {
      run.problem("folder " + std::string(name) + " (" + host + ") is a file, not a folder, so the import cannot "
                  "write its files there: move that file away and create the folder " + name);
    } else {
      run.problem("folder " + std::string(name) + " is missing (" + host + "): create it");
    }
    allSound = false;
  }
  if (allSound) run.ok("folders _dat, _tmp, _dwg and _vel are there and writable");

  // The host's answer is a name for the file system, compared only for equality; an empty one
  // means it could not be told.
  const std::string dat = run.host.fileSystemOf(run.shown(run.folders.datDir));
  const std::string tmp = run.host.fileSystemOf(run.shown(run.folders.tmpDir));
  if (dat.empty() || tmp.empty()) return;  // a missing folder is told above
  // Both branches are "ok": across file systems the changed file is first copied next to its
  // target, so the last step is a move within _dat.
  if (dat != tmp) {
    run.ok("_tmp (" + tmp + ") and _dat (" + dat + ") are on different file systems: a changed parameter file "
           "is copied from _tmp\\parambas.tmp to _dat\\parambas.dat~, flushed, and moved over _dat\\parambas.dat "
           "there in one step");
  } else {
    run.ok("_tmp and _dat share a file system (" + dat + ")");
  }
}

// Estimates from run.exports and run.drawings, which must have been gathered before this. The
// needs of folders on the same file system are added up before they are compared, since each might
// fit alone while the sum does not.
void checkFreeSpace(CheckRun& run) {
  uint64_t exports = 0;
  uint64_t largest = 0;
  for (const StickFile& file : run.exports) {
    exports += file.size;
    // The working copies in _tmp are reckoned for one export at a time, so the largest decides
    // there, while the archive and the history grow with the sum.
    largest = std::max(largest, file.size);
  }
  uint64_t drawings = 0;
  for (const StickFile& file : run.drawings) drawings += file.size;

  // What each folder receives, gathered by the file system that holds it.
  struct Need {
    std::string folders;
    std::string host;
    uint64_t bytes = 0;
  };
  // Drawings count twice, in _tmp and again in _dwg. For one export of 894 bytes and no drawing
  // the four needs are 65,788, 8,940, 0 and 894 bytes.
  const std::pair<const char*, std::pair<const std::string*, uint64_t>> receives[] = {
      {"_dat", {&run.folders.datDir, kArchiveGrowth * exports + kSmallFiles}},
      {"_tmp", {&run.folders.tmpDir, kWorkingCopies * largest + drawings}},
      {"_dwg", {&run.folders.dwgDir, drawings}},
      {"_vel", {&run.folders.velDir, kHistoryCopies * exports}}};
  // A vector and not a map, so that the lines and the folder names in them keep the order _dat,
  // _tmp, _dwg, _vel; with four entries at the most a plain search will do.
  std::vector<std::pair<std::string, Need>> needs;  // in the folders' order
  for (const auto& [name, what] : receives) {
    const auto& [folder, bytes] = what;
    if (!run.isFolder(*folder)) continue;  // told by the folders' item
    const std::string host = run.shown(*folder);
    const std::string fileSystem = run.host.fileSystemOf(host);
    if (fileSystem.empty()) continue;
    auto at = std::find_if(needs.begin(), needs.end(), [&](const auto& need) { return need.first == fileSystem; });
    // Takes the iterator that insert returns, as the old one may be invalid once the vector has
    // grown. The first folder found on a file system lends its path for the question about free
    // bytes.
    if (at == needs.end()) at = needs.insert(needs.end(), {fileSystem, Need{{}, host, 0}});
    at->second.folders += (at->second.folders.empty() ? "" : ", ") + std::string(name);
    at->second.bytes += bytes;
  }
  const std::string what = std::to_string(run.exports.size()) + " export(s) of " + sizeText(exports) + " and " +
                           std::to_string(run.drawings.size()) + " drawing(s) of " + sizeText(drawings);
  for (const auto& [fileSystem, need] : needs) {
    const std::optional<uint64_t> free = run.host.freeBytes(need.host);
    // When the host cannot tell the free space, no line is given, neither "ok" nor a problem.
    if (!free) continue;
    const std::string where = "free space on " + fileSystem + " (" + need.folders + "): " + sizeText(*free);
    // Exactly enough counts as enough.
    if (*free < need.bytes) {
      run.problem(where + ", and importing the stick's " + what + " needs about " + sizeText(need.bytes) +
                  " there (ten times the largest export in _tmp for its working copies, twice the exports in _dat "
                  "for the archive, once in _vel for the history, the drawings in _tmp and _dwg, and 64 KB for the "
                  "parameter file, the listing, the journal and the log); the import would stop with \"Disk full\": "
                  "make room");
    } else {
      run.ok(where + ", of which the import of the stick's " + what + " needs about " + sizeText(need.bytes));
    }
  }
}

}  // namespace kestul::check
