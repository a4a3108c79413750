// Fading the background (palette entry 0) in or out, as both programs do at start and end.
//
// A fade has 32 steps, for i = 1, 3, ..., 63: the level is i going in and 63 - i going out. Each
// step writes entry index 0 to port 0x3C8 and red, green, blue to port 0x3C9, then waits as long as
// the time of day is not past the time read plus 0.01 s: until the next clock tick, so a fade lasts
// about 1.8 s. Each program has its own colours for a level.
#pragma once

#include "platform/dos/clock.h"
#include "platform/dos/screen.h"

namespace suite {

enum class FadeDirection { In, Out };

using FadeColour = dos::Rgb6 (*)(int level);

void fade(dos::Screen& screen, dos::Clock& clock, FadeDirection direction, FadeColour colour);

}  // namespace suite
