/*
 * Builds commands as lists of words and runs none of them; that is left to the caller.
 */
#include "common/dos_command_lines.h"

namespace suite {

dos::Command listingCommand(const std::string& folderAndPattern, const std::string& listFile) {
  return {{"dir", folderAndPattern, ">", listFile}};
}

dos::Command copyCommand(const std::string& source, const std::string& destination) {
  return {{"copy", source, destination}};
}

dos::Command workingCopyCommand(const std::string& source, const std::string& destination) {
  // Built from copyCommand, so a change to its words reaches both; only the flag differs.
  dos::Command command = copyCommand(source, destination);
  command.flushed = false;
  return command;
}

dos::Command deleteCommand(const std::string& pattern) { return {{"del", pattern}}; }

dos::Command renameCommand(const std::string& path, const std::string& newName) {
  return {{"ren", path, newName}};
}

dos::Command programCommand(const std::string& program, std::vector<std::string> arguments) {
  dos::Command command{{program}};
  // The vector is this function's own copy, so its words can be moved out; an argument with a
  // space stays one word.
  for (std::string& word : arguments) command.words.push_back(std::move(word));
  return command;
}

}  // namespace suite
