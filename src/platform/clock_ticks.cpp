#include "platform/clock_ticks.h"

#include <cmath>
#include <string_view>

namespace dos {

Delays delaysFor(const char* dosDelaysValue) {
  return dosDelaysValue != nullptr && std::string_view(dosDelaysValue) == "0" ? Delays::Off : Delays::On;
}

long ticksAt(double secondsSinceMidnight) {
  long ticks = static_cast<long>(std::floor(secondsSinceMidnight * kTicksPerSecond));
  return ((ticks % kTicksPerDay) + kTicksPerDay) % kTicksPerDay;
}

double timeOfDayOfTicks(long ticks) { return std::round(ticks * kTickSeconds * 100.0) / 100.0; }

WaitState waitState(double startReading, double currentReading, double limit, double elapsedSeconds) {
  if (currentReading > limit) return WaitState::Done;
  if (currentReading < startReading) return WaitState::Done;  // midnight came between
  // The longest the wait can take, with a tick to spare for the reading it began with.
  if (elapsedSeconds > limit - startReading + 2 * kTickSeconds) return WaitState::Done;
  return WaitState::KeepWaiting;
}

}  // namespace dos
