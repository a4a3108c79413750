// The arithmetic of the PC clock, the same on every host: ticks, the time of day they give, and when
// a wait for the time of day to pass a limit is over.
//
// The time of day is the local time since midnight counted in ticks of the PC timer (1193180 / 65536,
// about 18.2065 a second) and given in seconds to the hundredth, as DOS gives it: it moves in steps
// of about 0.055 s and the count starts again from 0 at midnight (after tick 1573039, 86399.94 s).
#pragma once

#include <memory>

#include "platform/dos/clock.h"

namespace dos {

constexpr long kTicksPerDay = 0x1800B0;  // 1573040: the tick at which the count wraps to 0
constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
constexpr double kTickSeconds = 65536.0 / 1193180.0;

enum class Delays { On, Off };

// DOS_DELAYS "0" turns the pause and every wait off; unset or anything else leaves them on.
Delays delaysFor(const char* dosDelaysValue);

// Whole ticks in so many seconds since midnight, wrapped at kTicksPerDay.
long ticksAt(double secondsSinceMidnight);

// The time of day of a tick count: ticks * 65536 / 1193180 rounded to the hundredth.
double timeOfDayOfTicks(long ticks);

enum class WaitState { KeepWaiting, Done };

// Whether a wait for the time of day to pass `limit` goes on. `startReading` is the time of day seen
// when the wait began, `elapsedSeconds` the time since then on a clock that never wraps. A reading
// below the start means midnight (or a clock set back) came between: the wait ends then, and also
// once the clock that never wraps shows that the wait has lasted longer than it could on the day.
WaitState waitState(double startReading, double currentReading, double limit, double elapsedSeconds);

// What a host gives the clock: its local time, a clock that never wraps, a sleep, and a pause that a
// key press ends early. Each host's clock file provides them.
struct HostTime {
  double (*localSecondsSinceMidnight)();
  double (*monotonicSeconds)();
  void (*sleepFor)(double seconds);
  void (*pauseForKey)(double seconds);
};

// The PC clock over a host's time: ticks of the time of day, waits that end at midnight too, the
// pause; with Delays::Off no wait and no pause. now() and sleepFor() are the host's monotonic clock and
// sleep, whatever the delays.
std::unique_ptr<Clock> makeTickClock(Delays delays, HostTime host);

}  // namespace dos
