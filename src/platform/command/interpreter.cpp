// Placeholder until the commands land.
#include "platform/command_interpreter.h"
namespace dos {
namespace {
class NoInterpreter final : public CommandInterpreter {
 public:
  void run(const Command&) override {}
};
}  // namespace
std::unique_ptr<CommandInterpreter> makeCommandInterpreter(FileSystem&, Screen&, Processes&) {
  return std::make_unique<NoInterpreter>();
}
}  // namespace dos
