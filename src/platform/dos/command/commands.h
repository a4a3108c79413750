// The commands of the command interpreter, one handler each, and what they share.
//
// Every handler gets the whole command (its first word is the command word or the program) and
// reaches the disk only through FileSystem. A handler prints its own complaints, as DOS's commands
// do; a dos::Error that escapes it is turned into a complaint by the interpreter (complaintFor), so
// nothing ever reaches the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/command_interpreter.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/dos/process.h"
#include "platform/dos/screen.h"

namespace dos::commands {

// What a handler reaches: the disk, the screen and the programs it starts.
struct Services {
  FileSystem& files;
  Screen& screen;
  Processes& processes;
  bool flushWrites = true;  // the running command's Command::flushed
};

using Words = std::vector<std::string>;
using Handler = void (*)(Services&, const Words&);

// dir [folder+pattern] [> file]: the listing in MS-DOS's layout, into the file or on the screen.
void dir(Services& services, const Words& words);
// copy source [destination]: one file or every match of a pattern, into a folder or onto a file.
void copy(Services& services, const Words& words);
// del file-or-pattern: every matching file; folders are never touched.
void del(Services& services, const Words& words);
// ren path newName: a new name in the file's own folder.
void ren(Services& services, const Words& words);
// Any other first word: the program of that DOS path, run with the other words as its arguments;
// what became of it.
CommandOutcome program(Services& services, const Words& words);

// --- shared by the handlers ---

// The line DOS shows for a failed file operation ("Access denied - A:\X.TXT", "Insufficient disk
// space - C:\ABC\_TMP\SIMIA00.TMP").
std::string complaintFor(const Error& error);

// 12468 as "12,468".
std::string withThousands(uint64_t value);

// "        2" + text: a count right-aligned in nine columns, as the summaries of dir and copy put it.
std::string countLine(uint64_t count, std::string_view text);

// The entries of `folder` whose short name matches `pattern`, in the folder's order: the regular files
// only (links followed), or every entry. A folder that cannot be listed (missing, unreachable drive,
// unreadable) has no entries.
enum class EntryKinds { FilesOnly, FilesAndFolders };
std::vector<DirEntry> matchingEntries(FileSystem& files, const std::string& folder, std::string_view pattern,
                                      EntryKinds kinds);

// `folder` + `name`, with a "\" between them unless the folder is empty, ends with a separator or is a
// bare drive ("A:").
std::string inFolder(const std::string& folder, std::string_view name);

// A required word is missing or there is one too many: prints DOS's complaint and returns false.
bool checkWordCount(Services& services, const Words& words, size_t least, size_t most);

}  // namespace dos::commands
