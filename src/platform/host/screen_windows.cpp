// The screen on a Windows host: the console, or a plain transcript on standard output.
#include "platform/host/screen_windows.h"

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos/codepage737.h"
#include "platform/dos/terminal_colours.h"
#include "platform/host/windows/windows_host.h"

namespace dos {

namespace {

void put(std::FILE* out, std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); }

// The console's background as the program found it, for the Ctrl-C handler, which runs on a thread
// of its own: the colour table, and the console's mode when the terminal's own background sequence
// was sent as well.
struct SavedBackground {
  HANDLE console = nullptr;
  COLORREF table[16] = {};
  DWORD mode = 0;
  volatile LONG changed = 0;
  volatile LONG sequenceSent = 0;
};
SavedBackground savedBackground;

void writeConsole(HANDLE console, std::string_view utf8Text) {
  std::wstring text = wideFromUtf8(utf8Text);
  DWORD written = 0;
  ::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// SetConsoleScreenBufferInfoEx takes the window's right and bottom edges as exclusive, though
// GetConsoleScreenBufferInfoEx gives them inclusive: without this the window shrinks at every call.
void setBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFOEX info) {
  info.srWindow.Right += 1;
  info.srWindow.Bottom += 1;
  ::SetConsoleScreenBufferInfoEx(console, &info);
}

void giveBackgroundBack() {
  if (::InterlockedExchange(&savedBackground.changed, 0) == 0) return;
  if (::InterlockedExchange(&savedBackground.sequenceSent, 0) != 0) {
    writeConsole(savedBackground.console, kBackgroundReset);
    ::SetConsoleMode(savedBackground.console, savedBackground.mode);
  }
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (!::GetConsoleScreenBufferInfoEx(savedBackground.console, &info)) return;
  for (int i = 0; i < 16; ++i) info.ColorTable[i] = savedBackground.table[i];
  setBufferInfo(savedBackground.console, info);
}

BOOL WINAPI giveBackgroundBackOnBreak(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) giveBackgroundBack();
  return FALSE;  // the default handler ends the program
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

class ConsoleScreen final : public Screen {
 public:
  ConsoleScreen(HANDLE console, bool sendsBackgroundSequence)
      : console_(console), sendsBackgroundSequence_(sendsBackgroundSequence) {
    saved_.cbSize = sizeof saved_;
    haveInfo_ = ::GetConsoleScreenBufferInfoEx(console_, &saved_) != 0;
  }
  ~ConsoleScreen() override { restore(); }

  void setGraphicsMode() override {
    resetPalette();
    if (!haveInfo_) return;
    // As "cls": the whole buffer blank in the console's own colours, the cursor home.
    DWORD cells = static_cast<DWORD>(saved_.dwSize.X) * static_cast<DWORD>(saved_.dwSize.Y);
    DWORD written = 0;
    ::FillConsoleOutputCharacterW(console_, L' ', cells, COORD{0, 0}, &written);
    ::FillConsoleOutputAttribute(console_, saved_.wAttributes, cells, COORD{0, 0}, &written);
    ::SetConsoleCursorPosition(console_, COORD{0, 0});
  }

  void setForeground(int colourIndex) override {
    if (!haveInfo_) return;
    ::SetConsoleTextAttribute(console_, static_cast<WORD>((saved_.wAttributes & ~0x0F) | (colourIndex & 15)));
    foregroundChanged_ = true;
  }

  void printLine(std::string_view cp737Text) override {
    writeConsole(console_, cp737ToUtf8(cp737Text) + "\r\n");
  }

  void locate(int row, int column) override {
    CONSOLE_SCREEN_BUFFER_INFO now;
    if (!::GetConsoleScreenBufferInfo(console_, &now)) return;
    int y = now.srWindow.Top + row - 1;
    int x = column - 1;
    if (y >= now.dwSize.Y) y = now.dwSize.Y - 1;
    if (x >= now.dwSize.X) x = now.dwSize.X - 1;
    ::SetConsoleCursorPosition(console_, COORD{static_cast<SHORT>(x < 0 ? 0 : x), static_cast<SHORT>(y < 0 ? 0 : y)});
  }

  void restore() override {
    if (foregroundChanged_) ::SetConsoleTextAttribute(console_, saved_.wAttributes);
    foregroundChanged_ = false;
    if (savedBackground.console == console_) {
      giveBackgroundBack();
      ::SetConsoleCtrlHandler(giveBackgroundBackOnBreak, FALSE);
      savedBackground.console = nullptr;
    }
  }

  void flush() override {}

 protected:
  void paletteChanged(int index, Rgb6 colour) override {
    if (index != 0 || !haveInfo_) return;  // only the background is shown
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!::GetConsoleScreenBufferInfoEx(console_, &info)) return;
    if (savedBackground.console == nullptr) {
      savedBackground.console = console_;
      for (int i = 0; i < 16; ++i) savedBackground.table[i] = saved_.ColorTable[i];
      ::SetConsoleCtrlHandler(giveBackgroundBackOnBreak, TRUE);
    }
    // The colour table is what the classic console shows; a terminal that draws the console itself
    // (Windows Terminal) ignores it and takes the background from the xterm sequence, which a
    // console in virtual-terminal mode accepts. The sequence goes only where the terminal is known to
    // take it: a console that only passes it on (Wine's, on a terminal of its own) may mangle it into
    // text on the screen.
    int background = (saved_.wAttributes >> 4) & 15;
    info.ColorTable[background] = RGB(to8Bits(colour.red), to8Bits(colour.green), to8Bits(colour.blue));
    ::InterlockedExchange(&savedBackground.changed, 1);
    setBufferInfo(console_, info);
    if (sendsBackgroundSequence_ && takesSequences()) writeConsole(console_, backgroundSequence(colour));
  }

 private:
  // Turns the console's virtual-terminal processing on, once until the background is given back,
  // which sets the console's mode back too; false where the console has none (before Windows 10).
  bool takesSequences() {
    if (savedBackground.sequenceSent != 0) return true;
    DWORD mode = 0;
    if (!::GetConsoleMode(console_, &mode) || !::SetConsoleMode(console_, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
      return false;
    savedBackground.mode = mode;
    ::InterlockedExchange(&savedBackground.sequenceSent, 1);
    return true;
  }

  HANDLE console_;
  bool sendsBackgroundSequence_;
  CONSOLE_SCREEN_BUFFER_INFOEX saved_{};
  bool haveInfo_ = false;
  bool foregroundChanged_ = false;
};

}  // namespace

bool terminalTakesBackgroundSequence(std::string (*environment)(const char* name)) {
  return !environment("WT_SESSION").empty();
}

WindowsScreenKind chooseWindowsScreenKind(const char* dosScreenValue, bool outputIsConsole) {
  std::string_view value = dosScreenValue != nullptr ? dosScreenValue : "";
  if (value == "plain" || !outputIsConsole) return WindowsScreenKind::Plain;
  return WindowsScreenKind::Console;
}


void writeErrorLine(std::string_view utf8Text) {
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  std::fflush(stderr);
  if (isConsole(error)) {
    writeConsole(error, std::string(utf8Text) + "\n");
    return;
  }
  put(stderr, utf8Text);
  put(stderr, "\n");
  std::fflush(stderr);
}

std::unique_ptr<Screen> makeScreen() {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (chooseWindowsScreenKind(std::getenv("DOS_SCREEN"), isConsole(output)) == WindowsScreenKind::Console)
    return std::make_unique<ConsoleScreen>(output, terminalTakesBackgroundSequence(environmentValue));
  return makePlainScreen(stdout);
}


}  // namespace dos
