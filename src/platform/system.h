// Everything of the host the programs reach, built once by each program's main and passed down.
#pragma once

#include "platform/clock.h"
#include "platform/command_interpreter.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/screen.h"

namespace dos {

struct System {
  FileSystem& files;
  Screen& screen;
  Clock& clock;
  CommandInterpreter& shell;
  Processes& processes;
};

}  // namespace dos
