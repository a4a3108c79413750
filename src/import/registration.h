// Registering a processed optimization into the cut archive datDir + "alakopa.dat".
#pragma once

#include <optional>
#include <string>

#include "import/archive/archive_extent.h"
#include "import/context.h"

namespace kestul {

// Checks whether any part of the optimization is in the archive already. Writes the key list to
// tmpDir + "simia06.tmp" (the registration key, cut_record.h, of each run of records of simia05.tmp
// with the same key) and returns true when some key equals that of an archive record; false at once
// when there is no archive yet.
//
// The key list is read back and looked up in batches of bounded size, each in one pass over the archive
// (archive_scan.h) that ends as soon as every key of the batch has been found. Reaching the end of the
// data inside a record while some key is still unfound is "Input past end of file", as reading the
// archive once per key would meet it.
struct RegistrationCheck {
  bool registered = false;
  // Where the archive's data ends and its length, when the pass read it to the end of its data
  // (always when nothing is registered yet and the archive exists): the append takes it from here.
  std::optional<ArchiveExtent> archive;
};
RegistrationCheck checkRegistration(const Context& context);
bool checkAlreadyRegistered(const Context& context);

// Refuses, at the start of a run, an archive that no append could be read back from (a stray end-of-file
// mark, archive_extent.h), before any optimization is taken from the stick or any code given.
void requireAppendableArchive(const Context& context);

// The check, then either the two duplicate messages and nothing more, or plimso.exe, a fade-in, the
// cursor to row 28 (where the matching program leaves the screen; not when it did not start or ran in
// the DOS emulator's window, which leaves this program's own lines there), and the append of
// simia07.tmp's fields to the archive, one field to a line.
//
// A plimso.exe that could not be started leaves its complaint on the screen and the optimization is
// appended all the same, unmatched: AppendedUnmatched, with the complaint in `matcherComplaint`.
//
// The append is all or nothing: on any failure the archive is cut back to its length before the
// append and the error goes on to main. The archive is flushed to disk before this returns, so that
// deleting the stick file afterwards can never lose the optimization. A rollback journal
// (archive_journal.h) makes it all or nothing across a stop of the program too.
// Returns which way it went.
enum class Registration { Appended, AppendedUnmatched, RegisteredBefore };
Registration registerOptimization(const Context& context, std::string* matcherComplaint = nullptr);

}  // namespace kestul
