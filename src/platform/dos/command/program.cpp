// A program: the first word is its DOS path, the other words are its arguments, word for word.
//
// A path that names no existing file leaves "Bad command or file name", as does a file that cannot
// be started; an MS-DOS program that finds no emulator says so. The interpreter waits for the
// program's end; its exit status means nothing to anyone.
#include "platform/dos/command/commands.h"

namespace dos::commands {

void program(Services& services, const Words& words) {
  constexpr std::string_view kBadCommand = "Bad command or file name";
  const std::string& path = words.front();
  std::string hostProgram;
  try {
    if (!services.files.exists(path)) {
      services.screen.printLine(kBadCommand);
      return;
    }
    hostProgram = services.files.hostPath(path);
  } catch (const Error&) {
    services.screen.printLine(kBadCommand);
    return;
  }
  // The program writes on the same terminal: what the screen holds back must come first.
  services.screen.flush();
  std::vector<std::string> arguments(words.begin() + 1, words.end());
  try {
    if (!services.processes.run(hostProgram, arguments)) services.screen.printLine(kBadCommand);
  } catch (const Error& error) {
    // An MS-DOS program with no emulator to run it: the whole reason, not only the name.
    services.screen.printLine(Error(error.code(), path, error.detail()).what());
  }
}

}  // namespace dos::commands
