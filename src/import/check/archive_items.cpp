// The cut archive and its journal, as the next start will find them: the journal is acted on first
// (an open one cuts the archive back), and the archive is then looked at as that leaves it.
#include <algorithm>
#include <memory>

#include "common/cut_record.h"
#include "common/installation_files.h"
#include "common/text_record.h"
#include "import/archive/archive_extent.h"
#include "import/archive/archive_journal.h"
#include "import/check/check_items.h"
#include "platform/dos/error.h"

namespace kestul::check {

namespace {

// The first `length` bytes of a file: the archive as a cut back to that length leaves it.
class FirstBytes final : public dos::InputFile {
 public:
  FirstBytes(std::unique_ptr<dos::InputFile> file, uint64_t length) : file_(std::move(file)), left_(length) {}
  size_t read(char* buffer, size_t size) override {
    // The minimum is taken in 64 bits, so a large remainder is not cut short by size_t. With a
    // length of 100, reads of 64 bytes ask for 64, then 36, then 0, which the reader sees as the
    // end of the file.
    const size_t got = file_->read(buffer, static_cast<size_t>(std::min<uint64_t>(size, left_)));
    left_ -= got;
    return got;
  }
  const std::string& path() const override { return file_->path(); }

 private:
  std::unique_ptr<dos::InputFile> file_;
  uint64_t left_;
};

// Opens the file anew at each call, because a reader uses up both its position and the count in
// FirstBytes. A cut back to 0 bytes is still a cut: the test is whether a length is there, not its
// value.
std::unique_ptr<dos::InputFile> openArchive(dos::FileSystem& files, const std::string& archive,
                                            const std::optional<uint64_t>& cutBackTo) {
  std::unique_ptr<dos::InputFile> in = files.openInput(archive);
  if (!cutBackTo) return in;
  return std::make_unique<FirstBytes>(std::move(in), *cutBackTo);
}

// What the next start does with a journal left beside the archive; the length it cuts the archive
// back to, when it does.
std::optional<uint64_t> checkJournal(CheckRun& run) {
  const std::string journal = "archive: the journal _dat\\" + std::string(suite::file::kArchiveJournal);
  JournalFinding finding;
  try {
    finding = inspectArchiveJournal(suite::Installation{run.files, run.folders});
  } catch (const dos::Error& error) {
    // A journal that cannot be read is reported like a damaged one. No cut length comes of it, so
    // the archive is then looked at in its full length.
    finding = {JournalState::Damaged, {}, std::string(dos::errorName(error.code())) + " while reading it"};
  }
  std::optional<uint64_t> cutBackTo;
  switch (finding.state) {
    case JournalState::None: break;
    case JournalState::Done:
      run.note(journal + " is left from an append that ended whole: the next start deletes it");
      break;
    case JournalState::Open:
      // The one state that yields a length; after the others the caller reads the archive as it
      // stands.
      cutBackTo = finding.note.length;
      run.note(journal + " is left from an import that stopped inside an append: the next start cuts the "
               "archive back to its " + std::to_string(finding.note.length) + " bytes before that append, and "
               "imports that optimization again from the stick, where it still is");
      break;
    case JournalState::Damaged:
      run.problem(journal + " is damaged (" + finding.reason +
                  "): kestul will not start while it is there; check the archive with archive_csv, "
                  "then delete the journal");
      break;
  }
  // Looked for whatever the state of the journal, since the draft is a file of its own and both
  // can be there.
  if (run.files.exists(run.folders.datDir + std::string(suite::file::kArchiveJournalDraft)))
    run.note("archive: the journal draft _dat\\" + std::string(suite::file::kArchiveJournalDraft) +
             " is left from a stop before an append began: the next start deletes it");
  return cutBackTo;
}

}  // namespace

void checkArchive(CheckRun& run) {
  const std::string archive = suite::archiveFile(run.folders);
  const std::string host = run.shown(archive);
  // Comes before the tests of the archive itself, so that a leftover journal is reported even when
  // the archive is missing or is a folder.
  const std::optional<uint64_t> cutBackTo = checkJournal(run);
  if (run.isFolder(archive)) {
    run.problem("archive " + host + " is a folder, not a file: the import stops where it appends the first "
                "optimization (\"Path/File access error\"), leaving the export on the stick: move that folder "
                "away (the first import then creates the archive)");
    return;
  }
  if (!run.files.exists(archive)) {
    run.ok("archive " + host + " is not there yet (the first import creates it)");
    return;
  }
  const std::string whenCut = cutBackTo ? " once the next start has cut it back" : "";
  ArchiveExtent extent;
  size_t fields = 0;
  try {
    // The opened file is a temporary that lives until the end of this statement. The reader below
    // therefore gets a second one that starts again at the first byte.
    extent = measureArchive(*openArchive(run.files, archive, cutBackTo));
    suite::TextReader records(openArchive(run.files, archive, cutBackTo));
    // Counts single fields rather than records, so that an incomplete last record shows as a
    // remainder instead of ending the count with an error.
    while (!records.atEnd()) {
      records.readField();
      ++fields;
    }
  } catch (const dos::Error& error) {
    // An error part of the way through drops the count so far: the findings below need the whole
    // archive, so none of them is given.
    run.problem("archive " + host + " cannot be read: " + error.what());
    return;
  }
  // With the 33 fields to a record that the messages name, 70 fields give 2 whole records and 4
  // left over; 66 give 2 and none. An empty count gives 0 and 0, which passes as an archive of no
  // records.
  const size_t whole = fields / suite::kCutRecordFields;
  const size_t left = fields % suite::kCutRecordFields;
  // The three tests below do not depend on each other, and each adds its own problem, so one run
  // can report them all. The closing line appears only when none of them failed.
  bool sound = true;
  if (!run.host.fileWritable(host)) {
    sound = false;
    run.problem("archive " + host + " cannot be written by this user: the import stops where it appends "
                "(\"Permission denied\"): give this user write permission on it");
  }
  if (endsBeforeAppendPosition(extent)) {
    sound = false;
    run.problem("archive " + host + whenCut + ": " + describeDataEnd(extent) + ", which hides what follows from "
                "every reading, and the import refuses to append behind it: remove the mark, or "
                "restore the archive from a backup");
  }
  if (left != 0) {
    sound = false;
    run.problem("archive " + host + whenCut + ": " + std::to_string(fields) + " fields, " + std::to_string(whole) +
                " whole records and a last one of " + std::to_string(left) + " of 33 fields, on which "
                "the next import stops (\"Input past end of file\"): restore the archive from a backup, "
                "or cut it back to its last whole record");
  }
  if (sound) run.ok("archive " + host + whenCut + ": " + std::to_string(whole) + " whole records of 33 fields");
}

}  // namespace kestul::check
