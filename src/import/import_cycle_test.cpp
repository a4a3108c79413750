#include "import/import_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/services/installation_lock.h"
#include "support/in_process.h"
#include "support/test_support.h"

namespace kestul {
namespace {

using namespace testing_support;

// The whole program in-process on an empty stick: the start-up order, the fades and the hand-over.
TEST(ImportCycle, StartUpFadesAndHandOverOnAnEmptyStick) {
  TempInstallation inst;
  ScopedCurrentFolder inWork(inst.work());

  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  InProcessSystem host(*files);
  const std::string handedTo = host.runToHandOver(runImport);
  const RecordingScreen& screen = host.screen;
  const TickingClock& clock = host.clock;

  EXPECT_EQ(handedTo, inst.installText() + "vardo.exe");
  EXPECT_EQ(clock.pauses, 1);
  EXPECT_EQ(clock.waits, 64);  // one wait per fade step, two fades of 32
  // fadeIn from (0, 1, 0) to (0, 63, 31), fadeOut from (0, 62, 31) to black.
  ASSERT_EQ(screen.paletteWrites.size(), 64u);
  EXPECT_EQ(screen.paletteWrites[0], (dos::Rgb6{0, 1, 0}));
  EXPECT_EQ(screen.paletteWrites[1], (dos::Rgb6{0, 3, 1}));
  EXPECT_EQ(screen.paletteWrites[31], (dos::Rgb6{0, 63, 31}));
  EXPECT_EQ(screen.paletteWrites[32], (dos::Rgb6{0, 62, 31}));
  EXPECT_EQ(screen.paletteWrites[63], (dos::Rgb6{0, 0, 0}));
  // The mode first; the colour set after the fade-in and before the first message; restored before
  // the hand-over.
  ASSERT_FALSE(screen.events.empty());
  EXPECT_EQ(screen.events.front(), "mode");
  auto colour = std::find(screen.events.begin(), screen.events.end(), "colour 9");
  ASSERT_NE(colour, screen.events.end());
  EXPECT_EQ(*(colour + 1), "line  Ελέχω αν υπάρχει βελτιστοποίηση κοπών.");
  EXPECT_EQ(screen.events.back(), "restore");
  EXPECT_EQ(screen.lines, (std::vector<std::string>{" Ελέχω αν υπάρχει βελτιστοποίηση κοπών.", "",
                                                     " Δε βρέθηκε βελτιστοποίηση κοπών.", "",
                                                     " Ξεκινάω την εφαρμογή...", ""}));
}

// Deletes the installation's lock file as soon as a file of the stick is deleted, as a clean-up by
// hand or by a script might between two optimizations.
class DeletesTheLockWithTheStickFile final : public ForwardingFileSystem {
 public:
  DeletesTheLockWithTheStickFile(dos::FileSystem& inner, std::string stickFolder, fs::path lockFile)
      : ForwardingFileSystem(inner), stickFolder_(std::move(stickFolder)), lockFile_(std::move(lockFile)) {}
  void remove(std::string_view path) override {
    inner().remove(path);
    if (path.starts_with(stickFolder_) && fs::exists(lockFile_)) fs::remove(lockFile_);
  }

 private:
  std::string stickFolder_;
  fs::path lockFile_;
};

// The lock file gone after the first optimization: the run stops before it takes the next, naming the
// lock file; the next export stays on the stick and nothing of it has been written.
TEST(ImportCycle, ALockFileDeletedBetweenTwoOptimizationsStopsTheRunBeforeTheSecond) {
  TempInstallation inst;
  {
    // Wine keeps the name of a deleted file that is still open, so a second start finds the same
    // lock file and waits for it: there is nothing for the run to notice.
    std::unique_ptr<dos::InstallationLock> probe = dos::tryHostLock((inst.dat() / "probe").string(), "probe");
    fs::remove(inst.dat() / "probe");
    if (fs::exists(inst.dat() / "probe")) GTEST_SKIP() << "this host keeps a deleted file's name while it is open";
  }
  RunResult exports = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_export/sample_export",
                                 {"--seed", "3", "--lines", "20", "--count", "2", "--dir", inst.stick().string()},
                                 inst.root());
  ASSERT_EQ(exports.exitStatus, 0) << exports.err;
  ScopedCurrentFolder inWork(inst.work());
  std::unique_ptr<dos::FileSystem> host = dos::makeHostFileSystem();
  DeletesTheLockWithTheStickFile files(*host, inst.stickText(), inst.dat() / "kleidoma.lck");
  InProcessSystem program(files);
  std::optional<dos::ErrorCode> code;
  std::string path;
  try {
    program.runToHandOver(runImport);
  } catch (const dos::Error& error) {
    code = error.code();
    path = error.path();
  }
  EXPECT_EQ(code, dos::ErrorCode::PathFileAccessError);
  EXPECT_EQ(path, inst.installText() + "_dat\\kleidoma.lck");
  const std::string archive = readFile(inst.dat() / "alakopa.dat");
  EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), 20 * 33) << "the first optimization only";
  EXPECT_EQ(std::distance(fs::directory_iterator(inst.stick()), fs::directory_iterator()), 1);
  EXPECT_EQ(program.screen.lines.back(), "") ;
  EXPECT_EQ(program.screen.lines[program.screen.lines.size() - 2], " Ξεκινάω από την αρχή...");
}

}  // namespace
}  // namespace kestul
