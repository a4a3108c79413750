/*
 * These tests play the part of a program start after a stop: they put an archive, a journal and
 * sometimes a draft into a temporary installation by hand, call recoverArchive and look at what is
 * left on disk. The last test goes the other way and checks what the open and close calls write
 * and remove.
 */
#include "import/archive_journal.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/error.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace kestul {
namespace {

using namespace testing_support;

class ArchiveJournal : public ::testing::Test {
 protected:
  // Built anew at each call from the installation's root text; the journal tests depend on the
  // _dat folder, where archive, journal and draft lie.
  suite::Installation site() {
    const std::string root = inst.installText();
    return {*files, {root, root + "_dat/", root + "_tmp/", root + "_dwg/", root + "_vel/"}};
  }
  fs::path archive() const { return inst.dat() / "alakopa.dat"; }
  fs::path journal() const { return inst.dat() / "alakopa.jnl"; }

  TempInstallation inst;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

TEST_F(ArchiveJournal, AStartAfterAStopUndoesWhatTheJournalSaysIsOpen) {
  // The archive holds 8 bytes. A noted 5 keeps OLD with its CR and LF, while 9 and 99 lie beyond
  // the end and must change nothing.
  struct Case {
    const char* name;
    std::string journal;  // "" for none
    std::string archiveAfter;
    Recovery recovery;
  } cases[] = {
      {"no journal", "", "OLD\r\nNEW", Recovery::NothingToDo},
      {"open: cut back", record({"open", "5"}), "OLD\r\n", Recovery::ArchiveCutBack},
      {"open, nothing appended yet", record({"open", "9"}), "OLD\r\nNEW", Recovery::JournalCleared},
      {"open, never lengthened", record({"open", "99"}), "OLD\r\nNEW", Recovery::JournalCleared},
      {"done: the append stays", record({"done", "0"}), "OLD\r\nNEW", Recovery::JournalCleared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(archive(), "OLD\r\nNEW");
    if (!c.journal.empty()) writeFile(journal(), c.journal);
    // The draft is there in every case, so the first one also shows that it is deleted without a
    // journal and does not alter the reported result.
    writeFile(inst.dat() / "alakopa.jnt", "draft");
    EXPECT_EQ(recoverArchive(site()), c.recovery);
    EXPECT_EQ(readFile(archive()), c.archiveAfter);
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_FALSE(fs::exists(inst.dat() / "alakopa.jnt"));
  }
}

TEST_F(ArchiveJournal, ADamagedJournalStopsTheStartAndLeavesTheArchive) {
  // In turn: a journal with no record, a length with a letter behind its digits, and an unknown
  // state.
  for (const std::string& damaged : {std::string(), record({"open", "12x"}), record({"maybe", "3"})}) {
    writeFile(archive(), "OLD\r\nNEW");
    // Written again each round because a refused journal is not deleted.
    writeFile(journal(), damaged);
    std::optional<dos::ErrorCode> code;
    try {
      recoverArchive(site());
    } catch (const dos::Error& error) {
      code = error.code();
    }
    // An empty optional equals no error code, so a recovery that returns normally fails here as
    // well.
    EXPECT_EQ(code, dos::ErrorCode::InputPastEndOfFile) << damaged;
    EXPECT_EQ(readFile(archive()), "OLD\r\nNEW");
  }
}

TEST_F(ArchiveJournal, OpenedThenClosedLeavesNoJournal) {
  // No archive is created in this test: noting and closing work on the journal files alone.
  openArchiveJournal(site(), 42);
  EXPECT_EQ(readFile(journal()), record({"open", "42"}));
  closeArchiveJournal(site());
  EXPECT_FALSE(fs::exists(journal()));
  // The draft was moved over the journal rather than copied, so none remains.
  EXPECT_FALSE(fs::exists(inst.dat() / "alakopa.jnt"));
}

}  // namespace
}  // namespace kestul
