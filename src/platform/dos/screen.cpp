/*
 * Turns writes to the VGA palette ports into colours: 3C8h selects an entry, then three writes to
 * 3C9h give its red, green and blue.
 */
#include "platform/dos/screen.h"

namespace dos {

void Screen::outPort(uint16_t port, uint8_t value) {
  if (port == 0x3C8) {
    dacIndex_ = value;
    dacComponent_ = 0;
  } else if (port == 0x3C9) {
    pending_[dacComponent_++] = value & 0x3F;
    if (dacComponent_ == 3) {
      Rgb6 colour{pending_[0], pending_[1], pending_[2]};
      int index = dacIndex_ & 0xFF;
      // Entries 16 to 255 are dropped but still advance the index.
      if (index < 16) {
        palette_[index] = colour;
        paletteChanged(index, colour);
      }
      dacComponent_ = 0;
      dacIndex_ = (dacIndex_ + 1) & 0xFF;  // the DAC moves on to the next entry
    }
  }
}

void Screen::resetPalette() {
  for (Rgb6& entry : palette_) entry = Rgb6{};
  dacIndex_ = 0;
  dacComponent_ = 0;
}

}  // namespace dos
