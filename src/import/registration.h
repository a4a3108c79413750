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
// The keys are looked up in the survey of the archive (archive/archive_session.h): the run's, while it
// stands for the archive, or one made now. Only the stretches of the archive that hold records of the
// keys' jobs are read, and none for a job it has never held. An archive whose data end inside a record
// is refused ("Input past end of file" naming it, with where and how to repair it), whatever the keys.
struct RegistrationCheck {
  bool registered = false;
  // Where the archive's data ends and its length, when there is an archive: the append takes it
  // from here while the archive keeps that length.
  std::optional<ArchiveExtent> archive;
};
RegistrationCheck checkRegistration(const Context& context);
bool checkAlreadyRegistered(const Context& context);

// At the start of a run, before any optimization is taken from the stick or any code given: surveys
// the archive once for the run (context.archive) and refuses one that no duplicate check or append
// could go on from: a stray end-of-file mark, data that end inside a record (a last record cut short,
// or an end mark that cuts it), or a read-only archive.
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
