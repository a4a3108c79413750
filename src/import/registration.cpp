#include "import/registration.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <memory>
#include <optional>
#include <vector>

#include "common/dos_command_lines.h"
#include "common/cut_record.h"
#include "common/installation_files.h"
#include "common/text_record.h"
#include "import/archive/archive_append.h"
#include "import/archive/archive_extent.h"
#include "import/archive/archive_lookup.h"
#include "import/archive/archive_session.h"
#include "import/import_fades.h"
#include "import/message_texts.h"
#include "import/stages/stage_files.h"
#include "platform/dos/error.h"
#include "platform/services/processors.h"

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
      suite::TextWriter::open(context.files(), stageFile(context.site, kKeyList), dos::OpenMode::Rewrite);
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
  // The key list is read back as it stands and looked up at once: the answer of one pass over the
  // archive per key.
  KeyListFile list(context.files(), stageFile(context.site, kKeyList));
  std::optional<ArchiveSession> own;
  ArchiveSession& session =
      context.archive != nullptr ? *context.archive : own.emplace(context.files(), archive, dos::processorsAvailable());
  const ArchiveSession::Check check = session.check(list);
  return {check.registered, check.extent};
}

bool checkAlreadyRegistered(const Context& context) { return checkRegistration(context).registered; }

void requireAppendableArchive(const Context& context) {
  if (context.archive != nullptr) {
    context.archive->start();
    return;
  }
  ArchiveSession(context.files(), suite::archiveFile(context.folders()), dos::processorsAvailable()).start();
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
  context.requireLockInPlace();
  if (context.archive != nullptr) context.archive->beforeAppend();
  appendToArchive(context.site, stageFile(context.site, kArchiveRecords), check.archive);
  if (context.archive != nullptr) context.archive->afterAppend();
  if (matcher.program == Program::NotStarted) {
    if (matcherComplaint != nullptr) *matcherComplaint = matcher.complaint;
    return Registration::AppendedUnmatched;
  }
  return Registration::Appended;
}

}  // namespace kestul
