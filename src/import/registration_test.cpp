#include "import/registration.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/cut_record.h"
#include "platform/dos/error.h"
#include "support/fakes.h"
#include "support/installation_folders.h"
#include "support/errors.h"
#include "support/test_support.h"

namespace kestul {
namespace {

using namespace testing_support;

// A key of five texts: fields 1, 2, 3, 26 and 11.
struct Key {
  std::string f1, f2, f3, f26, f11;
};

std::string cutRecords(const std::vector<Key>& keys, bool oneFieldPerLine = false) {
  std::string bytes;
  for (size_t n = 0; n < keys.size(); ++n) {
    std::vector<std::string> fields(33);
    for (int i = 0; i < 33; ++i) fields[static_cast<size_t>(i)] = "v" + std::to_string(n) + "." + std::to_string(i + 1);
    fields[0] = keys[n].f1;
    fields[1] = keys[n].f2;
    fields[2] = keys[n].f3;
    fields[25] = keys[n].f26;
    fields[10] = keys[n].f11;
    if (oneFieldPerLine) {
      for (const std::string& f : fields) bytes += record({f});
    } else {
      size_t at = 0;
      for (int width : suite::kCutRecordLineWidths) {
        bytes += record(std::vector<std::string>(fields.begin() + static_cast<long>(at),
                                                 fields.begin() + static_cast<long>(at) + width));
        at += static_cast<size_t>(width);
      }
    }
  }
  return bytes;
}

class RegistrationTest : public ::testing::Test {
 protected:
  RegistrationTest() : system{*files, screen, clock, shell, processes}, context{system, {*files, foldersOf(inst)}} {}
  void cuts(const std::vector<Key>& keys) { writeFile(inst.tmp() / "simia05.tmp", cutRecords(keys)); }
  void archive(const std::string& bytes) { writeFile(inst.dat() / "alakopa.dat", bytes); }

  TempInstallation inst;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  RecordingScreen screen;
  TickingClock clock;
  RecordingShell shell;
  RecordingProcesses processes;
  dos::System system;
  Context context;
};

const Key K1{"JOB", "REF", "   123", "POS 1", "P100"};
const Key K2{"JOB", "REF", "   123", "POS 2", "P100"};

TEST_F(RegistrationTest, KeyListMergesOnlyConsecutiveRuns) {
  cuts({K1, K1, K2, K1});
  archive("");
  writeFile(inst.tmp() / "simia06.tmp", std::string(100000, 'x'));  // the coded records: the list is written over them
  EXPECT_FALSE(checkAlreadyRegistered(context));
  EXPECT_EQ(readFile(inst.tmp() / "simia06.tmp"),
            record({K1.f1, K1.f2, K1.f3, K1.f26, K1.f11}) + record({K2.f1, K2.f2, K2.f3, K2.f26, K2.f11}) +
                record({K1.f1, K1.f2, K1.f3, K1.f26, K1.f11}));
}

TEST_F(RegistrationTest, DuplicateCheckTable) {
  Key lower = K1;
  lower.f11 = "p100";
  Key blank = K1;
  blank.f3 = "  123";
  struct Case {
    const char* name;
    std::vector<Key> optimization;
    std::vector<Key> archived;
    bool registered;
  } cases[] = {
      {"same key", {K1}, {K2, K1}, true},
      {"one key of several", {K2, K1}, {K1}, true},
      {"letter case differs", {K1}, {lower}, false},
      {"a blank differs", {K1}, {blank}, false},
      {"nothing in common", {K2}, {K1, K1}, false},
  };
  for (const Case& c : cases) {
    cuts(c.optimization);
    archive(cutRecords(c.archived, true));
    EXPECT_EQ(checkAlreadyRegistered(context), c.registered) << c.name;
  }
}

TEST_F(RegistrationTest, NoArchiveYetIsNotRegistered) {
  cuts({K1});
  EXPECT_FALSE(checkAlreadyRegistered(context));
}

// An archive whose data end inside a record is refused whatever the keys, also when one is found
// before the broken end: no duplicate check or append can go on from it (the run refuses it at its
// start already; this is an archive damaged since).
TEST_F(RegistrationTest, DamagedArchiveIsRefusedWhateverTheKeys) {
  const std::string whole = cutRecords({K1}, true);
  archive(whole + record({"stray"}));
  for (const std::vector<Key>& keys : {std::vector<Key>{K1}, std::vector<Key>{K1, K2}}) {
    cuts(keys);
    const auto error = errorOf([&] { checkAlreadyRegistered(context); });
    ASSERT_EQ(error, dos::ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(error->path(), context.folders().datDir + "alakopa.dat");
    EXPECT_NE(error->detail().find("inside record 2, which begins at byte offset " + std::to_string(whole.size())),
              std::string::npos)
        << error->detail();
  }
}

TEST_F(RegistrationTest, EmptyCutFileWithAnArchiveIsInputPastEnd) {
  cuts({});
  archive("");
  EXPECT_THROW(checkAlreadyRegistered(context), dos::Error);
}

TEST_F(RegistrationTest, AppendWritesEveryFieldOnALineOfItsOwn) {
  cuts({K1});
  writeFile(inst.tmp() / "simia07.tmp", record({"1", "2", "3", "4", "5", "6", "7"}) + record({"a,b", "", " c ", "d", "e", "f", "g"}));
  registerOptimization(context);
  std::string expected;
  for (const char* f : {"1", "2", "3", "4", "5", "6", "7", "a,b", "", " c ", "d", "e", "f", "g"}) expected += record({f});
  EXPECT_EQ(readFile(inst.dat() / "alakopa.dat"), expected);
  EXPECT_EQ(shell.lines, std::vector<std::string>{context.folders().installDir + "plimso.exe"});
  EXPECT_EQ(screen.lines, (std::vector<std::string>{" Ελέχω αν η βελτιστοποίηση αυτή έχει ξανακαταχωρηθεί.", "",
                                                     " Ταιριάζω τις κοπές ίσιο με ίσιο", "",
                                                     " Προσθέτω το νέο αρχείο κοπών στο ήδη υπάρχων", ""}));
  // After the matching program: a fade-in to (0, 63, 31), then the cursor to row 28.
  ASSERT_EQ(screen.paletteWrites.size(), 32u);
  EXPECT_EQ(screen.paletteWrites.front(), (dos::Rgb6{0, 1, 0}));
  EXPECT_EQ(screen.paletteWrites.back(), (dos::Rgb6{0, 63, 31}));
  EXPECT_NE(std::find(screen.events.begin(), screen.events.end(), "locate 28,1"), screen.events.end());
}

// The cursor goes to row 28 only after a program that wrote on this screen: one that did not start left
// this program's own complaint there, and one run in the DOS emulator showed in the emulator's window.
// One that did not start is appended all the same, unmatched, with its complaint.
TEST_F(RegistrationTest, RowTwentyEightOnlyAfterAProgramThatWroteOnThisScreen) {
  using Program = dos::CommandOutcome::Program;
  const struct {
    Program program;
    bool locate;
    Registration registration;
  } cases[] = {
      {Program::Ran, true, Registration::Appended},
      {Program::None, true, Registration::Appended},
      {Program::RanInEmulator, false, Registration::Appended},
      {Program::NotStarted, false, Registration::AppendedUnmatched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.program));
    fs::remove(inst.dat() / "alakopa.dat");
    cuts({K1});
    writeFile(inst.tmp() / "simia07.tmp", record({"1", "2", "3", "4", "5", "6", "7"}));
    screen.events.clear();
    shell.outcome = {c.program, c.program == Program::NotStarted ? "Bad command or file name" : ""};
    std::string complaint;
    EXPECT_EQ(registerOptimization(context, &complaint), c.registration);
    EXPECT_EQ(std::find(screen.events.begin(), screen.events.end(), "locate 28,1") != screen.events.end(), c.locate);
    EXPECT_EQ(complaint, c.program == Program::NotStarted ? "Bad command or file name" : "");
    EXPECT_FALSE(readFile(inst.dat() / "alakopa.dat").empty()) << "appended in every case";
  }
}

// The lines are the same whether the text is held between the noting and the writing (an optimization
// of a usual size) or read again (one of more than 2 MiB of text), and so is where they begin.
TEST_F(RegistrationTest, AnAppendOfAnySizeWritesTheSameLines) {
  const std::string before = cutRecords({K2}, true);
  // 2 records: one piece; 300: a text held whole and written in several pieces; 5000: too long to be held.
  for (size_t count : {size_t{2}, size_t{300}, size_t{5000}}) {
    SCOPED_TRACE(count);
    archive(before + "\x1A");
    cuts({K1});
    std::string records;
    std::string expected = before;
    for (size_t n = 0; n < count; ++n) {
      std::vector<std::string> fields;
      for (int i = 1; i <= 33; ++i) fields.push_back("record " + std::to_string(n) + ", field " + std::to_string(i));
      records += record(fields);
      for (const std::string& field : fields) expected += record({field});
    }
    writeFile(inst.tmp() / "simia07.tmp", records);
    EXPECT_EQ(registerOptimization(context), Registration::Appended);
    EXPECT_EQ(readFile(inst.dat() / "alakopa.dat"), expected);
    EXPECT_FALSE(fs::exists(inst.dat() / "alakopa.jnl"));
  }
}

TEST_F(RegistrationTest, DuplicateIsReportedAndNothingIsAppended) {
  cuts({K1});
  std::string before = cutRecords({K1}, true);
  archive(before);
  writeFile(inst.tmp() / "simia07.tmp", cutRecords({K1}));
  registerOptimization(context);
  EXPECT_EQ(readFile(inst.dat() / "alakopa.dat"), before);
  EXPECT_TRUE(shell.lines.empty());
  EXPECT_EQ(screen.lines, (std::vector<std::string>{" Ελέχω αν η βελτιστοποίηση αυτή έχει ξανακαταχωρηθεί.", "",
                                                     " Μέρος της βετιστοποίησης αυτής έχει καταχωρηθεί ήδη.", "",
                                                     " Η διαδικασία καταχώρησης σταματάει εδώ.", ""}));
}

TEST_F(RegistrationTest, FullDiskDuringTheAppendLeavesTheArchiveAsItWas) {
  std::string before = cutRecords({K2}, true);
  archive(before + "\x1A");
  cuts({K1});
  // Many records, so that the writer has to write out several times before the disk fills.
  std::string many;
  for (int i = 0; i < 3000; ++i) many += cutRecords({K1});
  writeFile(inst.tmp() / "simia07.tmp", many);
  DiskFullFileSystem full(*files, "alakopa.dat", 100000);
  Context failing{system, {full, foldersOf(inst)}};
  const auto error = errorOf([&] { registerOptimization(failing); });
  ASSERT_EQ(error, dos::ErrorCode::DiskFull);
  EXPECT_EQ(error->path(), context.folders().datDir + "alakopa.dat");
  // Cut back to the length before the append (the end mark, which nothing reads, was overwritten).
  EXPECT_EQ(readFile(inst.dat() / "alakopa.dat"), before);
}

// The append begins where the duplicate check's pass saw the data end, unless the archive has changed
// since (plimso.exe runs in between): then it is measured again, and a stray end mark is refused
// either way.
TEST_F(RegistrationTest, TheAppendMeasuresAnArchiveThatChangedAfterTheCheck) {
  const std::string old = cutRecords({K2}, true);
  const std::string added = record({"by plimso"});
  const std::string stray = "\x1A" + std::string(200, ' ');
  const std::string records = record({"1", "2"});
  struct Case {
    const char* name;
    std::optional<std::string> before;  // the archive at the check; none for no archive
    std::string byMatching;             // what plimso.exe leaves: the whole archive
    std::optional<std::string> after;   // the archive after the append; none when refused
  } cases[] = {
      {"unchanged", old, old, old + record({"1"}) + record({"2"})},
      {"made by the matching program", std::nullopt, added, added + record({"1"}) + record({"2"})},
      {"grown by the matching program", old, old + added, old + added + record({"1"}) + record({"2"})},
      {"a stray mark at the check", old + stray, old + stray, std::nullopt},
      {"a stray mark made by the matching program", std::nullopt, added + stray, std::nullopt},
      {"a stray mark added by the matching program", old, old + stray, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(inst.dat() / "alakopa.dat");
    if (c.before) archive(*c.before);
    cuts({K1});
    writeFile(inst.tmp() / "simia07.tmp", records);
    shell.onRun = [&] { archive(c.byMatching); };
    std::optional<dos::ErrorCode> refused;
    std::string message;
    try {
      registerOptimization(context);
    } catch (const dos::Error& e) {
      refused = e.code();
      message = e.what();
    }
    if (c.after) {
      EXPECT_EQ(refused, std::nullopt) << message;
      EXPECT_EQ(readFile(inst.dat() / "alakopa.dat"), *c.after);
    } else {
      EXPECT_EQ(refused, dos::ErrorCode::InputPastEndOfFile);
      EXPECT_NE(message.find("an end-of-file mark (1Ah) at byte offset " + std::to_string(c.byMatching.size() - 201)),
                std::string::npos) << message;
      EXPECT_EQ(readFile(inst.dat() / "alakopa.dat"), c.byMatching);
    }
    EXPECT_FALSE(fs::exists(inst.dat() / "alakopa.jnl"));
  }
}

}  // namespace
}  // namespace kestul
