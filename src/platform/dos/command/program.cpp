// A program: the first word is its DOS path, the other words are its arguments, word for word.
//
// A path that names no existing file leaves "Bad command or file name", as does a file that the host
// then fails to start; a file that the start refuses (not a program, a script whose interpreter is
// missing, an MS-DOS program that finds no emulator) leaves the error line that says why. The
// interpreter waits for the program's end; its exit status means nothing to anyone.
//
// An MS-DOS program runs in the DOS emulator, whose machine knows no host path: every argument that is
// a path (it has a drive or a separator) is handed over as the host path it resolves to, which the
// emulator's command line turns into a DOS path on a drive it mounts (dos_program.h).
#include "platform/dos/command/commands.h"
#include "platform/dos/dos_program.h"

namespace dos::commands {

namespace {

bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

// The argument with its folder resolved to the host folder, its last component (a name or a pattern)
// kept as written; any other word, or a folder that cannot be resolved, as it is.
std::string hostPathArgument(FileSystem& files, const std::string& word) {
  size_t cut = word.size();
  while (cut > 0 && !isPathSeparator(word[cut - 1])) --cut;
  if (cut == 0 && word.size() >= 2 && word[1] == ':') cut = 2;  // "A:NAME"
  if (cut == 0) return word;
  try {
    std::string folder = files.hostPath(word.substr(0, cut));
    std::string last = word.substr(cut);
    if (folder.empty()) return word;
    if (!isPathSeparator(folder.back())) folder += kThisHost.driveLetters ? '\\' : '/';
    return folder + last;
  } catch (const Error&) {
    return word;
  }
}

}  // namespace

CommandOutcome program(Services& services, const Words& words) {
  constexpr std::string_view kBadCommand = "Bad command or file name";
  const CommandOutcome badCommand{CommandOutcome::Program::NotStarted, std::string(kBadCommand)};
  const std::string& path = words.front();
  std::string hostProgram;
  try {
    if (!services.files.exists(path)) {
      services.screen.printLine(kBadCommand);
      return badCommand;
    }
    hostProgram = services.files.hostPath(path);
  } catch (const Error&) {
    services.screen.printLine(kBadCommand);
    return badCommand;
  }
  // The program writes on the same terminal: what the screen holds back must come first.
  services.screen.flush();
  std::vector<std::string> arguments(words.begin() + 1, words.end());
  if (startPlan(hostProgram).way == StartPlan::Way::Emulator)
    for (std::string& argument : arguments) argument = hostPathArgument(services.files, argument);
  try {
    switch (services.processes.run(hostProgram, arguments)) {
      case ProgramRun::NotStarted:
        services.screen.printLine(kBadCommand);
        return badCommand;
      case ProgramRun::Ran: return {CommandOutcome::Program::Ran, {}};
      case ProgramRun::RanInEmulator: return {CommandOutcome::Program::RanInEmulator, {}};
    }
  } catch (const Error& error) {
    // A program the start refuses: the whole reason, not only the name; the program is named by its DOS
    // path, another file (a script's missing interpreter) as the error has it.
    const std::string named = error.path() == hostProgram ? path : error.path();
    const std::string line = Error(error.code(), named, error.detail()).what();
    services.screen.printLine(line);
    return {CommandOutcome::Program::NotStarted, line};
  }
  return badCommand;
}

}  // namespace dos::commands
