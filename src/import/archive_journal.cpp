/*
 * The journal is a single record of two fields, a state and a length, which openArchiveJournal
 * writes before an append and closeArchiveJournal retires after it. Both go through writeJournal,
 * which replaces the whole file, so the state is never edited in place. recoverArchive reads the
 * record back at start-up and uses the length only when the state is open and the archive exists.
 */
#include "import/archive_journal.h"

#include <array>
#include <string>

#include "common/installation_files.h"
#include "common/text_record.h"
#include "platform/error.h"

namespace kestul {

namespace {

constexpr std::string_view kOpen = "open";
constexpr std::string_view kDone = "done";

std::string archiveFile(const suite::Installation& site) { return suite::archiveFile(site.folders); }
std::string journalFile(const suite::Installation& site) { return suite::archiveJournal(site.folders); }
std::string journalDraft(const suite::Installation& site) { return suite::archiveJournalDraft(site.folders); }

// Writes the draft and moves it over the journal in one step; replace() flushes it to disk first.
void writeJournal(const suite::Installation& site, std::string_view state, uint64_t length) {
  suite::TextWriter draft = suite::TextWriter::open(site.files, journalDraft(site), dos::OpenMode::Output);
  draft.writeRecord({state, std::to_string(length)});
  // The record must be complete in the draft before the draft takes the journal's name.
  draft.close();
  site.files.replace(journalDraft(site), journalFile(site));
}

struct Journal {
  std::string state;
  uint64_t length = 0;
};

Journal readJournal(const suite::Installation& site) {
  const std::string path = journalFile(site);
  std::array<std::string, 2> fields;
  {
    suite::TextReader in = suite::TextReader::open(site.files, path);
    in.readFields(fields);
  }
  // Nineteen digits at most stay below 2^64, so stoull cannot overflow. The digit test matters
  // too: stoull alone would read 12x as 12 and the archive would be cut at a wrong length.
  const std::string& digits = fields[1];
  const bool knownState = fields[0] == kOpen || fields[0] == kDone;
  const bool number = !digits.empty() && digits.size() <= 19 && digits.find_first_not_of("0123456789") == std::string::npos;
  if (!knownState || !number)
    throw dos::Error(dos::ErrorCode::InputPastEndOfFile, path, "the archive journal is damaged; the archive was left as it is");
  return {fields[0], std::stoull(digits)};
}

}  // namespace

void openArchiveJournal(const suite::Installation& site, uint64_t length) { writeJournal(site, kOpen, length); }

void closeArchiveJournal(const suite::Installation& site) {
  // A stop between these two steps leaves a done journal, which recovery deletes without cutting.
  // The length 0 is a filler that is not used in this state.
  writeJournal(site, kDone, 0);
  site.files.remove(journalFile(site));
}

// A damaged journal throws out of readJournal before the archive is opened, and journal and draft
// then stay where they are.
Recovery recoverArchive(const suite::Installation& site) {
  Recovery recovery = Recovery::NothingToDo;
  if (site.files.exists(journalFile(site))) {
    Journal journal = readJournal(site);
    recovery = Recovery::JournalCleared;
    if (journal.state == kOpen && site.files.exists(archiveFile(site))) {
      std::unique_ptr<dos::OutputFile> archive = site.files.openOutput(archiveFile(site), dos::OpenMode::Append);
      // Only a longer archive is cut: with 5 noted and 8 bytes present the last 3 go, while an
      // equal or shorter one is left alone.
      if (archive->length() > journal.length) {
        archive->truncate(journal.length);
        // The cut has to reach the disk before the journal is deleted, or a power cut could bring
        // the appended bytes back with nothing left to undo them.
        archive->sync();
        recovery = Recovery::ArchiveCutBack;
      }
      archive->close();
    }
    // A stop before this line is harmless, since the next start finds the same journal and cuts to
    // the same length again.
    site.files.remove(journalFile(site));
  }
  // A draft left by a stop before it was moved into place: no append had begun.
  if (site.files.exists(journalDraft(site))) site.files.remove(journalDraft(site));
  return recovery;
}

}  // namespace kestul
