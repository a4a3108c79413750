/*
 * Checks the clock at two levels: first the arithmetic, against tables of worked values, then a
 * real host clock, whose readings change from run to run and so are held to rules instead. The
 * real readings are judged with timeOfDayOfTicks, so a failure in its table should be looked at
 * first.
 */
#include "platform/host/clock_posix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using dos::WaitState;

// About 0.0549 s, or 18.2 ticks a second.
constexpr double kTick = 65536.0 / 1193180.0;

// A reading is the time of day of a whole number of ticks.
void expectWholeTicks(double reading) {
  // Rounding to a hundredth moves a reading by at most 0.005 s, about a tenth of a tick, so the
  // nearest tick is the one it came from.
  long ticks = std::lround(reading / kTick);
  EXPECT_EQ(dos::timeOfDayOfTicks(ticks), reading) << reading << " is not on a tick";
}

TEST(ClockArithmetic, TicksToTimeOfDayToTheHundredth) {
  struct Case {
    long ticks;
    double seconds;
  };
  // Ticks round to the nearest hundredth: 2 ticks are 0.10985 s and read 0.11, not 0.10.
  for (const Case& c : {Case{0, 0.0}, Case{1, 0.05}, Case{2, 0.11}, Case{18, 0.99}, Case{19, 1.04},
                        Case{1092, 59.98}, Case{dos::kTicksPerDay - 1, 86399.94}}) {
    EXPECT_EQ(dos::timeOfDayOfTicks(c.ticks), c.seconds) << c.ticks << " ticks";
  }
}

TEST(ClockArithmetic, SecondsToWholeTicksWrappingAtMidnight) {
  struct Case {
    double seconds;
    long ticks;
  };
  // A day holds about 1573040.04 ticks, so the last whole tick ends just before midnight and
  // 86399.999 s already counts as tick 0.
  for (const Case& c : {Case{0.0, 0}, Case{0.054, 0}, Case{0.055, 1}, Case{1.0, 18}, Case{3600.0, 65543},
                        Case{86399.95, dos::kTicksPerDay - 1}, Case{86399.999, 0}, Case{86400.5, 9}}) {
    EXPECT_EQ(dos::ticksAt(c.seconds), c.ticks) << c.seconds << " s";
  }
}

TEST(ClockArithmetic, WaitEndsPastTheLimitAtMidnightOrWhenTooLong) {
  struct Case {
    double start, current, limit, elapsed;
    WaitState expected;
    const char* why;
  };
  // The steady clock's bound needs slack: in the fifth case 0.05 s have passed for a wait of 0.01
  // s, yet it goes on, because the time of day moves only in ticks.
  for (const Case& c : {
           Case{100.00, 100.00, 100.01, 0.0, WaitState::KeepWaiting, "not yet past"},
           Case{100.00, 100.01, 100.01, 0.0, WaitState::KeepWaiting, "equal is not past"},
           Case{100.00, 100.05, 100.01, 0.05, WaitState::Done, "past"},
           Case{50.00, 50.00, 40.00, 0.0, WaitState::Done, "limit already behind"},
           Case{86399.94, 86399.94, 86399.95, 0.05, WaitState::KeepWaiting, "last tick of the day"},
           Case{86399.94, 0.00, 86399.95, 0.06, WaitState::Done, "midnight: the reading fell back"},
           Case{86399.94, 0.05, 86400.00, 0.11, WaitState::Done, "limit beyond the last reading of the day"},
           Case{100.00, 100.00, 100.01, 5.0, WaitState::Done, "time of day stuck: the steady clock ends it"},
           Case{100.00, 100.99, 101.00, 1.0, WaitState::KeepWaiting, "a long wait still within its time"},
       }) {
    EXPECT_EQ(dos::waitState(c.start, c.current, c.limit, c.elapsed), c.expected) << c.why;
  }
}

TEST(ClockArithmetic, DosDelaysZeroTurnsDelaysOff) {
  EXPECT_EQ(dos::delaysFor("0"), dos::Delays::Off);
  EXPECT_EQ(dos::delaysFor(nullptr), dos::Delays::On);
  EXPECT_EQ(dos::delaysFor(""), dos::Delays::On);
  EXPECT_EQ(dos::delaysFor("1"), dos::Delays::On);
}

TEST(HostClock, TimeOfDayIsWithinTheDayAndOnTicks) {
  auto clock = dos::makeHostClock(dos::Delays::On);
  double first = clock->timeOfDay();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 86400.0);
  expectWholeTicks(first);
  // A wait for one hundredth past a reading lasts to the next tick, or ends at midnight.
  clock->waitUntilPast(first + 0.01);
  double second = clock->timeOfDay();
  expectWholeTicks(second);
  // A smaller second reading means that midnight came between the two.
  if (second >= first) {
    EXPECT_GT(second, first + 0.01);
    double ticksBetween = (second - first) / kTick;
    // Each reading is rounded by up to 0.005 s, together 0.01 s or 0.18 of a tick, hence the
    // tolerance of 0.2.
    EXPECT_NEAR(ticksBetween, std::round(ticksBetween), 0.2) << first << " then " << second;
  }
}

TEST(HostClock, DosDelaysZeroMakesPauseAndWaitReturnAtOnce) {
  std::optional<std::string> old;
  if (const char* value = std::getenv("DOS_DELAYS")) old = value;
  ::setenv("DOS_DELAYS", "0", 1);
  // The variable is read once, in this call, so it can be put back before the clock is used.
  auto clock = dos::makeHostClock();
  if (old)
    ::setenv("DOS_DELAYS", old->c_str(), 1);
  else
    ::unsetenv("DOS_DELAYS");

  auto began = std::chrono::steady_clock::now();
  clock->pause(60);
  clock->waitUntilPast(clock->timeOfDay() + 60);
  // Without the setting these would take two minutes; any machine returns far sooner.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
  double reading = clock->timeOfDay();  // the time of day still runs
  EXPECT_GE(reading, 0.0);
  EXPECT_LT(reading, 86400.0);
}

}  // namespace
