// The folder names the programs derive from a temporary installation's path.dat.
#pragma once

#include "common/folders.h"
#include "support/test_support.h"

namespace testing_support {

inline suite::Folders foldersOf(const TempInstallation& installation) {
  return suite::foldersUnder(installation.installText());
}

}  // namespace testing_support
