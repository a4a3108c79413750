/*
 * Both fades hand the shared suite fade the same colour function and differ only in the direction
 * they pass.
 */
#include "import/import_fades.h"

#include "common/background_fade.h"

namespace kestul {

namespace {
// Integer division: level 3 gives (0, 3, 1) and level 1 gives (0, 1, 0).
dos::Rgb6 importColour(int level) {
  return {0, static_cast<uint8_t>(level), static_cast<uint8_t>(level / 2)};
}
}  // namespace

void fadeIn(dos::System& system) {
  suite::fade(system.screen, system.clock, suite::FadeDirection::In, importColour);
}

void fadeOut(dos::System& system) {
  suite::fade(system.screen, system.clock, suite::FadeDirection::Out, importColour);
}

}  // namespace kestul
