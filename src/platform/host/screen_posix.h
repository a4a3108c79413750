// The two screen backends of a POSIX host, open to the tests; programs use makeScreen().
//
// Terminal ("ansi"): texts in UTF-8, lines ended with CR LF, colour index 9 as bright blue (every
// VGA index to its ANSI colour), palette entry 0 as the terminal's background colour (OSC 11, or on
// the Linux console its own palette sequence), given back by restore(). After the first change a
// SIGINT, SIGTERM, SIGHUP or SIGQUIT gives everything back too before the program dies of it, and a
// stop (SIGTSTP, Ctrl-Z) gives it back before the program stops and sets the scrolling region, the
// colour and the background up again when it continues.
//
// Plain transcript: each printed line in UTF-8 followed by "\n"; nothing at all for the mode, the
// colour, the cursor or the palette.
//
// Both write through the given stdio stream, buffered: the stream is flushed by flush(), restore()
// and (terminal only) after each background change, so a fade is seen as it happens.
#pragma once

#include <cstdio>
#include <memory>

#include "platform/dos/screen.h"

namespace dos {

enum class ScreenKind { Plain, Ansi };

// DOS_SCREEN "plain" or "ansi" chooses; unset or anything else, a terminal gets ansi.
ScreenKind chooseScreenKind(const char* dosScreenValue, bool outputIsTerminal);

// The background sequences a terminal understands: OSC 11 / 111, or the Linux console's
// "ESC ] P" / "ESC ] R" (TERM=linux), which prints the OSC sequences as text.
enum class TerminalKind { Xterm, LinuxConsole };

TerminalKind terminalKindFor(const char* termValue);

// `out` must outlive the screen.
std::unique_ptr<Screen> makeAnsiScreen(std::FILE* out, TerminalKind terminal);

}  // namespace dos
