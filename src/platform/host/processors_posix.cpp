// The processors of this process's affinity mask on a POSIX host (sched_getaffinity where there is one).
#include "platform/services/processors.h"

#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif

namespace dos {

unsigned processorsAvailable() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

}  // namespace dos
