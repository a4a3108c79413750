// Placeholder until the PC clock lands.
#include "platform/clock.h"
namespace dos {
namespace {
class NoClock final : public Clock {
 public:
  double timeOfDay() override { return 0; }
  void waitUntilPast(double) override {}
  void pause(double) override {}
};
}  // namespace
std::unique_ptr<Clock> makeHostClock() { return std::make_unique<NoClock>(); }
}  // namespace dos
