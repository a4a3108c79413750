// Everything of the host the programs reach, built once by each program's main and passed down.
#pragma once

#include "platform/dos/clock.h"
#include "platform/dos/command_interpreter.h"
#include "platform/dos/files.h"
#include "platform/dos/process.h"
#include "platform/dos/screen.h"

namespace dos {

struct System {
  FileSystem& files;
  Screen& screen;
  Clock& clock;
  CommandInterpreter& shell;
  Processes& processes;
};

}  // namespace dos
