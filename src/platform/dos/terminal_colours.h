// The background colour as terminals take it, shared by the screens of both hosts: palette entry 0
// (6 bits a component, as the VGA DAC holds it) on the 8-bit scale, and the xterm sequences that set
// and reset a terminal's background (OSC 11 and OSC 111), which Windows Terminal takes as well.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/screen.h"

namespace dos {

// A 6-bit DAC component on the 8-bit scale, rounded: v × 255 / 63.
unsigned to8Bits(uint8_t component);

// "ESC ] 11 ; rgb:RR/GG/BB BEL"
std::string backgroundSequence(Rgb6 colour);

// "ESC ] 111 BEL": the terminal's own background again.
inline constexpr std::string_view kBackgroundReset = "\x1b]111\x07";

}  // namespace dos
