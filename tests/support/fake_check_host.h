// The host as the installation check sees it, held in memory: every answer is what the test set,
// and by default that of a sound host (everything writable, one roomy file system, no lock held,
// every entry a file, every program startable by the host).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/check/check_host.h"

namespace testing_support {

class FakeCheckHost final : public kestul::CheckHost {
 public:
  std::map<std::string, std::string> environmentValues;
  std::set<std::string> unwritable;                   // host paths
  std::map<std::string, std::string> fileSystems;     // host path prefix -> its file system
  std::string defaultFileSystem = "disk 1";
  std::map<std::string, uint64_t> freeBytesOf;        // file system -> free bytes
  uint64_t defaultFreeBytes = uint64_t{1} << 40;
  std::set<std::string> lockedElsewhere;              // host paths of lock files
  std::set<std::string> dosPrograms;                  // host paths of MS-DOS programs
  std::optional<std::string> emulator;
  std::set<std::string> notExecutable;                // host paths
  std::map<std::string, dos::StartPlan> plans;        // host path -> what its start will do
  std::string screen = "plain (DOS_SCREEN unset, standard output is not a terminal)";
  std::vector<std::string_view> knownScreens = {"ansi", "plain"};

  std::string environment(const char* name) override {
    auto at = environmentValues.find(name);
    return at == environmentValues.end() ? std::string() : at->second;
  }
  bool folderWritable(const std::string& hostFolder) override { return unwritable.count(hostFolder) == 0; }
  bool fileWritable(const std::string& hostFile) override { return unwritable.count(hostFile) == 0; }
  std::string fileSystemOf(const std::string& hostPath) override {
    std::string found = defaultFileSystem;
    size_t longest = 0;
    for (const auto& [prefix, name] : fileSystems)
      if (hostPath.rfind(prefix, 0) == 0 && prefix.size() >= longest) {
        found = name;
        longest = prefix.size();
      }
    return found;
  }
  std::optional<uint64_t> freeBytes(const std::string& hostPath) override {
    auto at = freeBytesOf.find(fileSystemOf(hostPath));
    return at == freeBytesOf.end() ? defaultFreeBytes : at->second;
  }
  bool lockHeldElsewhere(const std::string& hostLockFile) override { return lockedElsewhere.count(hostLockFile) > 0; }
  // The plan set for a path, else one made of the sets above: an MS-DOS program runs in the emulator
  // or, without one, is refused; a file not executable is refused; anything else the host starts.
  dos::StartPlan startPlan(const std::string& hostPath) override {
    if (auto at = plans.find(hostPath); at != plans.end()) return at->second;
    dos::StartPlan plan;
    plan.way = dos::StartPlan::Way::Host;
    plan.what = "a program of the host";
    if (dosPrograms.count(hostPath) > 0) {
      plan.what = "an MS-DOS program";
      plan.way = emulator ? dos::StartPlan::Way::Emulator : dos::StartPlan::Way::Refused;
      plan.emulator = emulator.value_or("");
      plan.why = "an MS-DOS program, and no DOS emulator was found";
    } else if (notExecutable.count(hostPath) > 0) {
      plan.way = dos::StartPlan::Way::Refused;
      plan.why = "not executable: make it executable (chmod +x)";
    }
    return plan;
  }
  std::string screenChoice() override { return screen; }
  std::vector<std::string_view> screenValues() override { return knownScreens; }
};

}  // namespace testing_support
