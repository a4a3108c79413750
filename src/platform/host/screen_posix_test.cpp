#include "platform/host/screen_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/dos/clock.h"
#include <string>

namespace {

using dos::ScreenKind;
using dos::TerminalKind;

// Two messages as the programs store them, in code page 737, and as the transcript must show them.
const std::string kStartingCp737 = " \x8d\x9c\xa1\xa0\xa4\xe1\xe0 \xab\x9e\xa4 \x9c\xad\x98\xa8\xa3\xa6\x9a\xe3...";
const std::string kStartingUtf8 = " Ξεκινάω την εφαρμογή...";
const std::string kCheckingCp737 =
    " \x84\xa2\xe2\xae\xe0 \x98\xa4 \xac\xa7\xe1\xa8\xae\x9c\xa0 "
    "\x99\x9c\xa2\xab\xa0\xa9\xab\xa6\xa7\xa6\xe5\x9e\xa9\x9e \xa1\xa6\xa7\xe9\xa4.";
const std::string kCheckingUtf8 = " Ελέχω αν υπάρχει βελτιστοποίηση κοπών.";

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Sends file descriptor 1 to a temporary file while it lives.
class StdoutCapture {
 public:
  StdoutCapture() : file_(std::tmpfile()) {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() {
    end();
    std::fclose(file_);
  }
  // Everything written to standard output since the capture began.
  std::string text() {
    end();
    return readAll(file_);
  }
  static std::string readAll(std::FILE* file) {
    std::fflush(file);
    std::string bytes;
    char buffer[4096];
    for (off_t at = 0;;) {
      ssize_t got = ::pread(::fileno(file), buffer, sizeof buffer, at);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
      at += got;
    }
    return bytes;
  }

 private:
  void end() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_ = -1;
};

// What the screen does at the start of a run: mode, colour, a fade step, the cursor, two messages.
void showStartAndMessages(dos::Screen& screen) {
  screen.setGraphicsMode();
  screen.setForeground(9);
  screen.outPort(0x3C8, 0);
  for (uint8_t component : {0, 63, 31}) screen.outPort(0x3C9, component);
  screen.locate(28, 1);
  screen.printLine(kCheckingCp737);
  screen.printLine("");
  screen.printLine(kStartingCp737);
  screen.restore();
}

TEST(PlainScreen, TranscriptIsTheLinesInUtf8AndNothingElse) {
  StdoutCapture capture;
  auto screen = dos::makePlainScreen();
  showStartAndMessages(*screen);
  screen->restore();
  EXPECT_EQ(capture.text(), kCheckingUtf8 + "\n\n" + kStartingUtf8 + "\n");
}

TEST(PlainScreen, EveryByteOfTheCodePageIsConverted) {
  StdoutCapture capture;
  auto screen = dos::makePlainScreen();
  screen->printLine("\xea\xeb\xec \xe9 \xb0\xce");
  screen->flush();
  EXPECT_EQ(capture.text(), "ΆΈΉ ώ ░╬\n");
}

TEST(ScreenChoice, DosScreenDecidesElseWhetherOutputIsATerminal) {
  struct Case {
    const char* value;
    bool terminal;
    ScreenKind expected;
  };
  for (const Case& c : {Case{"plain", true, ScreenKind::Plain}, Case{"ansi", false, ScreenKind::Ansi},
                        Case{nullptr, true, ScreenKind::Ansi}, Case{nullptr, false, ScreenKind::Plain},
                        Case{"", true, ScreenKind::Ansi}, Case{"ANSI", false, ScreenKind::Plain},
                        Case{"vga", true, ScreenKind::Ansi}}) {
    EXPECT_EQ(dos::chooseScreenKind(c.value, c.terminal), c.expected)
        << (c.value ? c.value : "(unset)") << " terminal " << c.terminal;
  }
  EXPECT_EQ(dos::terminalKindFor("linux"), TerminalKind::LinuxConsole);
  EXPECT_EQ(dos::terminalKindFor("xterm-256color"), TerminalKind::Xterm);
  EXPECT_EQ(dos::terminalKindFor(nullptr), TerminalKind::Xterm);
}

TEST(ScreenChoice, MakeScreenFollowsDosScreen) {
  ScopedEnv term("TERM", "xterm");
  {
    ScopedEnv choice("DOS_SCREEN", "plain");
    StdoutCapture capture;  // not a terminal: plain either way, so only "ansi" below shows the choice
    auto screen = dos::makeScreen();
    showStartAndMessages(*screen);
    EXPECT_EQ(capture.text(), kCheckingUtf8 + "\n\n" + kStartingUtf8 + "\n");
  }
  {
    ScopedEnv choice("DOS_SCREEN", "ansi");
    StdoutCapture capture;
    auto screen = dos::makeScreen();
    screen->setGraphicsMode();
    screen->printLine(kStartingCp737);
    screen->restore();
    EXPECT_EQ(capture.text(), "\x1b[2J\x1b[1;30r\x1b[H" + kStartingUtf8 + "\r\n\x1b" "7\x1b[r\x1b" "8");
  }
  {
    ScopedEnv choice("DOS_SCREEN", nullptr);
    StdoutCapture capture;
    auto screen = dos::makeScreen();
    screen->setGraphicsMode();
    screen->printLine(kStartingCp737);
    screen->restore();
    EXPECT_EQ(capture.text(), kStartingUtf8 + "\n");
  }
}

class AnsiScreenTest : public ::testing::Test {
 protected:
  AnsiScreenTest() : out_(std::tmpfile()) {}
  ~AnsiScreenTest() override { std::fclose(out_); }

  // What the screen wrote since the last call.
  std::string newOutput() {
    std::string all = StdoutCapture::readAll(out_);
    std::string fresh = all.substr(seen_);
    seen_ = all.size();
    return fresh;
  }
  static void setBackground(dos::Screen& screen, uint8_t red, uint8_t green, uint8_t blue) {
    screen.outPort(0x3C8, 0);
    screen.outPort(0x3C9, red);
    screen.outPort(0x3C9, green);
    screen.outPort(0x3C9, blue);
  }

  std::FILE* out_;
  size_t seen_ = 0;
};

TEST_F(AnsiScreenTest, ModeColourCursorAndLines) {
  auto screen = dos::makeAnsiScreen(out_, TerminalKind::Xterm);
  screen->setGraphicsMode();
  // The grid's 30 rows become the terminal's scrolling region (output here is not a terminal).
  EXPECT_EQ(newOutput(), "\x1b[2J\x1b[1;30r\x1b[H");
  screen->setForeground(9);
  EXPECT_EQ(newOutput(), "\x1b[94m");
  screen->locate(28, 1);
  EXPECT_EQ(newOutput(), "\x1b[28;1H");
  screen->printLine(kStartingCp737);
  EXPECT_EQ(newOutput(), kStartingUtf8 + "\r\n");
  screen->restore();
  // The region goes, the cursor staying where it is; then the colour.
  EXPECT_EQ(newOutput(), "\x1b" "7\x1b[r\x1b" "8\x1b[0m");
}

TEST_F(AnsiScreenTest, BackgroundBecomesTheTerminalsColourAndComesBack) {
  auto screen = dos::makeAnsiScreen(out_, TerminalKind::Xterm);
  setBackground(*screen, 0, 63, 31);
  EXPECT_EQ(newOutput(), "\x1b]11;rgb:00/ff/7d\x07");
  setBackground(*screen, 1, 37, 0);
  EXPECT_EQ(newOutput(), "\x1b]11;rgb:04/96/00\x07");
  EXPECT_EQ(screen->paletteEntry(0), (dos::Rgb6{1, 37, 0}));
  screen->restore();
  EXPECT_EQ(newOutput(), "\x1b]111\x07");
  screen->restore();
  EXPECT_EQ(newOutput(), "");  // a second restore has nothing left to give back
}

TEST_F(AnsiScreenTest, LinuxConsoleGetsItsOwnPaletteSequences) {
  auto screen = dos::makeAnsiScreen(out_, TerminalKind::LinuxConsole);
  setBackground(*screen, 63, 37, 37);
  EXPECT_EQ(newOutput(), "\x1b]P0ff9696");
  screen->restore();
  EXPECT_EQ(newOutput(), "\x1b]R");
}

TEST_F(AnsiScreenTest, OtherEntriesAndPortsShowNothing) {
  auto screen = dos::makeAnsiScreen(out_, TerminalKind::Xterm);
  screen->outPort(0x3C8, 1);  // entry 1
  for (uint8_t component : {10, 20, 30}) screen->outPort(0x3C9, component);
  screen->outPort(0x3C7, 0);  // the DAC's read index and the pixel mask are no palette writes
  screen->outPort(0x3C6, 0xFF);
  screen->outPort(0x3D4, 0);
  screen->outPort(0x3C9, 5);  // after entry 1 the DAC moved on to entry 2: one component alone
  screen->outPort(0x3C9, 6);
  EXPECT_EQ(newOutput(), "");
  screen->restore();
  EXPECT_EQ(newOutput(), "");
  EXPECT_EQ(screen->paletteEntry(1), (dos::Rgb6{10, 20, 30}));
  EXPECT_EQ(screen->paletteEntry(0), dos::Rgb6{});
}

TEST_F(AnsiScreenTest, TerminatingSignalGivesTheColoursBack) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGTERM, SIG_DFL);
    auto screen = dos::makeAnsiScreen(out_, TerminalKind::Xterm);
    screen->setForeground(9);
    setBackground(*screen, 0, 63, 31);
    ::raise(SIGTERM);
    ::_exit(0);  // not reached when the signal ends the program
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the signal must still end the program";
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(newOutput(), "\x1b[94m\x1b]11;rgb:00/ff/7d\x07\x1b[0m\x1b]111\x07");
}

TEST_F(AnsiScreenTest, AfterRestoreTheSignalsAreAsBefore) {
  struct sigaction before {}, during {}, after {};
  ::sigaction(SIGINT, nullptr, &before);
  auto screen = dos::makeAnsiScreen(out_, TerminalKind::Xterm);
  setBackground(*screen, 0, 1, 0);
  ::sigaction(SIGINT, nullptr, &during);
  screen->restore();
  ::sigaction(SIGINT, nullptr, &after);
  if (before.sa_handler != SIG_IGN) {
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A program whose standard input and output are a pseudo-terminal: the screen it makes is the
// terminal one. By default it sets the mode, a colour and a background, then waits for signals.
void setUpScreenAndWait() {
  ::unsetenv("DOS_SCREEN");
  ::setenv("TERM", "xterm", 1);
  auto screen = dos::makeScreen();
  screen->setGraphicsMode();
  screen->setForeground(9);
  screen->outPort(0x3C8, 0);
  for (uint8_t component : {0, 63, 31}) screen->outPort(0x3C9, component);
  screen->flush();
  for (;;) ::pause();
}

class ProgramOnATerminal {
 public:
  explicit ProgramOnATerminal(void (*body)() = setUpScreenAndWait) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    std::string slave = ::ptsname(master_);
    // Held open here too, so that the terminal stays up after the program's end and no byte it
    // wrote is lost in the hang-up.
    slave_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("no pty");
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      // A process group of its own whose parent stays in the session, so that a stop is not
      // discarded as it is for an orphaned group.
      ::setpgid(0, 0);
      rlimit noCore{0, 0};  // SIGQUIT ends it without a core file
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::dup2(slave_, STDIN_FILENO);
      ::dup2(slave_, STDOUT_FILENO);
      body();
      ::_exit(0);
    }
  }
  ~ProgramOnATerminal() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(slave_);
    ::close(master_);
  }

  // The bytes the program wrote since the last call, read until `expected` has come or a few
  // seconds have passed.
  std::string readUntil(const std::string& expected) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pending_.find(expected) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd input{master_, POLLIN, 0};
      if (::poll(&input, 1, 100) <= 0) continue;
      char buffer[256];
      ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      pending_.append(buffer, static_cast<size_t>(got));
    }
    std::string text = pending_;
    size_t at = pending_.find(expected);
    pending_ = at == std::string::npos ? std::string() : pending_.substr(at + expected.size());
    return at == std::string::npos ? text : text.substr(0, at + expected.size());
  }

  int wait(int options) {
    int status = 0;
    if (::waitpid(pid_, &status, options) == pid_ && !WIFSTOPPED(status)) ended_ = true;
    return status;
  }
  pid_t pid() const { return pid_; }
  // The terminal's local modes as they are now.
  tcflag_t localModes() const {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes.c_lflag;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string pending_;
};

const std::string kSetUp = "\x1b[2J\x1b[1;30r\x1b[H\x1b[94m\x1b]11;rgb:00/ff/7d\x07";
// The region goes (the cursor staying where it is), then the colour and the background.
const std::string kReset = "\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b]111\x07";
// The region, the colour and the background as they were, the cursor staying where it is.
const std::string kResume = "\x1b" "7\x1b[1;30r\x1b" "8\x1b[94m\x1b]11;rgb:00/ff/7d\x07";

TEST(TerminalSignals, EveryTerminatingSignalGivesTheTerminalBackAndStillEndsTheProgram) {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(signalNumber));
    ProgramOnATerminal program;
    ASSERT_EQ(program.readUntil(kSetUp), kSetUp);
    ::kill(program.pid(), signalNumber);
    EXPECT_EQ(program.readUntil(kReset), kReset);
    int status = program.wait(0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal must still end the program";
    EXPECT_EQ(WTERMSIG(status), signalNumber);
  }
}

TEST(TerminalSignals, AStopGivesTheTerminalBackAndContinuingSetsTheScreenUpAgain) {
  ProgramOnATerminal program;
  ASSERT_EQ(program.readUntil(kSetUp), kSetUp);
  ::kill(program.pid(), SIGTSTP);
  EXPECT_EQ(program.readUntil(kReset), kReset);
  int status = program.wait(WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(status)) << "Ctrl-Z must still stop the program";
  ::kill(program.pid(), SIGCONT);
  EXPECT_EQ(program.readUntil(kResume), kResume);
  // A second stop works as the first, and the end still gives everything back.
  ::kill(program.pid(), SIGTSTP);
  EXPECT_EQ(program.readUntil(kReset), kReset);
  ASSERT_TRUE(WIFSTOPPED(program.wait(WUNTRACED)));
  ::kill(program.pid(), SIGCONT);
  EXPECT_EQ(program.readUntil(kResume), kResume);
  ::kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.readUntil(kReset), kReset);
  EXPECT_TRUE(WIFSIGNALED(program.wait(0)));
}

// The one-second pause reads keys with the terminal in raw mode: a Ctrl-Z waits until the
// terminal's settings are back, so that the shell never gets a terminal without echo.
void announceAndPause() {
  ::unsetenv("DOS_DELAYS");
  auto clock = dos::makeHostClock();
  ssize_t written = ::write(STDOUT_FILENO, "P", 1);
  (void)written;
  clock->pause(1.0);
  for (;;) ::pause();
}

TEST(TerminalSignals, AStopDuringThePauseComesWithTheTerminalsSettingsBack) {
  ProgramOnATerminal program(announceAndPause);
  ASSERT_EQ(program.readUntil("P"), "P");
  for (int tries = 0; tries < 100 && (program.localModes() & ECHO) != 0; ++tries) ::usleep(10000);
  ASSERT_EQ(program.localModes() & (ICANON | ECHO), 0u) << "the pause reads keys in raw mode";
  ::kill(program.pid(), SIGTSTP);
  ASSERT_TRUE(WIFSTOPPED(program.wait(WUNTRACED)));
  EXPECT_EQ(program.localModes() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  ::kill(program.pid(), SIGCONT);
  ::kill(program.pid(), SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(program.wait(0)));
}

}  // namespace
