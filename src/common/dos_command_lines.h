// The command lines the programs hand to the command interpreter, built as separate words.
// `+` in the comments joins texts with nothing between them.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/command.h"
#include "platform/dos/command_interpreter.h"

namespace suite {

// "dir " + folder + pattern + " > " + listFile: the listing of the matching files into listFile.
dos::Command listingCommand(const std::string& folderAndPattern, const std::string& listFile);
// "copy " + source + " " + destination
dos::Command copyCommand(const std::string& source, const std::string& destination);
// The same command line for a working copy: one that only this run reads, whose source stays in place
// until the run is done with it, so that a stop (a power cut) loses nothing the next start does not
// make again. The copy does not wait for the disk (dos::Command::flushed).
dos::Command workingCopyCommand(const std::string& source, const std::string& destination);
// "del " + file or pattern
dos::Command deleteCommand(const std::string& pattern);
// "ren " + path + " " + newName (the new name without a folder)
dos::Command renameCommand(const std::string& path, const std::string& newName);
// program path, then its arguments
dos::Command programCommand(const std::string& program, std::vector<std::string> arguments = {});

// Runs the command to its end. Only a program's outcome is ever looked at: whether it ran, and where
// it showed (command_interpreter.h).
inline dos::CommandOutcome runCommand(dos::CommandInterpreter& shell, const dos::Command& command) {
  return shell.run(command);
}

}  // namespace suite
