// The PC clock and the pause on a Windows host.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/clock_ticks.h"
#include "platform/windows_host.h"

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

class HostClock final : public Clock {
 public:
  explicit HostClock(Delays delays) : delays_(delays) {}

  double timeOfDay() override { return timeOfDayOfTicks(ticksAt(localSecondsSinceMidnight())); }

  void waitUntilPast(double limit) override {
    if (delays_ == Delays::Off) return;
    double start = timeOfDay();
    double startMonotonic = monotonicSeconds();
    for (;;) {
      double seconds = localSecondsSinceMidnight();
      double reading = timeOfDayOfTicks(ticksAt(seconds));
      if (waitState(start, reading, limit, monotonicSeconds() - startMonotonic) == WaitState::Done) return;
      // Until just after the next tick: the reading cannot change before it.
      double nextTick = (std::floor(seconds * kTicksPerSecond) + 1) * kTickSeconds;
      sleepFor(std::clamp(nextTick - seconds + 0.0005, 0.001, kTickSeconds));
    }
  }

  void pause(double seconds) override {
    if (delays_ == Delays::Off) return;
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode))
      pauseOnConsole(input, seconds);
    else
      sleepFor(seconds);
  }

 private:
  Delays delays_;
};

}  // namespace

std::unique_ptr<Clock> makeHostClock() {
  return std::make_unique<HostClock>(delaysFor(std::getenv("DOS_DELAYS")));
}

}  // namespace dos
