/*
 * Sets up by hand what a stop of the program would leave behind, an archive and a journal in a
 * temporary installation, and checks what inspection and recovery make of it. noteAfter computes
 * the note for the bytes before an append, and journalOf puts it into the form on disk without
 * using the code under test. The last test joins the two sides by comparing a journal written by
 * openArchiveJournal with that form.
 */
#include "import/archive/archive_journal.h"

#include <gtest/gtest.h>

#include <optional>

#include "import/archive/archive_extent.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "support/test_support.h"

namespace kestul {
namespace {

using namespace testing_support;

// Eight bytes: 5 of an older record and 3 appended ones. A note taken after "OLD\r\n" therefore
// fits this archive only with a target of at least 8.
const std::string kArchive = "OLD\r\nNEW";

class ArchiveJournal : public ::testing::Test {
 protected:
  suite::Installation site() {
    const std::string root = inst.installText();
    return {*files, {root, root + "_dat/", root + "_tmp/", root + "_dwg/", root + "_vel/"}};
  }
  fs::path archive() const { return inst.dat() / "alakopa.dat"; }
  fs::path journal() const { return inst.dat() / "alakopa.jnl"; }

  // The note of an append that began after `before` and was to add `appended` bytes.
  AppendNote noteAfter(const std::string& before, uint64_t appended) {
    // The bytes go into a file of their own, so that the archive of the running case is left
    // alone. value() throws if they hold a 1Ah within the checksum's span, so a case with a mark
    // has to put it into the archive instead.
    writeFile(inst.tmp() / "before", before);
    std::unique_ptr<dos::InputFile> in = files->openInput((inst.tmp() / "before").string());
    return {before.size(), checksumBefore(*in, before.size()).value(), before.size() + appended};
  }
  std::string journalOf(std::string_view state, const AppendNote& note) {
    char checksum[17];
    std::snprintf(checksum, sizeof checksum, "%016llx", static_cast<unsigned long long>(note.checksum));
    return record({std::string(state), std::to_string(note.length), checksum, std::to_string(note.target)});
  }

  TempInstallation inst;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

TEST_F(ArchiveJournal, AStartAfterAStopUndoesAnOpenAppendTheJournalDescribes) {
  // In the first open case the note says 5 bytes growing to 15 and the archive has 8, so 3 are
  // cut. An archive that has reached its target of 8 is cut as well, because only the done state
  // keeps an append. With a noted length of 8 there is nothing to cut. The note taken after "XYZ"
  // would fail the comparison, but a done journal is not compared.
  struct Case {
    const char* name;
    std::string journal;  // "" for none
    std::string archiveAfter;
    Recovery recovery;
  } cases[] = {
      {"no journal", "", kArchive, Recovery::NothingToDo},
      {"open: cut back", journalOf("open", noteAfter("OLD\r\n", 10)), "OLD\r\n", Recovery::ArchiveCutBack},
      {"open, all appended", journalOf("open", noteAfter("OLD\r\n", 3)), "OLD\r\n", Recovery::ArchiveCutBack},
      {"open, nothing appended yet", journalOf("open", noteAfter(kArchive, 9)), kArchive, Recovery::JournalCleared},
      {"done: the append stays", journalOf("done", noteAfter("OLD\r\n", 3)), kArchive, Recovery::JournalCleared},
      {"done, even of another archive", journalOf("done", noteAfter("XYZ", 3)), kArchive, Recovery::JournalCleared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(archive(), kArchive);
    if (!c.journal.empty()) writeFile(journal(), c.journal);
    // The draft is there in each case, even without a journal: it must go, and it must not change
    // the reported recovery.
    writeFile(inst.dat() / "alakopa.jnt", "draft");
    EXPECT_EQ(recoverArchive(site()), c.recovery);
    EXPECT_EQ(readFile(archive()), c.archiveAfter);
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_FALSE(fs::exists(inst.dat() / "alakopa.jnt"));
  }
}

// A journal that does not prove that it describes this archive cuts nothing: the start stops
// naming the journal, and the archive and the journal stay as they are.
TEST_F(ArchiveJournal, AJournalThatDoesNotDescribeTheArchiveStopsTheStartAndCutsNothing) {
  // As long as the archive's real beginning, with one byte changed, so the lengths fit and only
  // the checksum can tell them apart.
  AppendNote other = noteAfter("OLX\r\n", 10);
  // The noted length is 8 + 4 = 12, more than the 8 bytes of the archive.
  AppendNote beyond = noteAfter(kArchive + "MORE", 10);
  // The target is 5 + 2 = 7, one byte less than the archive has.
  AppendNote shortTarget = noteAfter("OLD\r\n", 2);
  // An empty `archive` stands for no file at all, while an empty `journal` is written as an empty
  // file. The older form with length 0 would cut the archive to nothing if it were obeyed, hence
  // the case with a large one. In the 1Ah case the noted length is 5 but the data ends at 2.
  struct Case {
    const char* name;
    std::string journal;
    std::string archive;
  } cases[] = {
      {"empty", "", kArchive},
      {"the older form of two fields", record({"open", "0"}), kArchive},
      {"the older form, a whole archive of 800 kB", record({"open", "0"}), std::string(800000, 'x')},
      {"an unknown state", journalOf("maybe", noteAfter("OLD\r\n", 3)), kArchive},
      {"a length that is not a number", record({"open", "12x", "0000000000000000", "20"}), kArchive},
      {"a checksum of another form", record({"open", "5", "abc", "20"}), kArchive},
      {"a target below the length", record({"open", "5", "0000000000000000", "4"}), kArchive},
      {"two records", journalOf("open", noteAfter("OLD\r\n", 3)) + record({"x"}), kArchive},
      {"another archive's bytes", journalOf("open", other), kArchive},
      {"an archive shorter than the append's start", journalOf("open", beyond), kArchive},
      {"an archive longer than the append's target", journalOf("open", shortTarget), kArchive},
      {"a 1Ah before the append's start", journalOf("open", noteAfter("OLD\r\n", 10)), "OL\x1A\r\nNEW"},
      {"no archive, the append beginning after bytes", journalOf("open", noteAfter("OLD\r\n", 3)), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.archive.empty()) {
      fs::remove(archive());
    } else {
      writeFile(archive(), c.archive);
    }
    writeFile(journal(), c.journal);
    // Inspection comes first and must leave both files as they are, or the recovery below would
    // meet a different state.
    EXPECT_EQ(inspectArchiveJournal(site()).state, JournalState::Damaged);
    // Stays empty when nothing is thrown, so that a silent recovery fails the comparison below.
    std::optional<dos::ErrorCode> code;
    std::string message;
    try {
      recoverArchive(site());
    } catch (const dos::Error& error) {
      code = error.code();
      message = error.what();
    }
    EXPECT_EQ(code, dos::ErrorCode::InputPastEndOfFile);
    EXPECT_NE(message.find("alakopa.jnl (the archive journal is damaged: "), std::string::npos) << message;
    if (c.archive.empty()) {
      // Recovery must not create an archive while looking for one.
      EXPECT_FALSE(fs::exists(archive()));
    } else {
      EXPECT_EQ(readFile(archive()), c.archive);
    }
    EXPECT_EQ(readFile(journal()), c.journal);
  }
}

// The checksum covers the last 64 KiB before the append's start: a change there is another archive,
// a change further before it is not seen.
TEST_F(ArchiveJournal, TheChecksumProvesTheLast64KiBBeforeTheAppend) {
  // 1000 + 65536 = 66536 bytes, so the span starts at offset 1000: a change at 999 is just outside
  // it and one at 1000 just inside.
  const std::string before = std::string(1000, 'a') + std::string(kChecksumSpan, 'b');
  const std::string appended = "NEW";
  struct Case {
    const char* name;
    size_t changedAt;  // the byte of `before` changed in the archive
    JournalState state;
  } cases[] = {
      {"a change far before the span", 0, JournalState::Open},
      {"a change just before the span", 999, JournalState::Open},
      {"a change at the span's first byte", 1000, JournalState::Damaged},
      {"a change at the last byte before the append", before.size() - 1, JournalState::Damaged},
  };
  const AppendNote note = noteAfter(before, appended.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = before;
    changed[c.changedAt] = 'z';
    writeFile(archive(), changed + appended);
    writeFile(journal(), journalOf("open", note));
    EXPECT_EQ(inspectArchiveJournal(site()).state, c.state);
  }
  // An unseen change does not hinder the cut, and recovery only shortens the file: the changed
  // first byte is still there afterwards.
  writeFile(archive(), std::string(1, 'z') + before.substr(1) + appended);
  writeFile(journal(), journalOf("open", note));
  EXPECT_EQ(recoverArchive(site()), Recovery::ArchiveCutBack);
  EXPECT_EQ(readFile(archive()), std::string(1, 'z') + before.substr(1));
}

TEST_F(ArchiveJournal, OpenedThenClosedLeavesNoJournal) {
  const AppendNote note = noteAfter("OLD\r\n", 3);
  // Seven bytes of a target of 8, as a stop in the middle of the append would leave them.
  writeFile(archive(), "OLD\r\nNE");
  openArchiveJournal(site(), note);
  EXPECT_EQ(readFile(journal()), journalOf("open", note));
  JournalFinding finding = inspectArchiveJournal(site());
  EXPECT_EQ(finding.state, JournalState::Open);
  EXPECT_EQ(finding.note.target, note.target);
  // Closing does not look at the archive: it succeeds here with a byte still missing, so it is for
  // the caller to know that the append is whole.
  closeArchiveJournal(site(), note);
  EXPECT_FALSE(fs::exists(journal()));
  // The draft is moved over the journal, not copied, and so leaves nothing behind.
  EXPECT_FALSE(fs::exists(inst.dat() / "alakopa.jnt"));
  EXPECT_EQ(inspectArchiveJournal(site()).state, JournalState::None);
}

}  // namespace
}  // namespace kestul
