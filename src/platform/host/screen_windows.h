// The two screen backends of a Windows host, open to the tests; programs use makeScreen().
//
// Console: texts shown in Unicode (WriteConsoleW), so the Greek messages need no code page; colour
// index 9 as the console attribute 9 (bright blue: console attributes number colours as the VGA does);
// palette entry 0 as the entry of the console's colour table that its background uses and, in Windows
// Terminal (which ignores the colour table; it says so by WT_SESSION), also as the xterm background
// sequence (OSC 11). No other console gets the sequence: one that cannot be told to take it may show it
// as text (Wine's console on a terminal drops its closing BEL). Both are given back by restore() and
// by a console Ctrl-C, Ctrl-Break or close before the program dies.
//
// Plain transcript: each printed line in UTF-8 followed by "\n" (the stream in binary mode, so no CR
// is added); nothing at all for the mode, the colour, the cursor or the palette.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/dos/screen.h"

namespace dos {

enum class WindowsScreenKind { Plain, Console };

// DOS_SCREEN "plain" chooses the transcript; "console" or "ansi" the console when standard output is
// one; unset or anything else, a console gets the console screen and anything else the transcript.
WindowsScreenKind chooseWindowsScreenKind(const char* dosScreenValue, bool outputIsConsole);

// Whether the terminal that shows the console takes the background sequence: Windows Terminal, which
// sets WT_SESSION in the environment of what it runs.
bool terminalTakesBackgroundSequence(std::string (*environment)(const char* name));


}  // namespace dos
