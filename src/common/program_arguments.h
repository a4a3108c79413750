// The command line of the suite's programs. Started without arguments, as the suite's menu starts
// them, they do their work. A single word asks for something else instead, and nothing of the
// installation, the working folder or the stick is read or changed for it:
//   --help, -h   what the program does, its environment, its files and its exit statuses; status 0
//   --version    the program's name and version; status 0
//   a program's own words (kestul's --check), each run by its own function
// Anything else (an unknown word, two words) is a usage error: one line on standard error, status 2.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace suite {

inline constexpr int kUsageErrorStatus = 2;

// The version of this build, one text for both programs (set by CMake, SUITE_VERSION).
std::string_view suiteVersion();

// A word of a program's own, run in place of the program's work.
struct ProgramWord {
  std::string_view word;  // "--check"
  int (*run)();           // its exit status
};

struct ProgramText {
  std::string_view name;  // "kestul"
  // The help before the environment: what the program does, and its words.
  std::string_view help;
  // The files it reads and writes, after the environment (which both programs share).
  std::string_view files;
  // What the exit status is after a normal run ("that of vardo.exe, which is started in its place").
  std::string_view normalStatus;
};

// Looks at the arguments and runs what they ask for: `work` without arguments, or the help, the
// version, one of `words`, or the usage error. Returns the exit status. `out` and `err` stand for
// standard output and error.
int runWithArguments(int argc, const char* const* argv, const ProgramText& text, int (*work)(),
                   std::span<const ProgramWord> words = {}, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace suite
