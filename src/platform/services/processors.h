// How many processors this process may run on: those of its affinity mask (what `taskset` or
// `start /affinity` gave it), not all the machine has. 1 at least.
#pragma once

namespace dos {

unsigned processorsAvailable();

}  // namespace dos
