/*
 * Checks the separators displayPath shows, first on a table of paths and then inside the what()
 * text of an Error. Each row holds the expected text for both kinds of host, and the build picks
 * the column.
 */
#include "platform/dos/error.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(DisplayPath, ShowsTheHostsSeparatorsThroughout) {
  struct Case {
    const char* written;
    const char* posix;
    const char* windows;
  } cases[] = {
      {"/srv/shop/_dat\\lista.dat", "/srv/shop/_dat/lista.dat", "\\srv\\shop\\_dat\\lista.dat"},
      {"C:\\ABC\\_dat\\parambas.dat", "C:\\ABC\\_dat\\parambas.dat", "C:\\ABC\\_dat\\parambas.dat"},
      {"C:/ABC/_tmp\\simia00.tmp", "C:/ABC/_tmp\\simia00.tmp", "C:\\ABC\\_tmp\\simia00.tmp"},
      {"_dat\\lista.dat", "_dat/lista.dat", "_dat\\lista.dat"},
      {"path.dat", "path.dat", "path.dat"},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(displayPath(c.written), c.windows) << c.written;
#else
    EXPECT_EQ(displayPath(c.written), c.posix) << c.written;
#endif
  }
}

TEST(DisplayPath, TheErrorLineShowsItsPathSo) {
  // The path mixes both separators, so a message built from the unconverted text would fail on
  // either host.
  Error error(ErrorCode::PermissionDenied, "/srv/shop/_dat\\lista.dat", "the folder listing could not be written");
#ifdef _WIN32
  EXPECT_STREQ(error.what(), "Permission denied: \\srv\\shop\\_dat\\lista.dat (the folder listing could not be written)");
#else
  EXPECT_STREQ(error.what(), "Permission denied: /srv/shop/_dat/lista.dat (the folder listing could not be written)");
#endif
}

}  // namespace
}  // namespace dos
