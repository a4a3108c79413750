// The stick: the folder "diefth" names, reached through which drive, and what the import will make of
// each export and drawing in it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/number_text.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_record.h"
#include "import/check/check_items.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/error.h"

namespace kestul::check {

namespace {

constexpr int64_t kLargestCutCode = std::numeric_limits<int32_t>::max();
constexpr size_t kNamesShown = 5;

bool endsWithSeparator(const std::string& path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

// "a and b", "a, b and c", "a, b, c, d, e and 3 more"
std::string someNames(const std::vector<std::string>& names) {
  const size_t shown = std::min(names.size(), kNamesShown);
  const size_t more = names.size() - shown;
  std::string text;
  for (size_t i = 0; i < shown; ++i)
    text += (i == 0 ? "" : i + 1 == shown && more == 0 ? " and " : ", ") + names[i];
  if (more > 0) text += " and " + std::to_string(more) + " more";
  return text;
}

// What an entry that is no file is, in the words of the import's log.
std::string kindText(dos::EntryKind kind) {
  switch (kind) {
    case dos::EntryKind::Other: return "a FIFO, a device or a socket";
    case dos::EntryKind::Dangling: return "a link to nothing";
    case dos::EntryKind::Loop: return "a loop of links";
    case dos::EntryKind::Regular:
    case dos::EntryKind::Folder: break;
  }
  return "no file";
}

// The cuts of an export: its lines as the conversion reads them, each ending at a CR, up to the end
// of its data.
uint64_t cutsOf(dos::FileSystem& files, const std::string& dosPath) {
  suite::TextReader in = suite::TextReader::open(files, dosPath);
  uint64_t lines = 0;
  std::string scratch;
  while (!in.atEnd()) {
    in.readLine(scratch);
    ++lines;
  }
  return lines;
}

// The cut codes the exports take, in the order the import takes them, against the largest code.
void checkCutCodes(CheckRun& run, const std::vector<StickFile>& exports) {
  const std::string stored = run.param(suite::param::kCutCounter).value_or("");
  double value = 0;
  try {
    value = std::nearbyint(suite::numericValue(stored));
  } catch (const dos::Error&) {
    value = HUGE_VAL;
  }
  const std::string restart = ": start a new archive (move _dat\\alakopa.dat aside and set kodtem to 0) before "
                              "importing more";
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
    if (!exports.empty())
      run.problem("kodtem holds \"" + stored + "\", beyond the largest cut code 2147483647: the import stops with "
                  "\"Overflow\" at " + exports.front().name + ", which stays on the stick" + restart);
    return;
  }
  int64_t code = static_cast<int64_t>(value);
  for (const StickFile& file : exports) {
    if (code + static_cast<int64_t>(file.cuts) > kLargestCutCode) {
      run.problem("kodtem: the cut codes stand at " + std::to_string(code) + " when " + file.name + " comes, and its " +
                  std::to_string(file.cuts) + " cut(s) would take them past 2147483647, the largest there is: the "
                  "import stops there with \"Overflow\", leaving it on the stick" + restart);
      return;
    }
    code += static_cast<int64_t>(file.cuts);
  }
}

// The drawings the import deletes from the stick without taking them over: those "prokop" does not
// have converted.
void checkDrawingKinds(CheckRun& run, const std::vector<std::string>& bmp, const std::vector<std::string>& png) {
  const std::string prokop = run.param(suite::param::kDrawingKind).value_or("");
  const bool takesBmp = prokop == "1";
  const bool takesPng = prokop == "3" || prokop == "4";
  // "... deletes a.png and b.png from the stick without taking them over (...): set prokop ..."
  auto deleted = [](const std::vector<std::string>& names) {
    const bool one = names.size() == 1;
    return someNames(names) + " from the stick without taking " + (one ? "it" : "them") +
           " over (it deletes every .bmp and .png drawing once the drawings are done)";
  };
  const std::string copyFirst = ", or first copy the drawings elsewhere";
  if (!takesBmp && !takesPng) {
    std::vector<std::string> all = bmp;
    all.insert(all.end(), png.begin(), png.end());
    if (!all.empty())
      run.note("drawings: prokop \"" + prokop + "\" converts none, so the import deletes " + deleted(all) +
               ": set prokop to 1 for .bmp or 3 for .png drawings" + copyFirst);
    return;
  }
  const std::vector<std::string>& left = takesBmp ? png : bmp;
  if (left.empty()) return;
  run.note(std::string("drawings: prokop \"") + prokop + "\" converts the " + (takesBmp ? ".bmp" : ".png") +
           " drawings only, so the import deletes " + deleted(left) + ": set prokop to " + (takesBmp ? "3" : "1") +
           " to take the " + (takesBmp ? ".png" : ".bmp") + " ones" + copyFirst);
}

}  // namespace

void checkStick(CheckRun& run) {
  if (!run.parameters) return;  // the parameter file's item tells why
  const std::string stickDir = run.param(suite::param::kStickFolder).value_or("");
  if (stickDir.empty()) {
    run.problem("stick: the parameter diefth is empty (or missing): set it to the stick's folder, ending "
                "with a separator (A:\\ with DOS_DRIVE_A set, or a host folder such as /media/stick/)");
    return;
  }
  const dos::DosPath parsed = dos::parseDosPath(stickDir);
  std::string mapping = "a host folder";
  if (parsed.drive != 0) {
    const std::string variable = std::string("DOS_DRIVE_") + parsed.drive;
    const std::string value = run.host.environment(variable.c_str());
    const std::string drive = "drive " + std::string(1, parsed.drive) + ":";
    if (!value.empty()) {
      mapping = drive + " through " + variable + "=" + value;
    } else if (run.hostPath(stickDir)) {
      mapping = "the host's own " + drive;
    } else {
      mapping = drive + ", which " + variable + " does not map";
    }
  }
  const std::string host = run.shown(stickDir);
  const std::string where = "stick (diefth " + stickDir + ", " + mapping + ")";
  if (!endsWithSeparator(stickDir))
    run.problem(where + ": the value does not end with a separator, and file names are appended to it "
                "directly: add the separator");
  if (!run.isFolder(stickDir)) {
    run.problem(where + " cannot be reached (" + host + "): put the stick in and mount it" + driveAdvice(run, stickDir) +
                ", or correct diefth");
    return;
  }
  std::vector<dos::DirEntry> entries;
  try {
    entries = run.files.list(stickDir);
  } catch (const dos::Error& error) {
    run.problem(where + " cannot be listed (" + error.what() + "): give this user read permission on it");
    return;
  }

  std::vector<std::string> bmp;
  std::vector<std::string> png;
  std::vector<std::string> notFiles;
  std::vector<std::string> problems;  // told after the stick's own line
  uint64_t cuts = 0;
  for (const dos::DirEntry& entry : entries) {
    if (entry.isDirectory) continue;  // listed as a folder, never taken
    const size_t dot = entry.shortName.rfind('.');
    if (dot == std::string::npos) continue;
    const std::string extension = entry.shortName.substr(dot + 1);
    const bool isExport = extension == "TXT";
    if (!isExport && extension != "BMP" && extension != "PNG") continue;
    const std::string dosPath = stickDir + entry.hostName;
    // The kind the listing gives, links followed: the import takes only regular files.
    if (entry.kind != dos::EntryKind::Regular) {
      notFiles.push_back(entry.hostName + " is " + kindText(entry.kind));
      continue;
    }
    StickFile file{entry.hostName, entry.size, 0};
    if (!isExport) {
      (extension == "BMP" ? bmp : png).push_back(entry.hostName);
      run.drawings.push_back(std::move(file));
      continue;
    }
    try {
      file.cuts = cutsOf(run.files, dosPath);
    } catch (const dos::Error& error) {
      problems.push_back("stick: the export " + entry.hostName + " cannot be read (" + error.what() +
                         "): the import stops when it copies it in, and every run after: give this user read "
                         "permission on it");
      continue;
    }
    // Lines that end in LF alone read as one line: the whole export would be taken as a single cut.
    if (const std::string lineEnds = suite::lineEndDetail(run.files, dosPath); !lineEnds.empty())
      problems.push_back("stick: the export " + entry.hostName + ": " + lineEnds + "; as it stands the import "
                         "reads it as " + std::to_string(file.cuts) + " cut(s) of mangled fields, registers them "
                         "and deletes the export from the stick");
    if (file.cuts == 0)
      problems.push_back("stick: the export " + entry.hostName + " is empty (" + std::to_string(file.size) +
                         " bytes, no line): the import stops on it with \"Input past end of file\", and every run "
                         "after, so no export behind it is taken: delete it from the stick (it holds no cut) and "
                         "export the optimization again");
    cuts += file.cuts;
    run.exports.push_back(std::move(file));
  }
  run.ok(where + " is reachable at " + host + ": " + std::to_string(run.exports.size()) + " export file(s) of " +
         std::to_string(cuts) + " cut(s), " + std::to_string(run.drawings.size()) + " drawing(s)");
  for (std::string& text : problems) run.problem(std::move(text));
  // Such an entry blocks nothing: the import names it on the screen and in the log and leaves it.
  if (notFiles.size() == 1)
    run.note("stick: " + notFiles.front() + ", named like an export or a drawing but no file: the import never "
             "takes it and leaves it on the stick; if a file was meant, copy the file itself onto the stick");
  if (notFiles.size() > 1)
    run.note("stick: " + someNames(notFiles) + ", named like exports or drawings but no files: the import never "
             "takes them and leaves them on the stick; if files were meant, copy the files themselves onto the stick");
  if (!run.exports.empty() && !run.host.folderWritable(host))
    run.problem(where + " cannot be written by this user (is the stick write-protected?): the import appends the "
                "first export to the archive and then stops where it deletes it from the stick, and every run after "
                "stops there again: make the stick writable");
  checkCutCodes(run, run.exports);
  checkDrawingKinds(run, bmp, png);
}

}  // namespace kestul::check
