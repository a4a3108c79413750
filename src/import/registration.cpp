#include "import/registration.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <memory>
#include <optional>
#include <vector>

#include "common/command_line.h"
#include "common/cut_record.h"
#include "common/installation_files.h"
#include "common/text_record.h"
#include "import/archive_extent.h"
#include "import/archive_journal.h"
#include "import/archive_scan.h"
#include "import/fades.h"
#include "import/messages.h"
#include "import/stages/stage_files.h"
#include "platform/error.h"

namespace kestul {

namespace {

using Key = suite::RegistrationKey;
using suite::registrationKeyOf;

// Writes the key list. The first record is read before the list is opened, so that cuts that hold no
// record stop the run with the list untouched.
void writeKeyList(const Context& context) {
  suite::TextReader in = suite::TextReader::open(context.files(), stageFile(context.site, kCutsGrouped));
  suite::CutRecord record;
  suite::readCutRecord(in, record);
  Key current = registrationKeyOf(record);
  suite::TextWriter list =
      suite::TextWriter::open(context.files(), stageFile(context.site, kKeyList), dos::OpenMode::Output);
  list.writeRecord(current);
  while (!in.atEnd()) {
    suite::readCutRecord(in, record);
    Key key = registrationKeyOf(record);
    if (key != current) {
      list.writeRecord(key);
      current = std::move(key);
    }
  }
  list.close();
}

// The key list as the archive's reading takes it: read from its start again whenever asked.
class KeyListFile final : public KeyList {
 public:
  KeyListFile(dos::FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}
  void rewind() override { in_.emplace(suite::TextReader::open(files_, path_)); }
  bool next(Key& key) override {
    if (in_->atEnd()) return false;
    in_->readFields(key);
    return true;
  }

 private:
  dos::FileSystem& files_;
  std::string path_;
  std::optional<suite::TextReader> in_;
};

}  // namespace

RegistrationCheck checkRegistration(const Context& context) {
  const std::string archive = suite::archiveFile(context.folders());
  if (!context.files().exists(archive)) return {};
  writeKeyList(context);
  // The key list is read back as it stands, and one pass over the archive looks for all its keys:
  // the answer of one pass per key.
  KeyListFile list(context.files(), stageFile(context.site, kKeyList));
  std::unique_ptr<dos::InputFile> in = context.files().openInput(archive);
  const ArchiveScan scan = scanArchive(*in, list);
  return {scan.match == ArchiveMatch::SomeKeyFound, scan.extent};
}

bool checkAlreadyRegistered(const Context& context) { return checkRegistration(context).registered; }

namespace {

// The text the append adds to the archive: each field of the records a line of its own, the field in
// double quotes, then CR LF. Its length is known before a byte of it is written (the journal notes
// it); the text itself is held when it comes to no more than kHeldText bytes (an optimization of some
// 6,000 cuts), so that the records are read once, and a larger one is read again as it is written.
struct ArchiveText {
  static constexpr size_t kHeldText = size_t{2} << 20;
  // Written in pieces of this size, so that the text is not copied whole into the writer's buffer.
  static constexpr size_t kPiece = size_t{64} << 10;

  uint64_t length = 0;
  std::optional<std::string> held;
};

void appendLine(std::string& text, std::string_view field) {
  const size_t at = text.size();
  text.resize(at + field.size() + 4);
  char* out = text.data() + at;
  *out++ = '"';
  out = std::copy(field.begin(), field.end(), out);
  std::memcpy(out, "\"\r\n", 3);
}

ArchiveText archiveTextOf(const Context& context, const std::string& records) {
  ArchiveText text;
  text.held.emplace();
  text.held->reserve(ArchiveText::kHeldText);  // only the pages the text reaches are touched
  suite::TextReader in = suite::TextReader::open(context.files(), records);
  std::string field;  // one string for every field: its room is kept from one to the next
  while (!in.atEnd()) {
    in.readFields({&field, 1});
    text.length += field.size() + 4;
    if (!text.held) continue;
    if (text.length > ArchiveText::kHeldText)
      text.held.reset();
    else
      appendLine(*text.held, field);
  }
  return text;
}

// Where the append begins and what it is to reach, before a byte of it is written, and the text it
// adds (`text`). An archive whose data ends before its last 128 bytes is refused (archive_extent.h).
// Where the data ends is the duplicate check's figure (`scanned`) while the archive has the length the
// check saw; an archive that the check did not read, or that has changed since, is measured again.
AppendNote noteAppend(const Context& context, const std::string& archive, const std::string& records,
                      const std::optional<ArchiveExtent>& scanned, ArchiveText& text) {
  AppendNote note;
  note.checksum = kChecksumOfNothing;
  if (context.files().exists(archive)) {
    std::optional<uint64_t> checksum;
    if (scanned && lengthOf(*context.files().openInput(archive)) == scanned->length) {
      refuseStrayEndMark(*scanned, archive);
      note.length = scanned->dataEnd;
      checksum = checksumBefore(*context.files().openInput(archive), note.length);
    }
    if (!checksum) {
      note.length = requireAppendableArchive(context.files(), archive).dataEnd;
      checksum = checksumBefore(*context.files().openInput(archive), note.length);
      if (!checksum)
        throw dos::Error(dos::ErrorCode::DeviceIoError, archive, "the archive changed while it was being read");
    }
    note.checksum = *checksum;
  }
  text = archiveTextOf(context, records);
  note.target = note.length + text.length;
  return note;
}

void appendToArchive(const Context& context, const std::optional<ArchiveExtent>& scanned) {
  const std::string records = stageFile(context.site, kArchiveRecords);
  const std::string archivePath = suite::archiveFile(context.folders());
  ArchiveText text;
  const AppendNote note = noteAppend(context, archivePath, records, scanned, text);
  std::optional<suite::TextReader> in;
  if (!text.held) in.emplace(suite::TextReader::open(context.files(), records));
  suite::TextWriter archive = suite::TextWriter::open(context.files(), archivePath, dos::OpenMode::Append);
  const uint64_t before = archive.length();
  if (before != note.length)
    throw dos::Error(dos::ErrorCode::DeviceIoError, archivePath, "the archive changed while it was being read");
  // The journal makes the append all or nothing across a stop as well (see archive_journal.h).
  openArchiveJournal(context.site, note);
  try {
    if (text.held) {
      const std::string_view held = *text.held;
      for (size_t at = 0; at < held.size(); at += ArchiveText::kPiece)
        archive.writeBytes(held.substr(at, ArchiveText::kPiece));
    } else {
      while (!in->atEnd()) archive.writeRecord({in->readField()});
    }
    archive.sync();
    archive.close();
  } catch (const dos::Error&) {
    try {
      archive.truncate(before);
      archive.close();
    } catch (const dos::Error&) {
      // The first error is the one to report; the archive's own failure would hide it.
    }
    throw;
  }
  // Should this fail, the journal stays open: the next start cuts the append back, and the stick
  // file, not yet deleted, is imported again.
  closeArchiveJournal(context.site, note);
}

}  // namespace

void requireAppendableArchive(const Context& context) {
  const std::string archive = suite::archiveFile(context.folders());
  if (context.files().exists(archive)) requireAppendableArchive(context.files(), archive);
}

Registration registerOptimization(const Context& context, std::string* matcherComplaint) {
  dos::Screen& screen = context.system.screen;
  suite::showMessageThenBlank(screen, message::kCheckingRegistered);
  const RegistrationCheck check = checkRegistration(context);
  if (check.registered) {
    suite::showMessageThenBlank(screen, message::kPartRegistered);
    suite::showMessageThenBlank(screen, message::kRegistrationStops);
    return Registration::RegisteredBefore;
  }
  suite::showMessageThenBlank(screen, message::kMatching);
  const dos::CommandOutcome matcher = suite::runCommand(
      context.system.shell, suite::programCommand(context.folders().installDir + std::string(suite::file::kMatcher)));
  fadeIn(context.system);
  // Row 28 is where the matching program leaves the screen for the next message. A program that did not
  // start left only this program's own complaint there, and one run in the DOS emulator showed in the
  // emulator's window: the cursor stays below this program's lines, which row 28 would overwrite.
  using Program = dos::CommandOutcome::Program;
  if (matcher.program != Program::NotStarted && matcher.program != Program::RanInEmulator) screen.locate(28, 1);
  suite::showMessageThenBlank(screen, message::kAppending);
  appendToArchive(context, check.archive);
  if (matcher.program == Program::NotStarted) {
    if (matcherComplaint != nullptr) *matcherComplaint = matcher.complaint;
    return Registration::AppendedUnmatched;
  }
  return Registration::Appended;
}

}  // namespace kestul
