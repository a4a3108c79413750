// Placeholder until starting programs lands.
#include <cstdlib>
#include "platform/error.h"
#include "platform/process.h"
namespace dos {
namespace {
class NoProcesses final : public Processes {
 public:
  bool run(const std::string&, const std::vector<std::string>&) override { return false; }
  [[noreturn]] void replaceWith(const std::string&, const std::string& dosPath) override {
    throw Error(ErrorCode::FileNotFound, dosPath);
  }
};
}  // namespace
std::unique_ptr<Processes> makeHostProcesses() { return std::make_unique<NoProcesses>(); }
}  // namespace dos
