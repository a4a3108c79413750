// What every part of the import program works with: the host and the installation.
#pragma once

#include "common/folders.h"
#include "platform/dos/system.h"
#include "platform/services/installation_lock.h"

namespace kestul {

struct Context {
  dos::System& system;
  suite::Installation site;
  // The run's hold on the installation, when it has one: looked at before each optimization and
  // before the append (requireLockInPlace), so that a run whose lock file went away stops before it
  // writes what a second run may be writing too.
  dos::InstallationLock* lock = nullptr;

  const suite::Folders& folders() const { return site.folders; }
  dos::FileSystem& files() const { return site.files; }
  void requireLockInPlace() const {
    if (lock != nullptr) suite::requireLockInPlace(site, *lock);
  }
};

}  // namespace kestul
