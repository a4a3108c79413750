// Appending an optimization's records to the cut archive datDir + "alakopa.dat": each field of the
// records a line of its own, in double quotes, then CR LF.
#pragma once

#include <optional>
#include <string>

#include "common/folders.h"
#include "import/archive/archive_extent.h"

namespace kestul {

// Appends the fields of the records file `records` (simia07.tmp) to the installation's archive, which
// is created when missing. `scanned` is where the duplicate check found the archive's data to end, if
// it read the archive to its end: it is taken while the archive still has the length the check saw,
// and the archive is measured again otherwise. An archive whose data ends before its last 128 bytes
// is refused (archive_extent.h).
//
// The append is all or nothing: on any failure the archive is cut back to its length before the
// append and the error goes on. The archive is flushed to disk before this returns, so that deleting
// the stick file afterwards can never lose the optimization; the rollback journal (archive_journal.h)
// makes it all or nothing across a stop of the program too.
void appendToArchive(const suite::Installation& site, const std::string& records,
                     const std::optional<ArchiveExtent>& scanned);

}  // namespace kestul
