// The import program's fades: the background goes from black to (0, 63, 31) and back; at level v
// red is 0, green v and blue v / 2 with the fraction dropped.
#pragma once

#include "platform/dos/system.h"

namespace kestul {

void fadeIn(dos::System& system);
void fadeOut(dos::System& system);

}  // namespace kestul
