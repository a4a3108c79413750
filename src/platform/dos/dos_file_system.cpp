// The DOS file services over the host's primitives (host_files.h): the same on every host.
#include <cstring>
#include <map>
#include <optional>

#include "platform/dos/copy_contents.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/end_of_file_mark.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/dos/host_files.h"
#include "platform/dos/short_name.h"

namespace dos {

namespace {

// A DOS path turned into a host path.
struct Resolved {
  std::string host;
  bool folderMissing = false;  // some folder on the way does not exist
  std::optional<HostStatus> itself;  // the status of `host`, a link not followed, when the lookup took it
  HostError unreadFolder = 0;  // a folder on the way that could not be read to look a name up in it
};

// A path found under exactly the names written, and its status (a link not followed).
struct FoundAsWritten {
  std::string path;
  HostStatus status;
};

class DosFileSystem final : public FileSystem {
 public:
  explicit DosFileSystem(std::unique_ptr<HostFiles> host) : host_(std::move(host)) {}

  std::unique_ptr<InputFile> openInput(std::string_view path) override {
    Resolved resolved = resolve(path);
    if (isDirectory(resolved)) throw Error(ErrorCode::PathFileAccessError, std::string(path));
    HostError error = 0;
    std::unique_ptr<InputFile> file = host_->openInput(resolved.host, std::string(path), error);
    if (file == nullptr) fail(error, path, resolved);
    return file;
  }

  std::unique_ptr<InputFile> openRegularFile(std::string_view path) override {
    Resolved resolved = resolve(path);
    if (isDirectory(resolved)) throw Error(ErrorCode::PathFileAccessError, std::string(path));
    HostError error = 0;
    std::unique_ptr<InputFile> file = host_->openRegularInput(resolved.host, std::string(path), error);
    if (file != nullptr) return file;
    if (error == host_->notRegularFile())
      throw Error(ErrorCode::PathFileAccessError, std::string(path), "not a file: a FIFO, a device or a socket");
    fail(error, path, resolved);
  }

  std::optional<FileIdentity> identify(std::string_view path) override {
    Resolved resolved = resolve(path);
    HostStatus status = host_->identity(resolved.host);
    if (status.exists) {
      if (status.kind != EntryKind::Regular) return std::nullopt;
      return FileIdentity{status.device, status.index, status.size};
    }
    if (status.kind == EntryKind::Dangling || status.kind == EntryKind::Loop) return std::nullopt;
    fail(status.error, path, resolved);
  }

  std::unique_ptr<OutputFile> openOutput(std::string_view path, OpenMode mode) override {
    Resolved resolved = resolve(path);
    if (isDirectory(resolved)) throw Error(ErrorCode::PathFileAccessError, std::string(path));
    HostError error = 0;
    std::unique_ptr<HostOutputFile> file = host_->openOutput(resolved.host, std::string(path), mode, error);
    if (file == nullptr) fail(error, path, resolved);
    if (mode == OpenMode::Append) {
      uint64_t size = file->size();
      uint64_t position = appendPosition(*file, size);
      if (position != size) file->truncate(position);
    }
    return file;
  }

  void probeWrite(std::string_view path) override {
    Resolved resolved = resolve(path);
    const HostStatus status = statusFollowed(resolved);
    if (!status.exists) fail(status.error, path, resolved);
    if (status.isDirectory) throw Error(ErrorCode::PathFileAccessError, std::string(path));
    HostError error = 0;
    // Opened as for appending, which on an existing file changes nothing, and closed again.
    if (host_->openOutput(resolved.host, std::string(path), OpenMode::Append, error) == nullptr) fail(error, path, resolved);
  }

  void remove(std::string_view path) override {
    Resolved resolved = resolve(path);
    HostStatus status = statusOfItself(resolved);
    if (status.exists && status.isDirectory) throw Error(ErrorCode::PathFileAccessError, std::string(path));
    if (HostError error = host_->remove(resolved.host)) fail(error, path, resolved);
  }

  void rename(std::string_view from, std::string_view to) override {
    Resolved source = resolve(from);
    Resolved target = resolve(to);
    HostStatus status = statusOfItself(source);
    if (!status.exists) fail(status.error, from, source);
    if (statusOfItself(target).exists) throw Error(ErrorCode::FileAlreadyExists, std::string(to));
    if (HostError error = host_->move(source.host, target.host, false)) fail(error, to, target);
  }

  void replace(std::string_view from, std::string_view to) override {
    Resolved source = resolve(from);
    Resolved target = resolve(to);
    if (HostError error = host_->flush(source.host)) fail(error, from, source);
    HostError error = host_->move(source.host, target.host, true);
    const bool acrossDevices = error != 0 && host_->isCrossDevice(error);
    if (acrossDevices) {
      copyOverAcrossDevices(from, source, to, target);
    } else if (error != 0) {
      // The file to move gone in the meantime (another program took it) is what failed, not `to`.
      HostStatus status = host_->status(source.host, false);
      if (!status.exists) fail(status.error != 0 ? status.error : error, from, source);
      fail(error, to, target);
    }
    // The new name on the disk, whichever way it came; only then does the source go.
    if ((error = host_->flushFolder(folderOf(target.host))) != 0) fail(error, to, target);
    if (acrossDevices && (error = host_->remove(source.host)) != 0) fail(error, from, source);
  }

  bool exists(std::string_view path) override {
    return statusFollowed(resolve(path)).isFile;
  }

  bool isFolder(std::string_view path) override { return isDirectory(resolve(path)); }

  std::vector<DirEntry> list(std::string_view folder) override {
    Resolved resolved = resolve(folder);
    if (!isDirectory(resolved)) throw Error(ErrorCode::PathNotFound, std::string(folder));
    HostError unread = 0;
    std::vector<HostEntry> hostEntries = host_->entries(resolved.host, true, unread);
    if (unread != 0) throw Error(gone(unread) ? ErrorCode::PathNotFound : host_->errorCode(unread), std::string(folder));
    // An entry that went between the names and their status is not listed; one that cannot be looked
    // at stops the listing, as a folder that cannot be read does.
    std::erase_if(hostEntries, [&](const HostEntry& entry) {
      const HostStatus& status = entry.status;
      if (status.exists || status.kind == EntryKind::Dangling || status.kind == EntryKind::Loop) return false;
      const ErrorCode code = host_->errorCode(status.error);
      if (code == ErrorCode::FileNotFound) return true;
      throw Error(code, std::string(folder), "its entry \"" + entry.name + "\" cannot be looked at");
    });
    std::vector<std::string> shortNames = shortNamesIn(resolved.host, namesOf(hostEntries));
    std::vector<DirEntry> entries;
    entries.reserve(hostEntries.size());
    for (size_t i = 0; i < hostEntries.size(); ++i) {
      const HostStatus& status = hostEntries[i].status;
      DirEntry entry;
      entry.hostName = std::move(hostEntries[i].name);
      entry.shortName = std::move(shortNames[i]);
      entry.kind = status.kind;
      entry.isDirectory = entry.kind == EntryKind::Folder;
      entry.size = entry.kind == EntryKind::Regular ? status.size : 0;
      entry.modified = status.exists ? status.modified : 0;
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  std::string hostPath(std::string_view path) override { return resolve(path).host; }

 private:
  // Whether a host error says that the path is not there (rather than that it could not be read).
  bool gone(HostError error) const {
    const ErrorCode code = host_->errorCode(error);
    return code == ErrorCode::FileNotFound || code == ErrorCode::PathNotFound;
  }

  static std::vector<std::string> namesOf(const std::vector<HostEntry>& entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const HostEntry& entry : entries) names.push_back(entry.name);
    return names;
  }

  std::string join(const std::string& folder, const std::string& name) const {
    if (folder.empty()) return name;
    if (host_->isSeparator(folder.back())) return folder + name;
    return folder + host_->separator() + name;
  }

  bool isDirectory(const std::string& host) {
    HostStatus status = host_->status(host, true);
    return status.exists && status.isDirectory;
  }

  // The status of a resolved path itself, a link not followed: the one its lookup took, or a new look.
  HostStatus statusOfItself(const Resolved& resolved) {
    return resolved.itself ? *resolved.itself : host_->status(resolved.host, false);
  }

  // The status of a resolved path, links followed. What its lookup took stands for it when it names a
  // file or a folder itself, not a link (or anything else) that a look through might tell otherwise.
  HostStatus statusFollowed(const Resolved& resolved) {
    if (resolved.itself && (resolved.itself->isFile || resolved.itself->isDirectory)) return *resolved.itself;
    return host_->status(resolved.host, true);
  }

  bool isDirectory(const Resolved& resolved) {
    HostStatus status = statusFollowed(resolved);
    return status.exists && status.isDirectory;
  }

  // The host name of `component` in `folder`: as the host finds it, then in any letter case, then by
  // the alias under which DOS shows a long name. A folder that cannot be read sets `unread`.
  std::optional<std::string> findInFolder(const std::string& folder, const std::string& component,
                                          HostError& unread) {
    if (std::optional<std::string> own = host_->ownName(folder, component)) return own;
    const std::string listed = folder.empty() ? "." : folder;
    std::vector<std::string> names = namesOf(host_->entries(listed, false, unread));
    if (unread != 0 && gone(unread)) unread = 0;  // a folder gone in the meantime is a missing one
    for (const std::string& name : names)
      if (equalsIgnoringCase(name, component)) return name;
    std::vector<std::string> shortNames = shortNamesIn(listed, names);
    for (size_t i = 0; i < names.size(); ++i)
      if (equalsIgnoringCase(shortNames[i], component)) return names[i];
    return std::nullopt;
  }

  // The short names of a folder's entries, each alias kept from the first time it was given in this
  // run: a file added to the folder later, whatever its place in the folder's order, gets a new one
  // and never one that meant another file.
  std::vector<std::string> shortNamesIn(const std::string& folder, const std::vector<std::string>& names) {
    std::map<std::string, std::string>& given = aliases_[folderKey(folder)];
    std::vector<std::string> shortNames = shortNamesKeeping(names, given);
    for (size_t i = 0; i < names.size(); ++i)
      if (isAlias(names[i], shortNames[i])) given.emplace(names[i], shortNames[i]);
    return shortNames;
  }

  // One spelling of a host folder for the aliases kept: without the separators that end it.
  std::string folderKey(const std::string& folder) const {
    std::string key = folder.empty() ? "." : folder;
    while (key.size() > 1 && host_->isSeparator(key.back()) && key[key.size() - 2] != ':') key.pop_back();
    return key;
  }

  Resolved resolve(std::string_view dosPath) {
    DosPath parsed = parseDosPath(dosPath);
    Resolved out;
    if (parsed.drive != 0) {
      out.host = host_->driveRoot(parsed.drive);
      if (out.host.empty()) throw Error(ErrorCode::PathNotFound, std::string(dosPath));
    } else if (parsed.rooted) {
      out.host = host_->root();
    }
    const std::vector<std::string>& components = parsed.components;
    if (std::optional<FoundAsWritten> whole = foundAsWritten(out.host, components, components.size())) {
      out.host = std::move(whole->path);
      out.itself = whole->status;
      return out;
    }
    // A new file, or one in another letter case, in a folder that is there as written: only the last
    // component is looked for.
    size_t first = 0;
    const size_t folderCount = components.empty() ? 0 : components.size() - 1;
    if (std::optional<FoundAsWritten> folder = foundAsWritten(out.host, components, folderCount)) {
      out.host = std::move(folder->path);
      first = folderCount;
    } else if (parsed.drive != 0 && !host_->status(out.host, true).exists) {
      // A drive that is not there (no stick in it) is a missing folder on the way.
      out.folderMissing = !components.empty();
    }
    for (size_t i = first; i < components.size(); ++i) {
      const std::string& component = components[i];
      if (out.folderMissing || component == "." || component == "..") {
        out.host = join(out.host, component);
        continue;
      }
      HostError unread = 0;
      std::optional<std::string> hostName = findInFolder(out.host, component, unread);
      out.host = join(out.host, hostName ? *hostName : component);
      if (!hostName && unread != 0 && out.unreadFolder == 0) out.unreadFolder = unread;
      if (!hostName && i + 1 < components.size()) out.folderMissing = true;
    }
    if (out.host.empty()) out.host.push_back('.');
    return out;
  }

  // The host path of the first `count` components under `start` when the host finds it under exactly
  // the names written, with one look instead of one for each component: each of them would be found
  // as it is (findInFolder's first step), so the path is the same as the lookup one by one would give.
  // A path that is not there so is left to that lookup, which tells a missing file from a missing
  // folder and finds names in another letter case or by their alias.
  std::optional<FoundAsWritten> foundAsWritten(const std::string& start, const std::vector<std::string>& components,
                                               size_t count) {
    if (!host_->findsNamesAsWritten() || count == 0) return std::nullopt;
    FoundAsWritten found{start, {}};
    for (size_t i = 0; i < count; ++i) found.path = join(found.path, components[i]);
    found.status = host_->status(found.path, false);
    if (!found.status.exists) return std::nullopt;
    return found;
  }

  // The host folder that holds a host path; "" for the current folder.
  std::string folderOf(const std::string& host) const {
    size_t cut = host.size();
    while (cut > 0 && !host_->isSeparator(host[cut - 1])) --cut;
    if (cut == 0) return "";
    std::string parent = host.substr(0, cut - 1);
    // The separator of a root stays: "/" and "C:\".
    if (parent.empty() || parent.back() == ':') parent = host.substr(0, cut);
    return parent;
  }

  // Whether the folder that should hold `resolved` is missing: tells "File not found" from "Path not found".
  bool parentMissing(const Resolved& resolved) {
    if (resolved.folderMissing) return true;
    std::string parent = folderOf(resolved.host);
    return !parent.empty() && !isDirectory(parent);
  }

  // A name not found in a folder that could not be read is the folder's error, not a missing file.
  [[noreturn]] void fail(HostError error, std::string_view dosPath, const Resolved& resolved) {
    ErrorCode code = host_->errorCode(error);
    const bool missing = code == ErrorCode::FileNotFound || code == ErrorCode::PathNotFound;
    if (missing && resolved.unreadFolder != 0)
      throw Error(host_->errorCode(resolved.unreadFolder), std::string(dosPath), "its folder cannot be read");
    if (code == ErrorCode::FileNotFound && parentMissing(resolved)) code = ErrorCode::PathNotFound;
    throw Error(code, std::string(dosPath));
  }

  // A file cannot move onto another file system (a RAM disk for the temporary files): it is copied to a
  // temporary file beside the destination, flushed, and moved over the destination in one step on that
  // file system; replace removes the source once the folder is flushed. On a failure the temporary file
  // goes and the destination stays as it was.
  void copyOverAcrossDevices(std::string_view from, const Resolved& source, std::string_view to,
                             const Resolved& target) {
    Resolved beside{target.host + "~", target.folderMissing, std::nullopt};
    HostError error = 0;
    std::unique_ptr<InputFile> in = host_->openInput(source.host, std::string(from), error);
    if (in == nullptr) fail(error, from, source);
    std::unique_ptr<HostOutputFile> out = host_->openOutput(beside.host, std::string(to), OpenMode::Output, error);
    if (out == nullptr) fail(error, to, target);
    try {
      copyContents(*in, *out);
      out->sync();
      out->close();
      if ((error = host_->move(beside.host, target.host, true)) != 0) fail(error, to, target);
    } catch (...) {
      out.reset();
      host_->remove(beside.host);
      throw;
    }
  }

  // Where an append starts: the first end-of-file mark among the last kAppendWindow bytes, else the end.
  static uint64_t appendPosition(HostOutputFile& file, uint64_t size) {
    if (size == 0) return 0;
    uint64_t tailStart = size > kAppendWindow ? size - kAppendWindow : 0;
    char tail[kAppendWindow];
    size_t got = file.readAt(tailStart, tail, static_cast<size_t>(size - tailStart));
    if (got == 0) return size;
    const void* mark = std::memchr(tail, kEndOfFileMark, got);
    if (mark == nullptr) return size;
    return tailStart + static_cast<uint64_t>(static_cast<const char*>(mark) - tail);
  }

  std::unique_ptr<HostFiles> host_;
  // The aliases given in each folder (its host path) in this run: host name to alias.
  std::map<std::string, std::map<std::string, std::string>> aliases_;
};

}  // namespace

std::unique_ptr<FileSystem> makeDosFileSystem(std::unique_ptr<HostFiles> host) {
  return std::make_unique<DosFileSystem>(std::move(host));
}

}  // namespace dos
