// The two screen backends of a Windows host, open to the tests; programs use makeScreen().
//
// Console: texts shown in Unicode (WriteConsoleW), so the Greek messages need no code page; colour
// index 9 as the console attribute 9 (bright blue: console attributes number colours as the VGA does);
// palette entry 0 as the entry of the console's colour table that its background uses and, where
// the console takes virtual-terminal sequences (Windows 10 and later, Windows Terminal), also as the
// xterm background sequence (OSC 11), since Windows Terminal ignores the colour table; both are
// given back by restore() and by a console Ctrl-C, Ctrl-Break or close before the program dies.
//
// Plain transcript: each printed line in UTF-8 followed by "\n" (the stream in binary mode, so no CR
// is added); nothing at all for the mode, the colour, the cursor or the palette.
#pragma once

#include <cstdio>
#include <memory>

#include "platform/dos/screen.h"

namespace dos {

enum class WindowsScreenKind { Plain, Console };

// DOS_SCREEN "plain" chooses the transcript; "console" or "ansi" the console when standard output is
// one; unset or anything else, a console gets the console screen and anything else the transcript.
WindowsScreenKind chooseWindowsScreenKind(const char* dosScreenValue, bool outputIsConsole);


}  // namespace dos
