// The PC clock and the pause on a Windows host.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/dos/clock.h"
#include "platform/dos/clock_ticks.h"
#include "platform/host/windows/windows_host.h"

namespace dos {

namespace {

double localSecondsSinceMidnight() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
}

double monotonicSeconds() {
  LARGE_INTEGER counter, frequency;
  ::QueryPerformanceCounter(&counter);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void sleepFor(double seconds) {
  if (seconds > 0) ::Sleep(static_cast<DWORD>(std::ceil(seconds * 1000)));
}

bool isKeyPress(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown;
}

// Waits up to `seconds` for a key in the console at standard input; the key is read and dropped,
// and so is every other console event (mouse, focus, key releases) on the way.
void pauseOnConsole(HANDLE input, double seconds) {
  double deadline = monotonicSeconds() + seconds;
  for (;;) {
    double left = deadline - monotonicSeconds();
    if (left <= 0) return;
    if (::WaitForSingleObject(input, static_cast<DWORD>(std::ceil(left * 1000))) != WAIT_OBJECT_0) return;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &got) || got == 0) return;
    if (isKeyPress(record)) return;
  }
}

// A key in the console ends the pause; without a console it is a plain sleep.
void pauseForKey(double seconds) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode))
    pauseOnConsole(input, seconds);
  else
    sleepFor(seconds);
}

}  // namespace

std::unique_ptr<Clock> makeHostClock() {
  return makeTickClock(delaysFor(std::getenv("DOS_DELAYS")),
                       {localSecondsSinceMidnight, monotonicSeconds, sleepFor, pauseForKey});
}

}  // namespace dos
