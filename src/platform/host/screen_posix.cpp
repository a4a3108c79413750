// The screen on a POSIX host: a terminal or a plain transcript on standard output.
#include "platform/host/screen_posix.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/codepage737.h"
#include "platform/dos/terminal_colours.h"

namespace dos {

namespace {

void put(std::FILE* out, std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); }

// What the signal handlers write to give the terminal back (reset) and, after a stop, to set the
// screen up again (resume). A handler may run at any moment, so each text is kept in a fixed buffer
// and published by its length.
struct SignalText {
  char bytes[96] = {};
  volatile std::sig_atomic_t length = 0;
};

// The signals that end the program and those that stop it, each with the action it had before.
struct TakenSignal {
  int number;
  struct sigaction previous = {};
  bool installed = false;
};

struct SignalReset {
  int fd = -1;
  SignalText reset;
  SignalText resume;
  const void* owner = nullptr;
  TakenSignal signals[5] = {{SIGINT}, {SIGTERM}, {SIGHUP}, {SIGQUIT}, {SIGTSTP}};
};

SignalReset signalReset;

void writeText(const SignalText& text) {
  std::sig_atomic_t length = text.length;
  if (length > 0 && signalReset.fd >= 0) {
    ssize_t written = ::write(signalReset.fd, text.bytes, static_cast<size_t>(length));
    (void)written;  // nothing more can be done for the terminal now
  }
}

TakenSignal* takenSignal(int signalNumber) {
  for (TakenSignal& taken : signalReset.signals)
    if (taken.number == signalNumber) return &taken;
  return nullptr;
}

extern "C" void giveTerminalBack(int signalNumber);

struct sigaction handlerAction() {
  struct sigaction action = {};
  action.sa_handler = giveTerminalBack;
  sigemptyset(&action.sa_mask);
  return action;
}

// A terminating signal: the terminal back, then the previous action (normally the program's end).
// A stop (Ctrl-Z): the terminal back, the stop itself, and once continued the screen as it was.
extern "C" void giveTerminalBack(int signalNumber) {
  int savedErrno = errno;
  writeText(signalReset.reset);
  TakenSignal* taken = takenSignal(signalNumber);
  // The handler's own signal stays blocked until it is unblocked or the handler returns; then the
  // previous action takes it.
  if (taken != nullptr) ::sigaction(signalNumber, &taken->previous, nullptr);
  if (signalNumber != SIGTSTP) {
    ::raise(signalNumber);
    errno = savedErrno;
    return;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the program stops here until SIGCONT
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
  struct sigaction action = handlerAction();
  ::sigaction(SIGTSTP, &action, nullptr);
  writeText(signalReset.resume);
  errno = savedErrno;
}

// Takes a signal over unless it was ignored (started in the background with the signal ignored,
// or a shell without job control).
bool takeOver(TakenSignal& taken) {
  if (::sigaction(taken.number, nullptr, &taken.previous) != 0) return false;
  if (taken.previous.sa_handler == SIG_IGN) return false;
  struct sigaction action = handlerAction();
  return ::sigaction(taken.number, &action, nullptr) == 0;
}

void installSignalReset(const void* owner, int fd) {
  if (signalReset.owner != nullptr) return;  // the first terminal screen keeps the signals
  signalReset.owner = owner;
  signalReset.fd = fd;
  signalReset.reset.length = 0;
  signalReset.resume.length = 0;
  for (TakenSignal& taken : signalReset.signals) taken.installed = takeOver(taken);
}

void publish(SignalText& text, const std::string& bytes) {
  text.length = 0;
  size_t length = std::min(bytes.size(), sizeof text.bytes);
  std::memcpy(text.bytes, bytes.data(), length);
  text.length = static_cast<std::sig_atomic_t>(length);
}

void publishSignalTexts(const void* owner, const std::string& reset, const std::string& resume) {
  if (signalReset.owner != owner) return;
  publish(signalReset.reset, reset);
  publish(signalReset.resume, resume);
}

void removeSignalReset(const void* owner) {
  if (signalReset.owner != owner) return;
  signalReset.reset.length = 0;
  signalReset.resume.length = 0;
  for (TakenSignal& taken : signalReset.signals) {
    if (taken.installed) ::sigaction(taken.number, &taken.previous, nullptr);
    taken.installed = false;
  }
  signalReset.owner = nullptr;
}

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
    regionSet_ = true;
    changedTerminal();
    put(out_, "\x1b[2J" + regionText() + "\x1b[H");
    std::fflush(out_);  // the cleared screen shows during the start-up pause
  }

  void setForeground(int colourIndex) override {
    int index = colourIndex & 15;
    int code = (index < 8 ? 30 : 90) + kAnsiOfVga[index & 7];
    foreground_ = "\x1b[" + std::to_string(code) + "m";
    foregroundChanged_ = true;
    changedTerminal();
    put(out_, foreground_);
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
    if (terminal_ == TerminalKind::LinuxConsole) {
      char sequence[16];
      std::snprintf(sequence, sizeof sequence, "\x1b]P0%02x%02x%02x", to8Bits(colour.red), to8Bits(colour.green),
                    to8Bits(colour.blue));
      background_ = sequence;
    } else {
      background_ = backgroundSequence(colour);
    }
    // Published before it is written, so that a signal never finds a change it would not undo.
    backgroundChanged_ = true;
    changedTerminal();
    put(out_, background_);
    std::fflush(out_);
  }

 private:
  // From the first change on, a fatal signal gives the terminal back what was changed, and a stop
  // gives it back until the program continues.
  void changedTerminal() {
    installSignalReset(this, ::fileno(out_));
    publishSignalTexts(this, resetText(), resumeText());
  }

  std::string regionText() const { return "\x1b[1;" + std::to_string(rows_) + "r"; }

  // What sets the terminal up again as this screen had it, the cursor staying where it is.
  std::string resumeText() const {
    std::string text;
    if (regionSet_) text += "\x1b" "7" + regionText() + "\x1b" "8";
    if (foregroundChanged_) text += foreground_;
    if (backgroundChanged_) text += background_;
    return text;
  }

  // What gives the terminal back what this screen changed.
  std::string resetText() const {
    std::string text;
    // Setting the region moves the cursor home: save and restore it around the reset.
    if (regionSet_) text += "\x1b" "7\x1b[r\x1b" "8";
    if (foregroundChanged_) text += "\x1b[0m";
    if (backgroundChanged_) text += terminal_ == TerminalKind::LinuxConsole ? "\x1b]R" : std::string(kBackgroundReset);
    return text;
  }

  std::FILE* out_;
  TerminalKind terminal_;
  bool foregroundChanged_ = false;
  bool backgroundChanged_ = false;
  bool regionSet_ = false;
  int rows_ = kGridRows;
  std::string foreground_;  // the colour and the background sequences last sent
  std::string background_;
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


void writeErrorLine(std::string_view utf8Text) {
  put(stderr, utf8Text);
  put(stderr, "\n");
  std::fflush(stderr);
}

std::unique_ptr<Screen> makeScreen() {
  if (chooseScreenKind(std::getenv("DOS_SCREEN"), ::isatty(STDOUT_FILENO) == 1) == ScreenKind::Ansi)
    return makeAnsiScreen(stdout, terminalKindFor(std::getenv("TERM")));
  return makePlainScreen(stdout);
}


}  // namespace dos
