// The DOS file services over the host's primitives (host_files.h): the same on every host.
#include <cstring>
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
    if (error != 0 && host_->isCrossDevice(error)) return replaceAcrossDevices(from, source, to, target);
    if (error != 0) {
      // The file to move gone in the meantime (another program took it) is what failed, not `to`.
      HostStatus status = host_->status(source.host, false);
      if (!status.exists) fail(status.error != 0 ? status.error : error, from, source);
      fail(error, to, target);
    }
  }

  bool exists(std::string_view path) override {
    return statusFollowed(resolve(path)).isFile;
  }

  bool isFolder(std::string_view path) override { return isDirectory(resolve(path)); }

  std::vector<DirEntry> list(std::string_view folder) override {
    Resolved resolved = resolve(folder);
    if (!isDirectory(resolved)) throw Error(ErrorCode::PathNotFound, std::string(folder));
    std::vector<HostEntry> hostEntries = host_->entries(resolved.host, true);
    std::vector<std::string> shortNames = shortNamesFor(namesOf(hostEntries));
    std::vector<DirEntry> entries;
    entries.reserve(hostEntries.size());
    for (size_t i = 0; i < hostEntries.size(); ++i) {
      const HostStatus& status = hostEntries[i].status;
      DirEntry entry;
      entry.hostName = std::move(hostEntries[i].name);
      entry.shortName = std::move(shortNames[i]);
      if (status.exists) {
        entry.isDirectory = status.isDirectory;
        entry.size = status.isDirectory ? 0 : status.size;
        entry.modified = status.modified;
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  std::string hostPath(std::string_view path) override { return resolve(path).host; }

 private:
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
  // the alias under which DOS shows a long name.
  std::optional<std::string> findInFolder(const std::string& folder, const std::string& component) {
    if (std::optional<std::string> own = host_->ownName(folder, component)) return own;
    std::vector<std::string> names = namesOf(host_->entries(folder.empty() ? "." : folder, false));
    for (const std::string& name : names)
      if (equalsIgnoringCase(name, component)) return name;
    std::vector<std::string> shortNames = shortNamesFor(names);
    for (size_t i = 0; i < names.size(); ++i)
      if (equalsIgnoringCase(shortNames[i], component)) return names[i];
    return std::nullopt;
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
      std::optional<std::string> hostName = findInFolder(out.host, component);
      out.host = join(out.host, hostName ? *hostName : component);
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

  // Whether the folder that should hold `resolved` is missing: tells "File not found" from "Path not found".
  bool parentMissing(const Resolved& resolved) {
    if (resolved.folderMissing) return true;
    size_t cut = resolved.host.size();
    while (cut > 0 && !host_->isSeparator(resolved.host[cut - 1])) --cut;
    if (cut == 0) return false;
    std::string parent = resolved.host.substr(0, cut - 1);
    // The separator of a root stays: "/" and "C:\".
    if (parent.empty() || parent.back() == ':') parent = resolved.host.substr(0, cut);
    return !isDirectory(parent);
  }

  [[noreturn]] void fail(HostError error, std::string_view dosPath, const Resolved& resolved) {
    ErrorCode code = host_->errorCode(error);
    if (code == ErrorCode::FileNotFound && parentMissing(resolved)) code = ErrorCode::PathNotFound;
    throw Error(code, std::string(dosPath));
  }

  // A file cannot move onto another file system (a RAM disk for the temporary files): it is copied to a
  // temporary file beside the destination, flushed, moved over the destination in one step on that file
  // system, and only then is the source removed. On a failure the temporary file goes and the
  // destination stays as it was.
  void replaceAcrossDevices(std::string_view from, const Resolved& source, std::string_view to,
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
    in.reset();
    if ((error = host_->remove(source.host)) != 0) fail(error, from, source);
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
};

}  // namespace

std::unique_ptr<FileSystem> makeDosFileSystem(std::unique_ptr<HostFiles> host) {
  return std::make_unique<DosFileSystem>(std::move(host));
}

}  // namespace dos
