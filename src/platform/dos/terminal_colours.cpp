/*
 * Turns a DAC colour into the escape sequence that sets a terminal's background.
 */
#include "platform/dos/terminal_colours.h"

#include <cstdio>

namespace dos {

// Adding 31 before dividing rounds to the nearest value: 32 gives 8191 / 63 = 130.
unsigned to8Bits(uint8_t component) { return (component * 255u + 31u) / 63u; }

std::string backgroundSequence(Rgb6 colour) {
  char sequence[32];
  std::snprintf(sequence, sizeof sequence, "\x1b]11;rgb:%02x/%02x/%02x\x07", to8Bits(colour.red), to8Bits(colour.green),
                to8Bits(colour.blue));
  return sequence;
}

}  // namespace dos
