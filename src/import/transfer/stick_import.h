// Taking the next optimization export file from the stick.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "import/context.h"
#include "import/transfer/listing.h"
#include "import/transfer/stick_files.h"
#include "platform/dos/files.h"

namespace kestul {

// What the search of the stick found.
struct StickImport {
  // The export copied in: its DOS path (the stick folder + its listed name + ".txt") and which file it
  // was when it was taken (stick_files.h); nothing when no export was listed.
  struct Taken {
    std::string path;
    dos::FileIdentity identity;
  };
  std::optional<Taken> taken;
  std::vector<NotAFile> notFiles;  // entries named like exports that are no files, met for the first time
};

// Lists the stick's .txt files; the first in the listing's order that this run has not taken before is
// copied to tmpDir + "simia00.tmp", its name (trimmed, + ".txt") stored under "arxnam", and the
// history "01.vel" to "10.vel" in velDir moved on by one with the new file as "10.vel". When none is
// listed nothing but lista.dat changes. An entry that is no file is never taken. A file this run left
// on the stick (changed since it was taken) waits for the next run; one it deleted that is listed
// again stops the run ("Permission denied": the stick may be write-protected) before anything changes.
// A stick folder that cannot be reached stops the program before anything changes ("Path not found");
// one that cannot be read stops it with its error. A copy-in that left no simia00.tmp (a stick pulled,
// a full disk) stops it with the error that made the copy fail, naming its file; the stick file stays
// on the stick and "arxnam" and the history are as they were.
StickImport importFromStick(const Context& context, StickRun& run);

}  // namespace kestul
