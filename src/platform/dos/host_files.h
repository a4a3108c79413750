// The few file operations of a host that the DOS file services are built on (dos_file_system.cpp):
// names in a folder, the status of a path, opening, removing, moving and flushing a file or a folder. They take
// host paths (UTF-8, the host's own separators) and report failures as the host's error number
// (errno, or GetLastError on Windows), 0 for success; `errorCode` says which error of the programs
// one is. files_posix.cpp and files_windows.cpp implement this and nothing else; everything that
// makes a DOS path of it (drives, letter case, aliases, the append position, a missing file told
// from a missing folder) is the same code on both hosts.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/files.h"

namespace dos {

using HostError = unsigned long;  // errno or a Win32 error code; 0 is success

struct HostStatus {
  HostError error = 0;  // why the path could not be examined (then it does not exist)
  bool exists = false;
  bool isDirectory = false;
  bool isFile = false;  // a plain file (not a folder, device or pipe)
  uint64_t size = 0;
  std::time_t modified = 0;
  // What the path is, links followed: Regular, Folder or Other when it exists; Dangling or Loop when
  // it is a link that leads nowhere (then it does not exist and `error` says why).
  EntryKind kind = EntryKind::Regular;
  // Which file it is (FileIdentity), where the look gave it: always by `identity`, by `status` on POSIX.
  uint64_t device = 0;
  uint64_t index = 0;
};

struct HostEntry {
  std::string name;
  HostStatus status;  // filled only when asked for
};

// A file open for writing that can also read back what it holds (for the append position).
class HostOutputFile : public OutputFile {
 public:
  // The file's size now.
  virtual uint64_t size() = 0;
  // Reads up to `size` bytes at `offset` without moving the write position; 0 on failure or at the end.
  virtual size_t readAt(uint64_t offset, char* buffer, size_t size) = 0;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // The separator this host puts between components, and whether a byte is one.
  virtual char separator() const = 0;
  virtual bool isSeparator(char c) const = 0;
  // The host path of the root a rooted path without drive starts from.
  virtual std::string root() const = 0;
  // The host folder of a DOS drive letter; empty when the drive is unreachable.
  virtual std::string driveRoot(char letter) = 0;

  // The status of a path; `followLinks` false examines a link itself.
  virtual HostStatus status(const std::string& path, bool followLinks) = 0;
  // The name under which the host itself finds `name` in `folder` (as it is, or in the letter case
  // the folder holds it, where the host ignores case); nothing when it does not.
  virtual std::optional<std::string> ownName(const std::string& folder, const std::string& name) = 0;
  // Whether the host finds a name only as it is written, letter case included (POSIX): then a path
  // that exists under exactly the names written is its own host path, ownName giving back each of its
  // components, and one look at the whole path (status) stands for a look at each component. A host
  // that ignores letter case (Windows) says false, and every component is looked up in turn.
  virtual bool findsNamesAsWritten() const { return false; }
  // The entries of a folder in the host's order, without "." and "..". A folder that cannot be read,
  // or read to its end, sets `error` (and gives what was read before).
  virtual std::vector<HostEntry> entries(const std::string& folder, bool withStatus, HostError& error) = 0;
  // The status of a path, links followed, with its device and index: which file it is.
  virtual HostStatus identity(const std::string& path) = 0;

  // Opens an existing file for reading; null with `error` set when it cannot. `dosPath` names the
  // file in the errors of its reads.
  virtual std::unique_ptr<InputFile> openInput(const std::string& path, const std::string& dosPath,
                                               HostError& error) = 0;
  // The same for a regular file only, never waiting to open it: anything else is null with `error`
  // set (notRegularFile() for a FIFO, a device or a socket).
  virtual std::unique_ptr<InputFile> openRegularInput(const std::string& path, const std::string& dosPath,
                                                      HostError& error) = 0;
  virtual HostError notRegularFile() const = 0;
  // Opens a file for writing, created when missing: emptied (Output) or positioned at its end (Append).
  virtual std::unique_ptr<HostOutputFile> openOutput(const std::string& path, const std::string& dosPath,
                                                     OpenMode mode, HostError& error) = 0;
  virtual HostError remove(const std::string& path) = 0;
  // Moves a file; `overwrite` replaces an existing `to` in one step.
  virtual HostError move(const std::string& from, const std::string& to, bool overwrite) = 0;
  // Flushes a closed file's contents to the disk.
  virtual HostError flush(const std::string& path) = 0;
  // Flushes a folder's entries to the disk: the names created, moved in or out and removed in it, so
  // that a power cut keeps them (a file's own flush keeps only its contents). A host or file system
  // that cannot flush a folder by itself (Windows; one that refuses fsync on a folder) answers 0.
  virtual HostError flushFolder(const std::string& path) = 0;

  virtual bool isCrossDevice(HostError error) const = 0;  // a move between two file systems
  // The error of the programs that a host error is.
  virtual ErrorCode errorCode(HostError error) const = 0;
};

// The primitives of the host this was built for.
std::unique_ptr<HostFiles> makeHostFiles();

// The DOS file services over any primitives (the host's, or a test's wrapper of them).
std::unique_ptr<FileSystem> makeDosFileSystem(std::unique_ptr<HostFiles> host);

}  // namespace dos
