// kestul --check: a look over the installation from the working folder, as the next import would
// find it, that changes nothing: no lista.dat, no journal recovery, no lock (and no lock file), no log
// line, no file created, opened for writing or deleted. One line per item:
//   "ok"       what was found, and it is sound;
//   "note"     what the import will do that the operator may not expect (drawings it deletes without
//              taking them over, a journal it will act on): nothing fails;
//   "PROBLEM"  the next import would fail, lose, double or block something: what, why, and what to do.
// The items, in order:
//   path.dat and the installation folder it names; folders and files of the installation under two
//   names that differ only in letter case; another run holding the installation now;
//   _dat\parambas.dat readable as whole records of CR LF lines, with every key;
//   the folders _dat, _tmp, _dwg and _vel there, folders, writable; how a parameter change reaches
//   _dat from _tmp;
//   the stick folder (diefth), through which drive mapping, and what it holds: the exports (each a
//   file with at least one cut, and the cut codes they take within what "kodtem" can count), the
//   drawings and which of them "prokop" takes over, and entries named like either that are no files;
//   the cut archive (a file, writable, of whole records, no stray end-of-file mark) and its journal;
//   the free space the import of what the stick holds needs;
//   plimso.exe, vardo.exe and pictview.exe present and startable on this host;
//   the screen DOS_SCREEN chooses.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "import/check/check_host.h"
#include "platform/dos/files.h"

namespace kestul {

struct CheckItem {
  enum class Kind { Ok, Note, Problem };
  Kind kind = Kind::Ok;
  std::string text;  // what was found; for a problem, also why it matters and what to do
};

// Every item, in the order above. Without a readable path.dat only that item is given.
std::vector<CheckItem> checkInstallation(dos::FileSystem& files, CheckHost& host);

// Prints the items to `out`, each on a line of its own ("ok       ...", "note     ...",
// "PROBLEM  ..."), then a closing line, and returns the exit status: 1 when an item is a problem,
// else 0.
int runHealthCheck(dos::FileSystem& files, CheckHost& host, std::FILE* out);

}  // namespace kestul
