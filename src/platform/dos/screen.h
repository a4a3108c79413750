// The VGA screen as the programs use it: a text grid of 80 x 30 in the 640 x 480 16-colour mode,
// written line by line and scrolled, one foreground colour, and palette entry 0 (the background) set
// through the DAC ports 0x3C8 (entry index) and 0x3C9 (red, green, blue, 6 bits each).
//
// Texts handed to the screen are code page 737 bytes; a backend converts them for the host.
// Backends: a terminal (colour, background through the terminal's own colour sequences, restored at
// the end) and a plain transcript (the text lines in UTF-8, nothing else). DOS_SCREEN=plain or ansi
// chooses; unset, a terminal gets ansi and anything else plain.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace dos {

struct Rgb6 {
  uint8_t red = 0, green = 0, blue = 0;  // 0 to 63 each
  bool operator==(const Rgb6&) const = default;
};

class Screen {
 public:
  virtual ~Screen() = default;

  // Sets the graphics mode: clears the screen, the palette gets its standard colours (entry 0 black).
  virtual void setGraphicsMode() = 0;
  virtual void setForeground(int colourIndex) = 0;
  // Writes the text at the cursor and moves the cursor to the start of the next line (scrolling at
  // the bottom), as BASIC's PRINT does.
  virtual void printLine(std::string_view cp737Text) = 0;
  // Puts the text cursor at a row and column, both counted from 1.
  virtual void locate(int row, int column) = 0;

  // Writes a byte to a VGA port. Only the DAC ports 0x3C8 and 0x3C9 have an effect: an index written to
  // 0x3C8 selects the palette entry; the next three writes to 0x3C9 set its red, green and blue.
  void outPort(uint16_t port, uint8_t value);

  // The current colour of a palette entry as the DAC holds it.
  Rgb6 paletteEntry(int index) const { return palette_[index & 15]; }

  // Gives back to the host what the screen changed (terminal colours); called before the program
  // ends or starts another in its place.
  virtual void restore() = 0;

  // Makes sure everything written so far is out (before a program that writes itself is started).
  virtual void flush() = 0;

 protected:
  virtual void paletteChanged(int index, Rgb6 colour) = 0;
  void resetPalette();

 private:
  Rgb6 palette_[16] = {};
  int dacIndex_ = 0;
  int dacComponent_ = 0;
  uint8_t pending_[3] = {};
};

// The screen chosen by DOS_SCREEN for standard output.
std::unique_ptr<Screen> makeScreen();

// Writes the line a program ends with on standard error: the UTF-8 text and "\n", flushed. On a
// Windows console it is shown in Unicode, so that a Greek path reads as it is; to a pipe or a file
// the bytes go as they are, on both hosts.
void writeErrorLine(std::string_view utf8Text);

// A screen that writes the plain transcript to standard output, or to `out`: each line in UTF-8
// followed by "\n", nothing for the mode, the colour, the cursor or the palette.
std::unique_ptr<Screen> makePlainScreen();
std::unique_ptr<Screen> makePlainScreen(std::FILE* out);

}  // namespace dos
