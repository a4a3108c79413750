// The screen on a POSIX host: a terminal or a plain transcript on standard output.
#include "platform/screen_posix.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage737.h"

namespace dos {

namespace {

void put(std::FILE* out, std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); }

// What a signal handler writes to give the terminal its colours back. The handler may run at any
// moment, so the text is kept in a fixed buffer and published by its length.
struct SignalReset {
  int fd = -1;
  char bytes[64] = {};
  volatile std::sig_atomic_t length = 0;
  const void* owner = nullptr;
  struct sigaction previousInt = {};
  struct sigaction previousTerm = {};
  bool installedInt = false;
  bool installedTerm = false;
};

SignalReset signalReset;

extern "C" void giveColoursBackAndDie(int signalNumber) {
  std::sig_atomic_t length = signalReset.length;
  if (length > 0 && signalReset.fd >= 0) {
    ssize_t written = ::write(signalReset.fd, signalReset.bytes, static_cast<size_t>(length));
    (void)written;  // nothing more can be done for the terminal now
  }
  // The handler's own signal stays blocked until it returns; then the previous action takes it.
  ::sigaction(signalNumber, signalNumber == SIGINT ? &signalReset.previousInt : &signalReset.previousTerm, nullptr);
  ::raise(signalNumber);
}

// Takes a signal over unless it was ignored (started in the background with the signal ignored).
bool takeOver(int signalNumber, struct sigaction& previous) {
  if (::sigaction(signalNumber, nullptr, &previous) != 0) return false;
  if (previous.sa_handler == SIG_IGN) return false;
  struct sigaction action = {};
  action.sa_handler = giveColoursBackAndDie;
  sigemptyset(&action.sa_mask);
  return ::sigaction(signalNumber, &action, nullptr) == 0;
}

void installSignalReset(const void* owner, int fd) {
  if (signalReset.owner != nullptr) return;  // the first terminal screen keeps the signals
  signalReset.owner = owner;
  signalReset.fd = fd;
  signalReset.length = 0;
  signalReset.installedInt = takeOver(SIGINT, signalReset.previousInt);
  signalReset.installedTerm = takeOver(SIGTERM, signalReset.previousTerm);
}

void publishSignalReset(const void* owner, const std::string& text) {
  if (signalReset.owner != owner) return;
  signalReset.length = 0;
  size_t length = std::min(text.size(), sizeof signalReset.bytes);
  std::memcpy(signalReset.bytes, text.data(), length);
  signalReset.length = static_cast<std::sig_atomic_t>(length);
}

void removeSignalReset(const void* owner) {
  if (signalReset.owner != owner) return;
  signalReset.length = 0;
  if (signalReset.installedInt) ::sigaction(SIGINT, &signalReset.previousInt, nullptr);
  if (signalReset.installedTerm) ::sigaction(SIGTERM, &signalReset.previousTerm, nullptr);
  signalReset.installedInt = signalReset.installedTerm = false;
  signalReset.owner = nullptr;
}

// A 6-bit DAC component on the 8-bit scale of the terminals, rounded.
unsigned to8Bits(uint8_t component) { return (component * 255u + 31u) / 63u; }

constexpr int kGridRows = 30;

// The rows of the text grid on this terminal: 30, or fewer on a smaller terminal.
int gridRows(std::FILE* out) {
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return std::min<int>(kGridRows, size.ws_row);
  return kGridRows;
}

// VGA colour indices 0 to 7 (black, blue, green, cyan, red, magenta, brown, grey) as ANSI colours.
constexpr int kAnsiOfVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class AnsiScreen final : public Screen {
 public:
  AnsiScreen(std::FILE* out, TerminalKind terminal) : out_(out), terminal_(terminal) {}
  ~AnsiScreen() override { restore(); }

  // The VGA text grid is 30 rows: the terminal's first 30 rows become a scrolling region of that
  // height, so that messages scroll and a cursor placed on row 28 lands where it does on the PC.
  void setGraphicsMode() override {
    resetPalette();
    rows_ = gridRows(out_);
    put(out_, "\x1b[2J\x1b[1;" + std::to_string(rows_) + "r\x1b[H");
    regionSet_ = true;
    changedTerminal();
    std::fflush(out_);  // the cleared screen shows during the start-up pause
  }

  void setForeground(int colourIndex) override {
    int index = colourIndex & 15;
    int code = (index < 8 ? 30 : 90) + kAnsiOfVga[index & 7];
    put(out_, "\x1b[" + std::to_string(code) + "m");
    foregroundChanged_ = true;
    changedTerminal();
  }

  void printLine(std::string_view cp737Text) override {
    put(out_, cp737ToUtf8(cp737Text));
    put(out_, "\r\n");
  }

  void locate(int row, int column) override {
    put(out_, "\x1b[" + std::to_string(std::min(row, rows_)) + ";" + std::to_string(column) + "H");
  }

  void restore() override {
    put(out_, resetText());
    foregroundChanged_ = backgroundChanged_ = regionSet_ = false;
    std::fflush(out_);
    removeSignalReset(this);
  }

  void flush() override { std::fflush(out_); }

 protected:
  void paletteChanged(int index, Rgb6 colour) override {
    if (index != 0) return;  // only the background is shown
    char sequence[40];
    if (terminal_ == TerminalKind::LinuxConsole)
      std::snprintf(sequence, sizeof sequence, "\x1b]P0%02x%02x%02x", to8Bits(colour.red), to8Bits(colour.green),
                    to8Bits(colour.blue));
    else
      std::snprintf(sequence, sizeof sequence, "\x1b]11;rgb:%02x/%02x/%02x\x07", to8Bits(colour.red),
                    to8Bits(colour.green), to8Bits(colour.blue));
    put(out_, sequence);
    std::fflush(out_);
    backgroundChanged_ = true;
    changedTerminal();
  }

 private:
  // From the first change on, a fatal signal gives the terminal back what was changed.
  void changedTerminal() {
    installSignalReset(this, ::fileno(out_));
    publishSignalReset(this, resetText());
  }

  // What gives the terminal back what this screen changed.
  std::string resetText() const {
    std::string text;
    // Setting the region moves the cursor home: save and restore it around the reset.
    if (regionSet_) text += "\x1b" "7\x1b[r\x1b" "8";
    if (foregroundChanged_) text += "\x1b[0m";
    if (backgroundChanged_) text += terminal_ == TerminalKind::LinuxConsole ? "\x1b]R" : "\x1b]111\x07";
    return text;
  }

  std::FILE* out_;
  TerminalKind terminal_;
  bool foregroundChanged_ = false;
  bool backgroundChanged_ = false;
  bool regionSet_ = false;
  int rows_ = kGridRows;
};

}  // namespace

ScreenKind chooseScreenKind(const char* dosScreenValue, bool outputIsTerminal) {
  std::string_view value = dosScreenValue != nullptr ? dosScreenValue : "";
  if (value == "plain") return ScreenKind::Plain;
  if (value == "ansi") return ScreenKind::Ansi;
  return outputIsTerminal ? ScreenKind::Ansi : ScreenKind::Plain;
}

TerminalKind terminalKindFor(const char* termValue) {
  return termValue != nullptr && std::string_view(termValue) == "linux" ? TerminalKind::LinuxConsole
                                                                         : TerminalKind::Xterm;
}

std::unique_ptr<Screen> makeAnsiScreen(std::FILE* out, TerminalKind terminal) {
  return std::make_unique<AnsiScreen>(out, terminal);
}


std::unique_ptr<Screen> makeScreen() {
  if (chooseScreenKind(std::getenv("DOS_SCREEN"), ::isatty(STDOUT_FILENO) == 1) == ScreenKind::Ansi)
    return makeAnsiScreen(stdout, terminalKindFor(std::getenv("TERM")));
  return makePlainScreen(stdout);
}


}  // namespace dos
