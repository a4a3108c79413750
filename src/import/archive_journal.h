// The rollback journal of the cut archive: what makes an append to datDir + "alakopa.dat" all or
// nothing across a power cut, not only across an error.
//
// Before the first byte is appended, the archive's length is noted in datDir + "alakopa.jnl" (written
// as "alakopa.jnt", flushed, and moved into place in one step, so the journal is either absent or
// whole). After the appended records are flushed to disk the journal is marked done the same way,
// and then deleted. A journal that is still open when the program next starts means it stopped inside
// an append: before anything reads the archive, the archive is cut back to the noted length and the
// journal deleted. The optimization's file is still on the stick then (it is deleted only after the
// append), so the run imports it again.
#pragma once

#include <cstdint>

#include "common/folders.h"

namespace kestul {

// Notes `length` (the archive's length where the append begins) in an open journal, flushed to disk.
// A full disk is "Disk full" naming alakopa.jnt; the archive has not been touched then.
void openArchiveJournal(const suite::Installation& site, uint64_t length);

// Marks the journal done, flushed to disk, then deletes it. Call once the appended records are on
// the disk: from then on a stop keeps the append.
void closeArchiveJournal(const suite::Installation& site);

// At start-up: an open journal cuts the archive back to the noted length (never lengthening it);
// then the journal, done or open, and a left-over alakopa.jnt are deleted. Without a journal nothing
// is touched. A journal that cannot be read as written is "Input past end of file" naming it, and the
// archive is left as it is.
enum class Recovery { NothingToDo, ArchiveCutBack, JournalCleared };
Recovery recoverArchive(const suite::Installation& site);

}  // namespace kestul
