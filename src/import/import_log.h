// The import log, datDir + "kestul.log": what each run of the import did, in plain UTF-8 lines, one
// appended per event and flushed to the disk at once, each beginning with the local date and time:
//
//   2026-12-24 10:30:00 start: kestul 1.1.0, installation C:\ABC\ (/srv/c/ABC/), user anna
//   2026-12-24 10:30:02 optimization A:\JOB1.TXT: code " 004", 40 cuts, cut codes 121 to 160, registered
//   2026-12-24 10:30:03 optimization A:\JOB2.TXT: code " 005", 40 cuts, cut codes 161 to 200, refused: registered before
//   2026-12-24 10:30:04 optimization A:\JOB3.TXT: code " 006", 40 cuts, cut codes 201 to 240, registered unmatched: plimso.exe could not be started (Bad command or file name)
//   2026-12-24 10:30:04 stick: A:\JOB3.TXT changed after it was read: left on the stick for the next run
//   2026-12-24 10:30:04 stick: A:\ZERO.TXT is no file (a FIFO, a device or a socket): left on the stick
//   2026-12-24 10:30:04 drawings: 2 taken over into _dwg (WIN1.PNG, WIN2.PNG), 1 kept on the stick (BAD.PNG)
//   2026-12-24 10:30:05 end: starting C:\ABC\vardo.exe
//   2026-12-24 10:30:05 end: stopped by Disk full: C:\ABC\_dat\alakopa.dat (exit status 61)
//
// Bounded: a run that finds the log at kLogBound bytes or more first moves it over datDir +
// "kestul.old" (the one older log kept) and starts a new one, so the two never hold much more than
// twice the bound.
//
// The log never stops an import. A line that cannot be written (a full disk, a missing _dat) is
// dropped with every later one of the run; at the hand-over one line on standard error says so. A
// run that stops on a fatal error reports only that error, as before.
//
// The log is written through the program's file services, so its writes count among the disk
// operations of the crash and disk-full tests (a stop inside a log write loses at most that line;
// the next run starts its first line on a new line).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/folders.h"
#include "import/transfer/drawings.h"
#include "import/transfer/listing.h"
#include "platform/dos/error.h"

namespace kestul {

inline constexpr uint64_t kLogBound = uint64_t{256} << 10;

// What the optimization's records (simia07.tmp) hold, which is what was appended or refused.
struct OptimizationLogEntry {
  std::string stickFile;       // "diefth" + "arxnam"
  std::string code;            // the optimization code of its records
  int64_t cuts = 0;            // its records
  int64_t firstCutCode = 0;    // meaningful when cuts > 0
  int64_t lastCutCode = 0;
  bool registered = false;     // false: refused as registered before
  // Registered, but plimso.exe could not be started: the complaint it left on the screen.
  std::string matcherNotStarted;
  // Counter keys missing from parambas.dat ("kodtem", "veltis"): the codes given are kept nowhere,
  // and the next optimization gets them again.
  std::vector<std::string> missingCounters;
};

class ImportLog {
 public:
  // `timestamp` gives the text each line begins with (the local date and time by default).
  explicit ImportLog(const suite::Installation& site, std::string (*timestamp)() = localTimestamp);

  // The start of a run: rotates the log when it has reached the bound.
  void started(std::string_view user);
  void archiveCutBack();
  void optimization(const OptimizationLogEntry& entry);
  // A stick file that changed after it was read, and so is not deleted.
  void stickFileLeft(const std::string& stickFile);
  // An entry of the stick that is no file, named like an export or a drawing.
  void notAFile(const NotAFile& entry);
  // What the drawings transfer did; drawings of the kind not selected, deleted unconverted, are
  // counted when there are any.
  void drawings(const DrawingsTransfer& transfer);
  void handedOver(const std::string& program);
  void stopped(const dos::Error& error);

  // The first failure to write a line, if any.
  const std::optional<std::string>& failure() const { return failure_; }
  // One line on `err` when some line could not be written; nothing otherwise.
  void reportFailure(std::FILE* err) const;

  static std::string localTimestamp();

 private:
  void write(std::string_view text);
  std::string path() const;

  const suite::Installation& site_;
  std::string (*timestamp_)();
  bool startOnNewLine_ = false;
  std::optional<std::string> failure_;
};

}  // namespace kestul
