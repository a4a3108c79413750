// The processors of this process's affinity mask on Windows.
#include "platform/services/processors.h"

#include <windows.h>

#include <bit>
#include <thread>

namespace dos {

unsigned processorsAvailable() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

}  // namespace dos
