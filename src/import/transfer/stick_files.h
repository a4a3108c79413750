// The files a run takes from the stick: which file each one is, and what the run makes sure of before
// and after it deletes one.
//
// A stick file is known by its identity (dos::FileIdentity: the same file whatever its name, and its
// size) from the moment the run takes it. It is deleted only while its path still names that file
// with that size; a file changed or replaced since stays on the stick for the next run. After the
// deletion it must be gone: a file still there (a write-protected stick whose host reports the
// deletion done, a file another program holds open) stops the run before anything else is taken, and
// a file taken and deleted that comes back stops it too, so that no run takes the same file twice.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "import/context.h"
#include "import/transfer/listing.h"
#include "platform/dos/files.h"

namespace kestul {

// What the run has met on the stick so far.
class StickRun {
 public:
  enum class Fate {
    Taken,    // copied in, not yet deleted
    Deleted,  // deleted and gone
    Left,     // changed or replaced since it was taken: left for the next run
  };

  // What became of the stick file `path` that is `identity`, if this run took it: a file of the same
  // size under the name of one it deleted is that one put back (Deleted); the same file with the same
  // size as one it took or left has that fate. Nothing when this run took no such file.
  std::optional<Fate> fateOf(const std::string& path, const dos::FileIdentity& identity) const;
  void record(const std::string& path, const dos::FileIdentity& identity, Fate fate);

  // The entries of `met` that this run has not named yet; each is named once in a run.
  std::vector<NotAFile> firstMet(const std::vector<NotAFile>& met);

 private:
  struct Known {
    std::string path;
    dos::FileIdentity identity;
    Fate fate;
  };
  std::vector<Known> taken_;
  std::set<std::string> named_;
};

// The identity of the stick file `path` names, taken before it is copied in or converted; nothing
// when it is gone since it was listed or is no longer a file.
std::optional<dos::FileIdentity> identityOnStick(dos::FileSystem& files, const std::string& path);

// Deletes the stick file `path` that the run took as `taken`, and records it deleted. Returns false,
// deleting nothing, when the path no longer names that file as it was (changed or replaced since):
// then the file taken and the one the path names now are recorded as left, for the next run. A file
// that is gone before its deletion stops the run ("File not found": the stick may have been pulled),
// as does one whose deletion is refused ("Permission denied": the stick may be write-protected) and
// one still there after it.
bool deleteTakenFile(dos::FileSystem& files, const std::string& path, const dos::FileIdentity& taken, StickRun& run);

// Whether `path` still names the file `taken` after its deletion: not once nothing is there, or
// another file is; a file that cannot be opened (its deletion pending) is there. Any other failure to
// look (an I/O error) is that error, naming the path.
bool stillThere(dos::FileSystem& files, const std::string& path, const dos::FileIdentity& taken);

// The error that stops a run on a stick file still there after its deletion (`what`: "stick file",
// "drawing"), or back after it.
dos::Error stillThereError(const std::string& path, const std::string& what, bool back = false);

}  // namespace kestul
