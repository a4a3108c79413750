/*
 * Appends one timestamped line per event to the import log and keeps a failing disk from stopping
 * the import. The run's start comes first: it moves a full log away, or notes that the last line
 * was cut short so that the next write begins on a new line. The event methods only build text and
 * pass it to one private writer. The first failure at the start or in a write is remembered, and
 * from then on nothing more is written; the closing report reads that same state.
 */
#include "import/import_log.h"

#include <cstdint>
#include <ctime>
#include <memory>

#include "common/installation_files.h"
#include "common/program_arguments.h"

namespace kestul {

// The installation is held by reference, so it must outlive the log.
ImportLog::ImportLog(const suite::Installation& site, std::string (*timestamp)()) : site_(site), timestamp_(timestamp) {}

std::string ImportLog::localTimestamp() {
  const std::time_t now = std::time(nullptr);
  // Stays empty when the local time cannot be worked out; the log line then begins with the space
  // that follows the date.
  char text[32] = "";
  if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  return text;
}

std::string ImportLog::path() const { return suite::importLogFile(site_.folders); }

void ImportLog::started(std::string_view user) {
  try {
    // The length and the last byte, read as they stand (reading is never counted or faulted): the
    // length by seeking to the end, the last byte from a second opening, so that a long log costs
    // no more than a short one.
    uint64_t length = 0;
    // A missing or empty log counts as ending in a line feed, so its first line gets no blank line
    // before it.
    char last = '\n';
    if (site_.files.exists(path())) {
      length = site_.files.openInput(path())->skip(UINT64_MAX);
      if (length > 0 && length < kLogBound) {
        std::unique_ptr<dos::InputFile> in = site_.files.openInput(path());
        // If the file gives less than its measured length, the last line is taken as whole.
        if (in->skip(length - 1) != length - 1 || in->read(&last, 1) != 1) last = '\n';
      }
    }
    // The bound is 262144 bytes: a log of 262143 is still appended to and may grow past it during
    // this run. After a move the new log starts empty, so startOnNewLine_ stays false.
    if (length >= kLogBound) {
      site_.files.replace(path(), suite::oldImportLogFile(site_.folders));
    } else {
      startOnNewLine_ = last != '\n';  // a line cut short by a stop
    }
  } catch (const dos::Error& error) {
    // Setting failure_ makes every later write return at once, the start line included.
    failure_ = error.what();
    return;
  }
  // The host path is only an extra on the start line: failing to get it leaves it out and does not
  // count as a log failure.
  std::string host;
  try {
    host = site_.files.hostPath(site_.folders.installDir);
  } catch (const dos::Error&) {
  }
  write("start: kestul " + std::string(suite::suiteVersion()) + ", installation " + site_.folders.installDir +
        (host.empty() || host == site_.folders.installDir ? "" : " (" + host + ")") + ", user " + std::string(user));
}

void ImportLog::archiveCutBack() {
  write("archive: cut back to its length before an append that a stop interrupted");
}

void ImportLog::optimization(const OptimizationLogEntry& entry) {
  std::string text = "optimization " + entry.stickFile + ": code \"" + entry.code + "\", " + std::to_string(entry.cuts) +
                     " cuts";
  // Without cuts the two codes hold only their defaults, so they are not shown.
  if (entry.cuts > 0)
    text += ", cut codes " + std::to_string(entry.firstCutCode) + " to " + std::to_string(entry.lastCutCode);
  if (!entry.registered) text += ", refused: registered before";
  else if (!entry.matcherNotStarted.empty())
    text += ", registered unmatched: plimso.exe could not be started (" + entry.matcherNotStarted + ")";
  else text += ", registered";
  // Added after any of the three outcomes, a refusal included.
  for (const std::string& key : entry.missingCounters)
    text += "; \"" + key + "\" is missing from parambas.dat, so the codes given are not kept for the next optimization";
  write(text);
}

void ImportLog::stickFileLeft(const std::string& stickFile) {
  write("stick: " + stickFile + " changed after it was read: left on the stick for the next run");
}

void ImportLog::notAFile(const NotAFile& entry) {
  const char* what = entry.kind == dos::EntryKind::Dangling ? "a link to nothing"
                     : entry.kind == dos::EntryKind::Loop   ? "links that lead round in a circle"
                                                            : "a FIFO, a device or a socket";
  write("stick: " + entry.path + " is no file (" + what + "): left on the stick");
}

namespace {
// "2 taken over into _dwg (A:\WIN1.PNG, A:\WIN2.PNG)", or "0 taken over into _dwg".
std::string counted(const std::vector<std::string>& names, std::string_view what) {
  std::string text = std::to_string(names.size()) + " " + std::string(what);
  for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? " (" : ", ") + names[i];
  return names.empty() ? text : text + ")";
}
}  // namespace

void ImportLog::drawings(const DrawingsTransfer& transfer) {
  std::string text = "drawings: " + counted(transfer.takenOver, "taken over into _dwg") + ", " +
                     counted(transfer.keptOnStick, "kept on the stick");
  if (!transfer.notSelected.empty()) text += ", " + counted(transfer.notSelected, "of the kind not selected deleted");
  write(text);
}

void ImportLog::handedOver(const std::string& program) { write("end: starting " + program); }

void ImportLog::stopped(const dos::Error& error) {
  write("end: stopped by " + std::string(error.what()) + " (exit status " + std::to_string(error.exitStatus()) + ")");
}

// Opens, syncs and closes for each line, so a line is on the disk before the import takes its next
// step.
void ImportLog::write(std::string_view text) {
  if (failure_) return;
  std::string line = (startOnNewLine_ ? "\n" : "") + timestamp_() + " " + std::string(text) + "\n";
  try {
    std::unique_ptr<dos::OutputFile> out = site_.files.openOutput(path(), dos::OpenMode::Append);
    out->write(line);
    out->sync();
    out->close();
    // Cleared only after the close succeeded; the extra line feed is thus written once, before the
    // run's first line.
    startOnNewLine_ = false;
  } catch (const dos::Error& error) {
    failure_ = error.what();
  }
}

// The text says the import is done, so call this only when the work is over.
void ImportLog::reportFailure(std::FILE* err) const {
  if (failure_)
    std::fprintf(err, "kestul: the import log could not be written (%s); the import itself is done\n", failure_->c_str());
}

}  // namespace kestul
