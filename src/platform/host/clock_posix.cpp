// The PC clock and the pause on a POSIX host.
#include "platform/host/clock_posix.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace dos {

namespace {

double localSecondsSinceMidnight() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

double monotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

void sleepFor(double seconds) {
  if (seconds <= 0) return;
  timespec deadline{};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  double whole = std::floor(seconds);
  deadline.tv_sec += static_cast<time_t>(whole);
  deadline.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

// The signals that end or stop a program from the terminal. A pause holds them back while the
// terminal is in raw mode, so that a Ctrl-C or a Ctrl-Z never leaves it without echo.
constexpr int kTerminalSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP};

sigset_t terminatingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kTerminalSignals) sigaddset(&set, signalNumber);
  return set;
}

bool terminatingSignalPending() {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (int signalNumber : kTerminalSignals)
    if (sigismember(&pending, signalNumber) == 1) return true;
  return false;
}

// Waits up to `seconds` for a key on the terminal at standard input; the key is read and dropped.
void pauseOnTerminal(double seconds) {
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    sleepFor(seconds);
    return;
  }
  sigset_t blocked = terminatingSignals(), previousMask;
  ::sigprocmask(SIG_BLOCK, &blocked, &previousMask);
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);

  double deadline = monotonicSeconds() + seconds;
  while (!terminatingSignalPending()) {
    double left = deadline - monotonicSeconds();
    if (left <= 0) break;
    // Short slices, so that a held-back Ctrl-C ends the pause at once.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&input, 1, static_cast<int>(std::ceil(std::min(left, 0.05) * 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready > 0) {
      char key[32];  // a key can send several bytes (arrows, function keys)
      ssize_t got = ::read(STDIN_FILENO, key, sizeof key);
      (void)got;
      break;
    }
  }

  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);  // a held-back signal takes effect here
}

// A key on the terminal ends the pause; without a terminal it is a plain sleep.
void pauseForKey(double seconds) {
  if (::isatty(STDIN_FILENO) == 1)
    pauseOnTerminal(seconds);
  else
    sleepFor(seconds);
}

}  // namespace

std::unique_ptr<Clock> makeHostClock(Delays delays) {
  return makeTickClock(delays, {localSecondsSinceMidnight, monotonicSeconds, sleepFor, pauseForKey});
}

std::unique_ptr<Clock> makeHostClock() { return makeHostClock(delaysFor(std::getenv("DOS_DELAYS"))); }

}  // namespace dos
