/*
 * Blocks its caller while stepping palette entry 0 through the given colours.
 */
#include "common/background_fade.h"

namespace suite {

void fade(dos::Screen& screen, dos::Clock& clock, FadeDirection direction, FadeColour colour) {
  constexpr uint16_t kDacIndex = 0x3C8;
  constexpr uint16_t kDacData = 0x3C9;
  for (int i = 1; i <= 63; i += 2) {
    // In ends at 63, Out at 0.
    int level = direction == FadeDirection::In ? i : 63 - i;
    dos::Rgb6 rgb = colour(level);
    // After three data writes the DAC moves to the next entry, so each step sets index 0 again.
    screen.outPort(kDacIndex, 0);
    screen.outPort(kDacData, rgb.red);
    screen.outPort(kDacData, rgb.green);
    screen.outPort(kDacData, rgb.blue);
    double t = clock.timeOfDay();
    clock.waitUntilPast(t + 0.01);
  }
}

}  // namespace suite
