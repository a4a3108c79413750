// The PC clock and the pauses the programs make.
//
// DOS_DELAYS=0 turns off every wait and the pause (for scripts and tests); the time of day still runs.
#pragma once

#include <chrono>
#include <memory>

namespace dos {

class Clock {
 public:
  virtual ~Clock() = default;

  // Seconds since midnight, to the hundredth, advancing in steps of the PC clock tick (about 18.2 a
  // second), as DOS's time of day does.
  virtual double timeOfDay() = 0;

  // Waits as long as the time of day is not greater than `limit`. A wait that straddles midnight,
  // when the time of day starts again from 0, still ends.
  virtual void waitUntilPast(double limit) = 0;

  // Pauses for `seconds`; a key press on the terminal ends the pause early.
  virtual void pause(double seconds) = 0;

  // Time on a clock that never wraps and never goes back (not the time of day), counted from an
  // arbitrary start: how long something has lasted is the difference of two readings.
  virtual std::chrono::nanoseconds now() = 0;

  // Sleeps for `duration`. No key ends it and DOS_DELAYS=0 leaves it on: it is a wait for something
  // outside the program (another run's lock), not a pause of the screen.
  virtual void sleepFor(std::chrono::nanoseconds duration) = 0;
};

std::unique_ptr<Clock> makeHostClock();

}  // namespace dos
