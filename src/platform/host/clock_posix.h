// The PC clock on a POSIX host; its arithmetic (clock_ticks.h) is open to the tests.
#pragma once

#include <memory>

#include "platform/dos/clock.h"
#include "platform/dos/clock_ticks.h"

namespace dos {

std::unique_ptr<Clock> makeHostClock(Delays delays);

}  // namespace dos
