// The command interpreter: a table of command words, the program for anything else, and the one
// place where a failed command becomes a line on the screen.
#include "platform/dos/command_interpreter.h"

#include "platform/dos/command/commands.h"
#include "platform/dos/short_name.h"

namespace dos {

namespace commands {

// Three codes get DOS's own wording and the others the text of errorName. The file is appended
// only when the error carries a path.
std::string complaintFor(const Error& error) {
  std::string text;
  switch (error.code()) {
    case ErrorCode::DiskFull: text = "Insufficient disk space"; break;
    case ErrorCode::PermissionDenied: text = "Access denied"; break;
    case ErrorCode::BadFileName: text = "Invalid file name"; break;
    default: text = std::string(errorName(error.code())); break;
  }
  if (!error.path().empty()) text += " - " + displayPath(error.path());
  return text;
}

std::string withThousands(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits is left: in 12468 that is before index 2. The
    // test for i > 0 keeps 468 from becoming ",468".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string countLine(uint64_t count, std::string_view text) {
  std::string number = std::to_string(count);
  // The size is unsigned, so without the comparison a count of ten digits would make 9 - size wrap
  // to a huge padding.
  std::string out(number.size() < 9 ? 9 - number.size() : 0, ' ');
  return out + number + std::string(text);
}

std::vector<DirEntry> matchingEntries(FileSystem& files, const std::string& folder, std::string_view pattern,
                                      EntryKinds kinds) {
  std::vector<DirEntry> entries;
  try {
    entries = files.list(folder);
  } catch (const Error&) {
    // DOS answers a folder it cannot reach as it answers an empty one: nothing matches.
    return {};
  }
  std::vector<DirEntry> matching;
  for (DirEntry& entry : entries) {
    if (entry.kind != EntryKind::Regular && kinds == EntryKinds::FilesOnly) continue;
    // The pattern is held against the short name, so a long host name matches through its alias.
    // Moving out of the list is fine because it is a local about to be dropped.
    if (matchesPattern(pattern, entry.shortName)) matching.push_back(std::move(entry));
  }
  return matching;
}

std::string inFolder(const std::string& folder, std::string_view name) {
  bool bareDrive = folder.size() == 2 && folder[1] == ':';
  // The empty test must come first, as back() on an empty string is undefined.
  if (folder.empty() || bareDrive || folder.back() == '\\' || folder.back() == '/') return folder + std::string(name);
  return folder + "\\" + std::string(name);
}

bool checkWordCount(Services& services, const Words& words, size_t least, size_t most) {
  if (words.size() < least) {
    services.screen.printLine("Required parameter missing");
    return false;
  }
  // The limits count the command word too, so words[most] is the first word too many.
  if (words.size() > most) {
    services.screen.printLine("Too many parameters - " + words[most]);
    return false;
  }
  return true;
}

}  // namespace commands

namespace {

struct CommandWord {
  std::string_view word;
  commands::Handler handler;
};

constexpr CommandWord kCommandWords[] = {
    {"dir", &commands::dir},
    {"copy", &commands::copy},
    {"del", &commands::del},
    {"ren", &commands::ren},
};

// Null means the word is no built-in command, and run() then takes it for a program.
commands::Handler handlerFor(std::string_view word) {
  for (const CommandWord& entry : kCommandWords)
    if (equalsIgnoringCase(entry.word, word)) return entry.handler;
  return nullptr;
}

class Interpreter final : public CommandInterpreter {
 public:
  Interpreter(FileSystem& files, Screen& screen, Processes& processes) : services_{files, screen, processes} {}

  CommandOutcome run(const Command& command) override {
    if (command.words.empty()) return {};
    try {
      // Set anew for each command, or a working copy's setting would carry over to the next one.
      services_.flushWrites = command.flushed;
      if (commands::Handler handler = handlerFor(command.words.front())) {
        handler(services_, command.words);
        // Handlers return nothing, so a built-in command yields the default outcome even after it
        // complained; only a program reports its own.
        return {};
      }
      return commands::program(services_, command.words);
    } catch (const Error& error) {
      // As with DOS's own commands, a failure ends only the command, never the caller.
      services_.screen.printLine(commands::complaintFor(error));
    }
    return {};
  }

 private:
  // Holds references, so the files, screen and processes given at construction must outlive the
  // interpreter.
  commands::Services services_;
};

}  // namespace

std::unique_ptr<CommandInterpreter> makeCommandInterpreter(FileSystem& files, Screen& screen, Processes& processes) {
  return std::make_unique<Interpreter>(files, screen, processes);
}

}  // namespace dos
