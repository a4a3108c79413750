// The stand-in program of the Windows tests, where a shell script cannot stand in for a program.
// installStandIn() copies it to the name of the program it stands in for and writes beside it
// <program>.standin: the log file, the line to append, the exit status, one to a line. Each run
// appends the line to the log, with "$#" replaced by the argument count and "$@" by the arguments,
// each in brackets, and ends with that status.
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  std::ifstream config(std::string(argv[0]) + ".standin", std::ios::binary);
  std::string logFile, line, status;
  if (!std::getline(config, logFile) || !std::getline(config, line)) return 125;
  std::getline(config, status);
  std::string arguments;
  for (int i = 1; i < argc; ++i) arguments += "[" + std::string(argv[i]) + "]";
  for (size_t at; (at = line.find("$#")) != std::string::npos;) line.replace(at, 2, std::to_string(argc - 1));
  for (size_t at; (at = line.find("$@")) != std::string::npos;) line.replace(at, 2, arguments);
  std::ofstream log(logFile, std::ios::binary | std::ios::app);
  log << line << "\n";
  return status.empty() ? 0 : std::atoi(status.c_str());
}
