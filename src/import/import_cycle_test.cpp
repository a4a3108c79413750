#include "import/import_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>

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

}  // namespace
}  // namespace kestul
