// What every part of the import program works with: the host and the installation.
#pragma once

#include "common/folders.h"
#include "platform/dos/system.h"

namespace kestul {

struct Context {
  dos::System& system;
  suite::Installation site;

  const suite::Folders& folders() const { return site.folders; }
  dos::FileSystem& files() const { return site.files; }
};

}  // namespace kestul
