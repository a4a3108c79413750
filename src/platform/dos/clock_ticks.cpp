/*
 * Turns the host's raw time into a clock that moves in ticks, and builds the waits on it. The free
 * functions do the arithmetic without touching the host; TickClock feeds them readings from
 * HostTime and sleeps between them. Waits compare time-of-day readings, while the monotonic time
 * bounds how long they last.
 */
#include "platform/dos/clock_ticks.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace dos {

// Only exactly "0" gives Off; unset or "00" stays On.
Delays delaysFor(const char* dosDelaysValue) {
  return dosDelaysValue != nullptr && std::string_view(dosDelaysValue) == "0" ? Delays::Off : Delays::On;
}

long ticksAt(double secondsSinceMidnight) {
  long ticks = static_cast<long>(std::floor(secondsSinceMidnight * kTicksPerSecond));
  // The remainder of a negative count is negative in C++, so a day is added and reduced again: -1
  // becomes kTicksPerDay - 1, and kTicksPerDay becomes 0.
  return ((ticks % kTicksPerDay) + kTicksPerDay) % kTicksPerDay;
}

double timeOfDayOfTicks(long ticks) { return std::round(ticks * kTickSeconds * 100.0) / 100.0; }

// With start 100 and limit 102, a reading of exactly 102 keeps waiting; if the reading stands
// still, the wait ends after 2 seconds and two ticks.
WaitState waitState(double startReading, double currentReading, double limit, double elapsedSeconds) {
  if (currentReading > limit) return WaitState::Done;
  if (currentReading < startReading) return WaitState::Done;  // midnight came between
  // The longest the wait can take, with a tick to spare for the reading it began with.
  if (elapsedSeconds > limit - startReading + 2 * kTickSeconds) return WaitState::Done;
  return WaitState::KeepWaiting;
}

namespace {

class TickClock final : public Clock {
 public:
  TickClock(Delays delays, HostTime host) : delays_(delays), host_(host) {}

  double timeOfDay() override { return timeOfDayOfTicks(ticksAt(host_.localSecondsSinceMidnight())); }

  void waitUntilPast(double limit) override {
    if (delays_ == Delays::Off) return;
    double start = timeOfDay();
    double startMonotonic = host_.monotonicSeconds();
    for (;;) {
      // One raw reading serves both the comparison and the next tick, so the two cannot disagree.
      double seconds = host_.localSecondsSinceMidnight();
      double reading = timeOfDayOfTicks(ticksAt(seconds));
      if (waitState(start, reading, limit, host_.monotonicSeconds() - startMonotonic) == WaitState::Done) return;
      // Until just after the next tick: the reading cannot change before it.
      double nextTick = (std::floor(seconds * kTicksPerSecond) + 1) * kTickSeconds;
      // At 1.00 s, tick 18 of about 18.2 a second, the next begins near 1.044, so it sleeps about
      // 0.0445 s. The lower bound prevents a busy loop.
      host_.sleepFor(std::clamp(nextTick - seconds + 0.0005, 0.001, kTickSeconds));
    }
  }

  void pause(double seconds) override {
    if (delays_ == Delays::Off) return;
    host_.pauseForKey(seconds);
  }

  std::chrono::nanoseconds now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(host_.monotonicSeconds()));
  }

  void sleepFor(std::chrono::nanoseconds duration) override {
    host_.sleepFor(std::chrono::duration<double>(duration).count());
  }

 private:
  Delays delays_;
  HostTime host_;
};

}  // namespace

std::unique_ptr<Clock> makeTickClock(Delays delays, HostTime host) { return std::make_unique<TickClock>(delays, host); }

}  // namespace dos
