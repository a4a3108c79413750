// kestul --check: a look over the installation from the working folder, as the import would find it,
// that changes nothing: no lista.dat, no journal recovery, no lock, no file created, opened for
// writing or deleted. One line per item, "ok" or "PROBLEM" with what is wrong in plain words and what
// to do about it:
//   path.dat and the installation folder it names;
//   _dat\parambas.dat readable as whole records, with every key;
//   the folders _dat, _tmp, _dwg and _vel there and writable, _tmp on the file system of _dat;
//   the stick folder (diefth) reachable, and through which drive mapping;
//   the cut archive made of whole records, with no stray end-of-file mark and no journal left over;
//   plimso.exe, vardo.exe and pictview.exe present and startable on this host;
//   the screen DOS_SCREEN chooses.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/files.h"

namespace kestul {

struct CheckItem {
  bool ok = true;
  std::string text;  // what was found; for a problem, also what to do
};

// Every item, in the order above. Without a readable path.dat only that item is given.
std::vector<CheckItem> checkInstallation(dos::FileSystem& files);

// Prints the items to `out`, each on a line of its own ("ok       ..." or "PROBLEM  ..."), then a
// closing line, and returns the exit status: 0 when every item is ok, 1 otherwise.
int runHealthCheck(dos::FileSystem& files, std::FILE* out);

}  // namespace kestul
