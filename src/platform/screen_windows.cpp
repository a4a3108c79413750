// The screen on a Windows host: the console, or a plain transcript on standard output.
#include "platform/screen_windows.h"

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/codepage737.h"
#include "platform/windows_host.h"

namespace dos {

namespace {

void put(std::FILE* out, std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); }

// A 6-bit DAC component on the 8-bit scale of the console's colour table, rounded.
BYTE to8Bits(uint8_t component) { return static_cast<BYTE>((component * 255u + 31u) / 63u); }

// The console's colour table as the program found it, for the Ctrl-C handler, which runs on a thread
// of its own.
struct SavedColours {
  HANDLE console = nullptr;
  COLORREF table[16] = {};
  volatile LONG changed = 0;
};
SavedColours savedColours;

// SetConsoleScreenBufferInfoEx takes the window's right and bottom edges as exclusive, though
// GetConsoleScreenBufferInfoEx gives them inclusive: without this the window shrinks at every call.
void setBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFOEX info) {
  info.srWindow.Right += 1;
  info.srWindow.Bottom += 1;
  ::SetConsoleScreenBufferInfoEx(console, &info);
}

void giveColourTableBack() {
  if (::InterlockedExchange(&savedColours.changed, 0) == 0) return;
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (!::GetConsoleScreenBufferInfoEx(savedColours.console, &info)) return;
  for (int i = 0; i < 16; ++i) info.ColorTable[i] = savedColours.table[i];
  setBufferInfo(savedColours.console, info);
}

BOOL WINAPI giveColoursBackOnBreak(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) giveColourTableBack();
  return FALSE;  // the default handler ends the program
}

class ConsoleScreen final : public Screen {
 public:
  explicit ConsoleScreen(HANDLE console) : console_(console) {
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
    std::wstring text = wideFromUtf8(cp737ToUtf8(cp737Text)) + L"\r\n";
    DWORD written = 0;
    ::WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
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
    if (savedColours.console == console_) {
      giveColourTableBack();
      ::SetConsoleCtrlHandler(giveColoursBackOnBreak, FALSE);
      savedColours.console = nullptr;
    }
  }

  void flush() override {}

 protected:
  void paletteChanged(int index, Rgb6 colour) override {
    if (index != 0 || !haveInfo_) return;  // only the background is shown
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!::GetConsoleScreenBufferInfoEx(console_, &info)) return;
    if (savedColours.console == nullptr) {
      savedColours.console = console_;
      for (int i = 0; i < 16; ++i) savedColours.table[i] = saved_.ColorTable[i];
      ::SetConsoleCtrlHandler(giveColoursBackOnBreak, TRUE);
    }
    int background = (saved_.wAttributes >> 4) & 15;
    info.ColorTable[background] = RGB(to8Bits(colour.red), to8Bits(colour.green), to8Bits(colour.blue));
    ::InterlockedExchange(&savedColours.changed, 1);
    setBufferInfo(console_, info);
  }

 private:
  HANDLE console_;
  CONSOLE_SCREEN_BUFFER_INFOEX saved_{};
  bool haveInfo_ = false;
  bool foregroundChanged_ = false;
};

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

WindowsScreenKind chooseWindowsScreenKind(const char* dosScreenValue, bool outputIsConsole) {
  std::string_view value = dosScreenValue != nullptr ? dosScreenValue : "";
  if (value == "plain" || !outputIsConsole) return WindowsScreenKind::Plain;
  return WindowsScreenKind::Console;
}


std::unique_ptr<Screen> makeScreen() {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (chooseWindowsScreenKind(std::getenv("DOS_SCREEN"), isConsole(output)) == WindowsScreenKind::Console)
    return std::make_unique<ConsoleScreen>(output);
  return makePlainScreen(stdout);
}


}  // namespace dos
