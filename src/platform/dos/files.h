// The file services the programs use, standing in for those of MS-DOS.
//
// Every path given here is a DOS path text, exactly as the programs build it:
//   - "\" and "/" both separate components;
//   - a leading drive letter "X:" maps to the host folder named by the environment variable
//     DOS_DRIVE_X (DOS_DRIVE_A=/media/stick); a drive without one is unreachable ("Path not found");
//   - without a drive, a path that starts with a separator is absolute on the host, any other is
//     relative to the current folder;
//   - a component that does not exist under its exact name is found without regard to letter case, or
//     by the short alias under which DOS shows a long host name (see short_name.h); a new file keeps
//     its name as written.
//
// Every failure throws dos::Error naming the DOS path: a missing file is "File not found", a missing
// folder on the way "Path not found", a full disk "Disk full", a write-protected file or folder
// "Permission denied". Nothing is retried or cleaned up.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/error.h"

namespace dos {

enum class OpenMode {
  Output,   // create the file, or empty it if it exists
  Append,   // keep the contents; create the file when missing
  // As Output, for a file made again from its first byte on every run: once closed (or dropped
  // unclosed) it holds what was written and nothing else, but a host may write over the old bytes
  // where they stand and cut off the rest at the close, which spares the emptying and what the file
  // system does after it (freeing the old pages, then writing the new ones out at the close). Until
  // then the old bytes may show behind the new ones, so it is for files nothing reads after a stop.
  Rewrite,
};

// What tells one state of a file from another: the file itself (its volume and number there), its
// length and its times of last change, to the host's finest step. Two stamps of one file are equal
// only while nothing has written to it in between.
struct FileStamp {
  uint64_t volume = 0;
  uint64_t file = 0;
  uint64_t length = 0;
  int64_t modified = 0;  // nanoseconds, or the host's step
  int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

// A file open for reading, from its first byte.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes; returns 0 only at the physical end of the file.
  virtual size_t read(char* buffer, size_t size) = 0;
  // Moves on by up to `count` bytes without handing them out; returns how many, fewer only at the
  // physical end of the file (so skip(UINT64_MAX) from the start is the file's length). Host files
  // seek; this default reads and discards.
  virtual uint64_t skip(uint64_t count) {
    char scrap[1 << 16];
    uint64_t skipped = 0;
    while (skipped < count) {
      const size_t got = read(scrap, static_cast<size_t>(std::min<uint64_t>(count - skipped, sizeof scrap)));
      if (got == 0) break;
      skipped += got;
    }
    return skipped;
  }
  // Positional reads, for a reader that takes the file in pieces on several threads: whether this
  // file has them (host files and files in memory do), and the read itself. readAt reads up to `size`
  // bytes from `offset` on without moving the position that read and skip use; it returns 0 only at or
  // past the physical end of the file, and its errors are those of read. Any number of threads may call
  // it at once on one open file, but not while read or skip runs. Without positional reads it is
  // "Illegal function call", and a reader reads from the start as before.
  virtual bool readsAt() const { return false; }
  virtual size_t readAt(uint64_t offset, char* buffer, size_t size);
  // The file's stamp now; none where the host cannot tell (a reader that keeps what it learnt of the
  // file then reads it again).
  virtual std::optional<FileStamp> stamp() { return std::nullopt; }
  virtual const std::string& path() const = 0;
};

inline size_t InputFile::readAt(uint64_t, char*, size_t) { throw Error(ErrorCode::IllegalFunctionCall, path()); }

// A file open for writing. Bytes reach the disk at the latest on sync() or close().
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void write(std::string_view bytes) = 0;
  // Writes `bytes` and leaves the string empty. A file that writes later (suite::writeBehind) takes
  // the string's memory and hands back another's, so that nothing is copied.
  virtual void writeTaking(std::string& bytes) {
    write(bytes);
    bytes.clear();
  }
  // Flushes everything written to the disk itself (as fsync does), so that a power cut keeps it.
  virtual void sync() = 0;
  // Length of the file as written so far.
  virtual uint64_t length() = 0;
  // Cuts the file back to `length` bytes (used to undo a failed append) and writes on from there.
  virtual void truncate(uint64_t length) = 0;
  // Closes the file; the destructor closes it too, but reports no error.
  virtual void close() = 0;
  virtual const std::string& path() const = 0;
};

// What an entry of a folder is, links followed. Only a regular file is ever taken from a stick; dir
// lists the others each on a line of its own that names it and never matches an extension.
enum class EntryKind {
  Regular,   // a plain file
  Folder,
  Other,     // a FIFO, a device or a socket
  Dangling,  // a link that leads to nothing
  Loop,      // links that lead round in a circle
};

// Which file a path names, whatever its name: the same device and index are the same file (st_dev
// and st_ino on POSIX, the volume serial number and the file index on Windows). `size` is its length
// when it was looked at. (The time of change is not part of it: Wine moves it on by itself.)
struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  uint64_t size = 0;

  bool sameFile(const FileIdentity& other) const { return device == other.device && index == other.index; }
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// One entry of a folder, as DOS lists it.
struct DirEntry {
  std::string shortName;  // 8.3 name in capitals, or the alias of a long name
  std::string hostName;   // the name on the host
  bool isDirectory = false;  // kind == EntryKind::Folder
  EntryKind kind = EntryKind::Regular;
  uint64_t size = 0;
  std::time_t modified = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Missing file: "File not found".
  virtual std::unique_ptr<InputFile> openInput(std::string_view path) = 0;

  // As openInput, for a path that may name anything (an entry of a stick): it opens a regular file
  // only (links followed), and never waits on a FIFO or reads a device. Anything else is "Path/File
  // access error" naming the path.
  virtual std::unique_ptr<InputFile> openRegularFile(std::string_view path) { return openInput(path); }

  // Output: create or empty. Append: keep the contents and write behind them; the write position is
  // the first end-of-file mark (1Ah) found among the last 128 bytes, which is cut off with what
  // follows it, or else the end of the file. A missing file is created either way.
  virtual std::unique_ptr<OutputFile> openOutput(std::string_view path, OpenMode mode) = 0;

  // Opens the existing file for writing and closes it again at once, changing nothing, to learn
  // before anything is written whether it can be: the error the open gives ("Permission denied" for
  // a read-only file or a write-protected medium), "File not found" when it is missing. File services
  // that cannot tell say nothing.
  virtual void probeWrite(std::string_view) {}

  // Missing file: "File not found".
  virtual void remove(std::string_view path) = 0;

  // Moves a file to another name, also into another folder. A missing source is "File not found"; an
  // existing destination is "File already exists" and nothing changes.
  virtual void rename(std::string_view from, std::string_view to) = 0;

  // Moves a file over another in one step: at every instant `to` holds either its old or its new
  // contents. The moved file is flushed to disk first, and the folder of `to` once it is moved, so
  // that a power cut afterwards keeps the new contents under that name. Between two file systems it is copied to a
  // temporary file beside `to` (its name and "~"), flushed and moved over `to` there, and then removed;
  // a failure on the way removes the temporary file and leaves `to` as it was.
  virtual void replace(std::string_view from, std::string_view to) = 0;

  // Whether a file (not a folder) of that path exists; opens nothing.
  virtual bool exists(std::string_view path) = 0;

  // Whether the path names an existing folder.
  virtual bool isFolder(std::string_view path) = 0;

  // The identity of the regular file that `path` names (links followed); nothing when the entry there
  // is no regular file (a folder, a FIFO or device, a link to nothing, links in a circle). A missing
  // file is "File not found" (a missing folder "Path not found"); a folder on the way that cannot be
  // read, or an entry that cannot be looked at, is that error.
  virtual std::optional<FileIdentity> identify(std::string_view path) = 0;

  // The entries of a folder in the host's directory order (nothing is sorted), without "." and "..".
  // A missing folder is "Path not found"; one that cannot be read (no permission, an I/O error), or an
  // entry of it that cannot be looked at, is that error. Within a run an alias keeps meaning the entry
  // it was first given to, whatever comes and goes in the folder: a new long name never takes it.
  virtual std::vector<DirEntry> list(std::string_view folder) = 0;

  // The host path that a DOS path resolves to (for starting programs and for messages).
  virtual std::string hostPath(std::string_view path) = 0;
};

// The file services of the host this was built for.
std::unique_ptr<FileSystem> makeHostFileSystem();

}  // namespace dos
