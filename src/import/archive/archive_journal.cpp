/*
 * Keeps the state of an append in a one-record file, so that a later run of the program can act on
 * it. Opening and closing the journal both go through writeJournal, which replaces the file as a
 * whole by way of a draft. inspectArchiveJournal parses the record and, for an open one, compares
 * it with the archive; recoverArchive acts on that finding. Opening overwrites whatever journal is
 * there, so recovery has to run before a new append begins.
 */
#include "import/archive/archive_journal.h"

#include <array>
#include <cstdio>
#include <string>

#include "common/installation_files.h"
#include "common/text_record.h"
#include "import/archive/archive_extent.h"
#include "platform/dos/error.h"

namespace kestul {

namespace {

constexpr std::string_view kOpen = "open";
constexpr std::string_view kDone = "done";

std::string archiveFile(const suite::Installation& site) { return suite::archiveFile(site.folders); }
std::string journalFile(const suite::Installation& site) { return suite::archiveJournal(site.folders); }
std::string journalDraft(const suite::Installation& site) { return suite::archiveJournalDraft(site.folders); }

// The leading zeros matter: readJournal refuses a checksum that is not exactly 16 digits long.
std::string hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Writes the draft and moves it over the journal in one step; replace() flushes it to disk first.
void writeJournal(const suite::Installation& site, std::string_view state, const AppendNote& note) {
  suite::TextWriter draft = suite::TextWriter::open(site.files, journalDraft(site), dos::OpenMode::Output);
  draft.writeRecord({state, std::to_string(note.length), hex(note.checksum), std::to_string(note.target)});
  draft.close();
  site.files.replace(journalDraft(site), journalFile(site));
}

// The digits are checked first because std::stoull would take a sign, leading blanks or trailing
// text. The callers' limits keep it from overflowing: 19 decimal digits stay below 2^64, and 16
// hex digits just fill 64 bits. `value` is unchanged on failure.
bool parseNumber(const std::string& text, int base, size_t maxDigits, uint64_t& value) {
  const char* digits = base == 16 ? "0123456789abcdef" : "0123456789";
  if (text.empty() || text.size() > maxDigits || text.find_first_not_of(digits) != std::string::npos) return false;
  value = std::stoull(text, nullptr, base);
  return true;
}

JournalFinding damaged(std::string reason) { return {JournalState::Damaged, {}, std::move(reason)}; }

// The journal's one record, or why it is not one of ours.
JournalFinding readJournal(const suite::Installation& site) {
  std::array<std::string, 4> fields;
  try {
    suite::TextReader in = suite::TextReader::open(site.files, journalFile(site));
    in.readFields(fields);
    if (!in.atEnd()) return damaged("it holds more than one record");
  } catch (const dos::Error& error) {
    // Only a record that ends too early is damage; other errors say nothing about the journal's
    // form and go on to the caller.
    if (error.code() != dos::ErrorCode::InputPastEndOfFile) throw;
    return damaged("it is not a whole record of four fields");
  }
  if (fields[0] != kOpen && fields[0] != kDone) return damaged("its state is neither open nor done");
  JournalFinding finding;
  finding.state = fields[0] == kOpen ? JournalState::Open : JournalState::Done;
  AppendNote& note = finding.note;
  // parseNumber only limits the length from above, so the exact 16 digits of the checksum are
  // asked for here.
  if (!parseNumber(fields[1], 10, 19, note.length) || fields[2].size() != 16 ||
      !parseNumber(fields[2], 16, 16, note.checksum) || !parseNumber(fields[3], 10, 19, note.target) ||
      note.target < note.length)
    return damaged("its lengths or checksum are not numbers of the form it is written in");
  return finding;
}

}  // namespace

void openArchiveJournal(const suite::Installation& site, const AppendNote& note) { writeJournal(site, kOpen, note); }

void closeArchiveJournal(const suite::Installation& site, const AppendNote& note) {
  // The done state covers a stop before the removal: the next start then only deletes the journal,
  // where an open one would have it cut off the finished append.
  writeJournal(site, kDone, note);
  site.files.remove(journalFile(site));
}

JournalFinding inspectArchiveJournal(const suite::Installation& site) {
  if (!site.files.exists(journalFile(site))) return {};
  JournalFinding finding = readJournal(site);
  // A done journal is not compared with the archive, since nothing will be cut on its word.
  if (finding.state != JournalState::Open) return finding;
  const AppendNote& note = finding.note;
  if (!site.files.exists(archiveFile(site))) {
    // An append to an archive not there yet may stop before the file is created; there is nothing
    // to contradict the journal then.
    if (note.length == 0) return finding;
    return damaged("the archive it describes is not there");
  }
  const ArchiveExtent extent = measureArchive(*site.files.openInput(archiveFile(site)));
  if (extent.length < note.length) return damaged("the archive is shorter than where the append began");
  if (extent.length > note.target) return damaged("the archive is longer than the append could have made it");
  // The data end is compared separately because checksumBefore does not see a 1Ah before its span.
  // The archive is opened again as measuring has used up the first input. An empty checksum equals
  // no number, so it counts as damage as well.
  if (extent.dataEnd < note.length ||
      checksumBefore(*site.files.openInput(archiveFile(site)), note.length) != note.checksum)
    return damaged("the archive's bytes before the append are not those it describes");
  return finding;
}

Recovery recoverArchive(const suite::Installation& site) {
  Recovery recovery = Recovery::NothingToDo;
  const JournalFinding finding = inspectArchiveJournal(site);
  if (finding.state == JournalState::Damaged) {
    throw dos::Error(dos::ErrorCode::InputPastEndOfFile, journalFile(site),
                     "the archive journal is damaged: " + finding.reason +
                         "; the archive was left as it is");
  }
  if (finding.state != JournalState::None) {
    recovery = Recovery::JournalCleared;
    // The archive can be missing even for an open journal, when the noted length is 0.
    if (finding.state == JournalState::Open && site.files.exists(archiveFile(site))) {
      std::unique_ptr<dos::OutputFile> archive = site.files.openOutput(archiveFile(site), dos::OpenMode::Append);
      // With equal lengths no byte had been appended, and the result stays JournalCleared.
      if (archive->length() > finding.note.length) {
        archive->truncate(finding.note.length);
        // The cut must be on disk before the journal goes. A stop in between then leaves the
        // journal open and the next start repeats the cut; the other way round, the length to cut
        // to would be lost.
        archive->sync();
        recovery = Recovery::ArchiveCutBack;
      }
      archive->close();
    }
    site.files.remove(journalFile(site));
  }
  // A draft left by a stop before it was moved into place: no append had begun.
  if (site.files.exists(journalDraft(site))) site.files.remove(journalDraft(site));
  return recovery;
}

}  // namespace kestul
