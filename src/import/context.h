// What every part of the import program works with: the host and the installation.
#pragma once

#include "common/folders.h"
#include "platform/dos/system.h"

namespace kestul {

class ArchiveSession;

struct Context {
  dos::System& system;
  suite::Installation site;
  // The cut archive as the run knows it (archive/archive_session.h); none: each duplicate check reads
  // it afresh.
  ArchiveSession* archive = nullptr;

  const suite::Folders& folders() const { return site.folders; }
  dos::FileSystem& files() const { return site.files; }
};

}  // namespace kestul
