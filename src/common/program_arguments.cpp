/*
 * Chooses by the number of arguments and the first word whether a program does its work, runs one
 * of its own words, prints a text or reports a usage error. runWithArguments makes that choice and
 * returns the exit status, taking it over unchanged from the function it calls. The help joins the
 * caller's ProgramText with the parts that are the same for every caller. The build must define
 * SUITE_VERSION, or compilation stops.
 */
#include "common/program_arguments.h"

#include <string>

#include "platform/dos/error.h"

#ifndef SUITE_VERSION
#error "SUITE_VERSION is set by CMake"
#endif

namespace suite {

std::string_view suiteVersion() { return SUITE_VERSION; }

namespace {

// Every error number a failing file operation ends a program with, in the order of the table in the
// README.
constexpr dos::ErrorCode kErrorStatuses[] = {
    dos::ErrorCode::IllegalFunctionCall, dos::ErrorCode::Overflow,        dos::ErrorCode::FileNotFound,
    dos::ErrorCode::DeviceIoError,       dos::ErrorCode::FileAlreadyExists, dos::ErrorCode::DiskFull,
    dos::ErrorCode::InputPastEndOfFile,  dos::ErrorCode::BadFileName,     dos::ErrorCode::PermissionDenied,
    dos::ErrorCode::PathFileAccessError, dos::ErrorCode::PathNotFound,
};

// What the environment of both programs means.
constexpr std::string_view kEnvironment = R"(
Environment:
  DOS_DRIVE_X   the host folder that drive letter X: stands for (DOS_DRIVE_A=/media/stick); a drive
                without one cannot be reached
  DOS_SCREEN    ansi: the terminal, in colour, with the fades; plain: the messages as plain UTF-8
                lines; unset: ansi on a terminal, plain otherwise
  DOS_DELAYS    0 turns off the waits: kestul's pause at start-up and the fades'
  DOS_EMULATOR  the command that runs the suite's MS-DOS programs (default: dosbox on the PATH)
)";

// With the single word --check for kestul this gives "usage: kestul [--check | --help |
// --version]". No line end is added, so that the usage error can put it behind its own text on one
// line.
std::string usageLine(const ProgramText& text, std::span<const ProgramWord> words) {
  std::string line = "usage: " + std::string(text.name) + " [";
  for (const ProgramWord& word : words) line += std::string(word.word) + " | ";
  return line + "--help | --version]";
}

std::string exitStatuses(const ProgramText& text) {
  std::string lines = "Exit status:\n  0    " + std::string(text.normalStatus) + "\n";
  for (dos::ErrorCode code : kErrorStatuses) {
    // The enumerator's value is itself the status shown, so renumbering dos::ErrorCode changes
    // this table.
    const int number = static_cast<int>(code);
    // Four blanks behind one digit and three behind two let every name start in the same column,
    // as in the line for status 0.
    lines += "  " + std::to_string(number) + std::string(number < 10 ? 4 : 3, ' ') + std::string(dos::errorName(code));
    if (code == dos::ErrorCode::FileAlreadyExists)
      lines += ", also when the installation holds a folder or file twice, in two letter cases";
    if (code == dos::ErrorCode::PermissionDenied)
      lines += ", also when another kestul or sorpa043 holds the installation's lock _dat\\kleidoma.lck";
    if (code == dos::ErrorCode::PathFileAccessError)
      lines += ", also when the lock file _dat\\kleidoma.lck was deleted or replaced during the run";
    lines += "\n";
  }
  lines += "       (one line on standard error names the error and the file; what was done before stays done)\n";
  lines += "  " + std::to_string(kUsageErrorStatus) + "    a wrong argument (the usage line on standard error)\n";
  return lines;
}

}  // namespace

int runWithArguments(int argc, const char* const* argv, const ProgramText& text, int (*work)(),
                   std::span<const ProgramWord> words, std::FILE* out, std::FILE* err) {
  // Must come before argv[1] is read: with argc 0 there is no such element.
  if (argc <= 1) return work();
  const std::string_view word = argv[1];
  // A word counts only when it stands alone; "--help" with a second argument falls through to the
  // usage error.
  if (argc == 2) {
    if (word == "--help" || word == "-h") {
      const std::string help = usageLine(text, words) + "\n" + std::string(text.help) + std::string(kEnvironment) +
                               std::string(text.files) + "\n" + exitStatuses(text);
      // fputs writes the text as it is, so a percent sign in a program's help needs no escaping.
      std::fputs(help.c_str(), out);
      return 0;
    }
    if (word == "--version") {
      // A string_view need not end in a zero byte, so the length is passed as the precision, which
      // printf expects as an int.
      std::fprintf(out, "%.*s %.*s\n", static_cast<int>(text.name.size()), text.name.data(),
                   static_cast<int>(suiteVersion().size()), suiteVersion().data());
      return 0;
    }
    // Looked at after the common words, so an entry named "--help" or "--version" would not be
    // run.
    for (const ProgramWord& own : words)
      if (word == own.word) return own.run();
  }
  // argc is at least 2 here: exactly 2 means an unknown word, which is quoted, and more means too
  // many.
  const std::string wrong = argc == 2 ? "unknown argument '" + std::string(word) + "'" : "one argument at most";
  std::fprintf(err, "%.*s: %s; %s\n", static_cast<int>(text.name.size()), text.name.data(), wrong.c_str(),
               usageLine(text, words).c_str());
  return kUsageErrorStatus;
}

}  // namespace suite
