#include "import/registration.h"

#include <array>
#include <string>
#include <memory>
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

// Writes the key list.
void writeKeyList(const Context& context) {
  const std::string cuts = stageFile(context.site, kCutsGrouped);
  suite::CutRecord record;
  Key current;
  {
    suite::TextReader in = suite::TextReader::open(context.files(), cuts);
    suite::readCutRecord(in, record);
    current = registrationKeyOf(record);
  }
  suite::TextReader in = suite::TextReader::open(context.files(), cuts);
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

// Keys are looked up this many bytes of key text at a time, so that memory stays bounded however
// long the optimization; an optimization of a few thousand cuts takes one pass.
constexpr size_t kKeyBatchBytes = size_t{512} << 10;

}  // namespace

bool checkAlreadyRegistered(const Context& context) {
  const std::string archive = suite::archiveFile(context.folders());
  if (!context.files().exists(archive)) return false;
  writeKeyList(context);
  // The key list is read back as it stands, and each batch of keys takes one pass over the archive;
  // together they give the answer of one pass per key.
  bool registered = false;
  suite::TextReader list = suite::TextReader::open(context.files(), stageFile(context.site, kKeyList));
  while (!list.atEnd()) {
    std::vector<Key> keys;
    size_t bytes = 0;
    while (!list.atEnd() && bytes < kKeyBatchBytes) {
      Key& key = keys.emplace_back();
      list.readFields(key);
      for (const std::string& text : key) bytes += text.size() + 1;
    }
    std::unique_ptr<dos::InputFile> in = context.files().openInput(archive);
    if (scanArchive(*in, keys) == ArchiveMatch::SomeKeyFound) registered = true;
  }
  return registered;
}

namespace {

// Where the append begins and what it is to reach, before a byte of it is written. An archive whose
// data ends before its last 128 bytes is refused (archive_extent.h).
AppendNote noteAppend(const Context& context, const std::string& archive, const std::string& records) {
  AppendNote note;
  if (context.files().exists(archive)) {
    const ArchiveExtent extent = requireAppendableArchive(context.files(), archive);
    note.length = extent.dataEnd;
    note.checksum = extent.checksum;
  } else {
    note.checksum = kChecksumOfNothing;
  }
  // Each field becomes a line of its own: the field in double quotes, then CR LF.
  note.target = note.length;
  suite::TextReader in = suite::TextReader::open(context.files(), records);
  while (!in.atEnd()) note.target += in.readField().size() + 4;
  return note;
}

void appendToArchive(const Context& context) {
  const std::string records = stageFile(context.site, kArchiveRecords);
  const std::string archivePath = suite::archiveFile(context.folders());
  const AppendNote note = noteAppend(context, archivePath, records);
  suite::TextReader in = suite::TextReader::open(context.files(), records);
  suite::TextWriter archive = suite::TextWriter::open(context.files(), archivePath, dos::OpenMode::Append);
  const uint64_t before = archive.length();
  if (before != note.length)
    throw dos::Error(dos::ErrorCode::DeviceIoError, archivePath, "the archive changed while it was being read");
  // The journal makes the append all or nothing across a stop as well (see archive_journal.h).
  openArchiveJournal(context.site, note);
  try {
    while (!in.atEnd()) archive.writeRecord({in.readField()});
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
  if (context.files().exists(archive)) requireAppendableArchive(context.files(), archive, 0);
}

Registration registerOptimization(const Context& context) {
  dos::Screen& screen = context.system.screen;
  suite::showMessageThenBlank(screen, message::kCheckingRegistered);
  if (checkAlreadyRegistered(context)) {
    suite::showMessageThenBlank(screen, message::kPartRegistered);
    suite::showMessageThenBlank(screen, message::kRegistrationStops);
    return Registration::RegisteredBefore;
  }
  suite::showMessageThenBlank(screen, message::kMatching);
  suite::runCommand(context.system.shell, suite::programCommand(context.folders().installDir + "plimso.exe"));
  fadeIn(context.system);
  screen.locate(28, 1);
  suite::showMessageThenBlank(screen, message::kAppending);
  appendToArchive(context);
  return Registration::Appended;
}

}  // namespace kestul
