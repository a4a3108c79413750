/*
 * Keeps, for one run, a list of the stick files met and what became of each, and puts a check of
 * the file's identity on both sides of every deletion. The import asks fateOf before it takes a
 * file and records it as Taken once it is copied in. deleteTakenFile then identifies the path
 * again, removes the file, has stillThere look once more, and only then records Deleted. All of
 * this goes through the one StickRun the caller passes along, so the same object must serve the
 * whole run.
 */
#include "import/transfer/stick_files.h"

#include "platform/dos/error.h"
#include "platform/dos/short_name.h"

namespace kestul {

namespace {

constexpr const char* kWriteProtected =
    "the stick may be write-protected: make it writable (its lock switch) and start again";

// Either code means nothing is at the path. The callers differ in what follows: no identity in
// identityOnStick, a stop before a deletion, success after one.
bool isMissing(const dos::Error& error) {
  return error.code() == dos::ErrorCode::FileNotFound || error.code() == dos::ErrorCode::PathNotFound;
}

}  // namespace

// A deleted file's index may go to a new file at once (ext4, FAT): what was deleted is known by its
// name and size, what was taken or left by its identity.
std::optional<StickRun::Fate> StickRun::fateOf(const std::string& path, const dos::FileIdentity& identity) const {
  // A deleted 500-byte file listed again with 500 bytes is Deleted even under a new index; with
  // 501 bytes it falls through to the second loop.
  for (const Known& known : taken_)
    if (known.fate == Fate::Deleted && known.identity.size == identity.size && dos::equalsIgnoringCase(known.path, path))
      return Fate::Deleted;
  for (const Known& known : taken_)
    if (known.fate != Fate::Deleted && known.identity == identity) return known.fate;
  return std::nullopt;
}

void StickRun::record(const std::string& path, const dos::FileIdentity& identity, Fate fate) {
  for (Known& known : taken_) {
    // The fate is changed in place: a second entry would leave the old Taken one for fateOf to
    // find first.
    if (known.identity == identity) {
      known.fate = fate;
      return;
    }
  }
  taken_.push_back({path, identity, fate});
}

std::vector<NotAFile> StickRun::firstMet(const std::vector<NotAFile>& met) {
  std::vector<NotAFile> first;
  for (const NotAFile& entry : met)
    if (named_.insert(entry.path).second) first.push_back(entry);
  return first;
}

std::optional<dos::FileIdentity> identityOnStick(dos::FileSystem& files, const std::string& path) {
  try {
    return files.identify(path);
  } catch (const dos::Error& error) {
    if (isMissing(error)) return std::nullopt;
    throw;
  }
}

bool deleteTakenFile(dos::FileSystem& files, const std::string& path, const dos::FileIdentity& taken, StickRun& run) {
  std::optional<dos::FileIdentity> now;
  try {
    now = files.identify(path);
  } catch (const dos::Error& error) {
    if (!isMissing(error)) throw;
    throw dos::Error(error.code(), error.path(),
                     "the stick file is no longer there to be deleted: the stick may have been pulled; put it back "
                     "and start again");
  }
  // An empty `now` is an entry that is no file, so there is no second identity to record. A file
  // grown from 500 to 620 bytes gives two, and fateOf must answer Left for both.
  if (!now || *now != taken) {
    run.record(path, taken, StickRun::Fate::Left);
    if (now) run.record(path, *now, StickRun::Fate::Left);
    return false;
  }
  try {
    files.remove(path);
  } catch (const dos::Error& error) {
    if (error.code() != dos::ErrorCode::PermissionDenied) throw;
    throw dos::Error(error.code(), error.path(), std::string("the stick file could not be deleted: ") + kWriteProtected);
  }
  // Looked at before recording: if this throws, the file is not marked Deleted.
  if (stillThere(files, path, taken)) throw stillThereError(path, "stick file");
  run.record(path, taken, StickRun::Fate::Deleted);
  return true;
}

bool stillThere(dos::FileSystem& files, const std::string& path, const dos::FileIdentity& taken) {
  try {
    std::optional<dos::FileIdentity> after = files.identify(path);
    // An entry that is no file has no identity and counts as gone.
    return after && after->sameFile(taken);
  } catch (const dos::Error& error) {
    if (isMissing(error)) return false;
    // A file whose deletion waits for another program to let it go cannot be opened (Windows): it is
    // still there. Any other failure to look is that failure.
    if (error.code() == dos::ErrorCode::PermissionDenied || error.code() == dos::ErrorCode::PathFileAccessError)
      return true;
    throw dos::Error(error.code(), error.path(), "whether it is gone after its deletion cannot be told" +
                                                     (error.detail().empty() ? std::string() : ": " + error.detail()));
  }
}

dos::Error stillThereError(const std::string& path, const std::string& what, bool back) {
  return dos::Error(dos::ErrorCode::PermissionDenied, path,
                    "the " + what + (back ? " is back on the stick after its deletion: " : " is still there after its deletion: ") +
                        kWriteProtected);
}

}  // namespace kestul
