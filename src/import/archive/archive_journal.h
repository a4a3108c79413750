// The rollback journal of the cut archive: what makes an append to datDir + "alakopa.dat" all or
// nothing across a power cut, not only across an error.
//
// Before the first byte is appended, the journal datDir + "alakopa.jnl" notes the archive's length
// where the append begins, a checksum of the last up to 64 KiB before that point (archive_extent.h)
// and the length the append is to reach: one record "open","<length>","<checksum>","<target>", written as
// "alakopa.jnt", flushed, and moved into place in one step, so the journal is either absent or whole.
// After the appended records are flushed to disk the journal is marked "done" the same way, and then
// deleted. A journal that is still open when the program next starts means it stopped inside an
// append: before anything reads the archive, the archive is cut back to the noted length and the
// journal deleted. The optimization's file is still on the stick then (it is deleted only after the
// append), so the run imports it again.
//
// The cut is made only when the journal describes this archive: the archive is at least as long as
// the noted length and no longer than the target, its data does not end before the noted length, and
// the last up to 64 KiB before it have the noted checksum. That tells this archive from another one,
// from a copy taken before or after another append, and from a hand-made journal; it does not look at
// the bytes further before the append point, so an archive that differs from the noted one only there
// (the same last 64 KiB before the same length) is taken for it. Any journal that fails the test (one
// of another archive, a hand-made one, one of the older form "open","<length>") is reported as damaged
// and the archive is left as it is.
#pragma once

#include <cstdint>
#include <string>

#include "common/folders.h"

namespace kestul {

struct AppendNote {
  uint64_t length = 0;    // the archive's length where the append begins
  uint64_t checksum = 0;  // checksumBefore(archive, length) (archive_extent.h)
  uint64_t target = 0;    // the length the archive has once the append is whole
};

// Notes an append in an open journal, flushed to disk. A full disk is "Disk full" naming
// alakopa.jnt; the archive has not been touched then.
void openArchiveJournal(const suite::Installation& site, const AppendNote& note);

// Marks the journal done, flushed to disk, then deletes it. Call once the appended records are on
// the disk: from then on a stop keeps the append.
void closeArchiveJournal(const suite::Installation& site, const AppendNote& note);

// What the journal beside the archive says, read only (nothing is changed).
enum class JournalState {
  None,       // no journal
  Done,       // the append was whole: the journal is only to be deleted
  Open,       // a stop inside an append, and the journal describes this archive
  Damaged,    // unreadable, of an unknown form, or not a description of this archive
};
struct JournalFinding {
  JournalState state = JournalState::None;
  AppendNote note;     // for Done and Open
  std::string reason;  // for Damaged: why, in plain words
};
JournalFinding inspectArchiveJournal(const suite::Installation& site);

// At start-up: an open journal that describes the archive cuts it back to the noted length; then the
// journal, done or open, and a left-over alakopa.jnt are deleted. Without a journal nothing is
// touched. A damaged journal is "Input past end of file" naming it, with the reason, and the archive
// and the journal are left as they are.
enum class Recovery { NothingToDo, ArchiveCutBack, JournalCleared };
Recovery recoverArchive(const suite::Installation& site);

}  // namespace kestul
