#include "import/archive/archive_append.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/installation_files.h"
#include "common/text_record.h"
#include "import/archive/archive_journal.h"
#include "platform/dos/error.h"

namespace kestul {

namespace {

// The text the append adds to the archive: each field of the records a line of its own, the field in
// double quotes, then CR LF. Its length is known before a byte of it is written (the journal notes
// it); the text itself is held when it comes to no more than kHeldText bytes (an optimization of some
// 6,000 cuts), so that the records are read once, and a larger one is read again as it is written.
// A field's line here is as long as the field in the records' file or longer (its quotes and CR LF
// here, its quotes and a comma or CR LF there), so the text of a records' file longer than kHeldText is
// not made at all: it would only be dropped when it passed kHeldText.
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

ArchiveText archiveTextOf(dos::FileSystem& files, const std::string& records) {
  ArchiveText text;
  suite::TextReader in = suite::TextReader::open(files, records);
  if (const std::optional<dos::FileIdentity> file = files.identify(records); file && file->size <= ArchiveText::kHeldText) {
    text.held.emplace();
    text.held->reserve(ArchiveText::kHeldText);  // only the pages the text reaches are touched
  }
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
AppendNote noteAppend(dos::FileSystem& files, const std::string& archive, const std::string& records,
                      const std::optional<ArchiveExtent>& scanned, ArchiveText& text) {
  AppendNote note;
  note.checksum = kChecksumOfNothing;
  if (files.exists(archive)) {
    std::optional<uint64_t> checksum;
    if (scanned && lengthOf(*files.openInput(archive)) == scanned->length) {
      refuseStrayEndMark(*scanned, archive);
      note.length = scanned->dataEnd;
      checksum = checksumBefore(*files.openInput(archive), note.length);
    }
    if (!checksum) {
      note.length = requireAppendableArchive(files, archive).dataEnd;
      checksum = checksumBefore(*files.openInput(archive), note.length);
      if (!checksum)
        throw dos::Error(dos::ErrorCode::DeviceIoError, archive, "the archive changed while it was being read");
    }
    note.checksum = *checksum;
  }
  text = archiveTextOf(files, records);
  note.target = note.length + text.length;
  return note;
}

}  // namespace

void appendToArchive(const suite::Installation& site, const std::string& records,
                     const std::optional<ArchiveExtent>& scanned) {
  dos::FileSystem& files = site.files;
  const std::string archivePath = suite::archiveFile(site.folders);
  ArchiveText text;
  const AppendNote note = noteAppend(files, archivePath, records, scanned, text);
  std::optional<suite::TextReader> in;
  if (!text.held) in.emplace(suite::TextReader::open(files, records));
  suite::TextWriter archive = suite::TextWriter::open(files, archivePath, dos::OpenMode::Append);
  const uint64_t before = archive.length();
  if (before != note.length)
    throw dos::Error(dos::ErrorCode::DeviceIoError, archivePath, "the archive changed while it was being read");
  // The journal makes the append all or nothing across a stop as well (see archive_journal.h).
  openArchiveJournal(site, note);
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
  closeArchiveJournal(site, note);
}


}  // namespace kestul
