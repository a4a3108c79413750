// What the installation check asks of the host beyond the installation's files, which it reads
// through dos::FileSystem. Every question only looks: nothing is created, opened for writing, locked
// or changed. The real host answers through platform/host_probe.h, platform/installation_lock.h and
// platform/dos_program.h; the tests answer from memory (tests/support/fake_check_host.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_program.h"
#include "platform/services/host_probe.h"

namespace kestul {

class CheckHost {
 public:
  virtual ~CheckHost() = default;

  // The value of an environment variable, "" when unset.
  virtual std::string environment(const char* name) = 0;

  // Whether this user may create and change files in the host folder, or change the host file.
  virtual bool folderWritable(const std::string& hostFolder) = 0;
  virtual bool fileWritable(const std::string& hostFile) = 0;
  // A name of the file system that holds the existing host path; equal names, one file system.
  // Empty when it cannot be told.
  virtual std::string fileSystemOf(const std::string& hostPath) = 0;
  // The bytes this user may still write on that file system; nothing when it cannot be told.
  virtual std::optional<uint64_t> freeBytes(const std::string& hostPath) = 0;
  // Whether another process holds the installation's lock file now (it is not created).
  virtual bool lockHeldElsewhere(const std::string& hostLockFile) = 0;

  // The suite's programs: what the start will do with the file (dos_program.h), decided as the start
  // decides it: started by the host, run in the DOS emulator, or refused with the cause.
  virtual dos::StartPlan startPlan(const std::string& hostPath) = 0;

  // The screen DOS_SCREEN chooses for standard output, with the reason, and the values it knows.
  virtual std::string screenChoice() = 0;
  virtual std::vector<std::string_view> screenValues() = 0;
};

// The host this program runs on.
std::unique_ptr<CheckHost> makeHostCheckHost();

}  // namespace kestul
