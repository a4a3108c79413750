/*
 * Answers the installation check's questions about the real host by passing each one on,
 * unchanged, to a function of the dos namespace. The class stays private to this file, and callers
 * get it through makeHostCheckHost().
 */
#include "import/check/check_host.h"

#include "platform/dos/dos_program.h"
#include "platform/services/installation_lock.h"

namespace kestul {

namespace {

// Keeps no state or earlier answers, so two calls may differ when the host changes in between.
class RealCheckHost final : public CheckHost {
 public:
  std::string environment(const char* name) override { return dos::environmentValue(name); }
  bool folderWritable(const std::string& hostFolder) override { return dos::folderWritable(hostFolder); }
  bool fileWritable(const std::string& hostFile) override { return dos::fileWritable(hostFile); }
  std::string fileSystemOf(const std::string& hostPath) override { return dos::fileSystemOf(hostPath); }
  std::optional<uint64_t> freeBytes(const std::string& hostPath) override { return dos::freeBytes(hostPath); }
  bool lockHeldElsewhere(const std::string& hostLockFile) override { return dos::lockHeldElsewhere(hostLockFile); }
  dos::StartPlan startPlan(const std::string& hostPath) override { return dos::startPlan(hostPath); }
  std::string screenChoice() override { return dos::screenChoice(); }
  std::vector<std::string_view> screenValues() override { return dos::screenValues(); }
};

}  // namespace

std::unique_ptr<CheckHost> makeHostCheckHost() { return std::make_unique<RealCheckHost>(); }

}  // namespace kestul
