// The manual pages the build makes from the commands' --help (help2man): each is there, man shows it
// without a warning, and every option of the help is on it.
#include <gtest/gtest.h>

#include <regex>

#include "support/test_support.h"

namespace {

using namespace testing_support;

TEST(ManualPages, EachCommandsPageShowsEveryOptionOfItsHelp) {
#if !defined(MANUAL_PAGES_DIR)
  GTEST_SKIP() << "no manual pages in this build (a cross build, or help2man missing)";
#else
  if (!fs::exists("/usr/bin/man")) GTEST_SKIP() << "no man here (apt-get install man-db)";
  const std::string tools = TOOLS_BINARY_DIR;
  const std::pair<std::string, std::string> commands[] = {
      {"kestul", KESTUL_BINARY},
      {"sorpa043", SORPA_BINARY},
      {"kestul-setup", tools + "/setup/kestul-setup"},
      {"archive_csv", tools + "/archive_csv/archive_csv"},
      {"sample_export", tools + "/sample_export/sample_export"},
      {"sample_drawings", tools + "/sample_drawings/sample_drawings"},
  };
  // An empty scratch folder serves as the working folder of man and of each command run for its
  // help.
  TempDir dir;
  for (const auto& [name, program] : commands) {
    SCOPED_TRACE(name);
    const fs::path page = fs::path(MANUAL_PAGES_DIR) / (name + ".1");
    // A missing page ends the whole test here, so the commands after it in the table go unchecked.
    ASSERT_TRUE(fs::exists(page));
    ASSERT_TRUE(fs::exists(page.string() + ".gz"));
    // With -l man formats this very file instead of searching its manual path, and MANWIDTH fixes
    // the line width; warnings would arrive on stderr, hence the check that it is empty.
    RunResult shown = runBinary("/usr/bin/man", {"--warnings", "-l", page.string()}, dir.path(), {{"MANWIDTH", "80"}});
    EXPECT_EQ(shown.exitStatus, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_NE(shown.out.find("NAME"), std::string::npos) << shown.out;
    const std::string help = runBinary(program, {"--help"}, dir.path()).out;
    // Only options that open an indented line count; group 3 is the long name, so "  -h, --help
    // text" yields "--help", and a line with a short option alone is passed over.
    static const std::regex option("(^|\\n) +(-[a-z], )?(--[a-z-]+)");
    int options = 0;
    for (std::sregex_iterator found(help.begin(), help.end(), option), end; found != end; ++found, ++options)
      EXPECT_NE(shown.out.find((*found)[3].str()), std::string::npos) << (*found)[3].str();
    // Without this, help that is empty or laid out differently would match nothing and the loop
    // would pass unnoticed.
    EXPECT_GE(options, 1) << help;
  }
#endif
}

}  // namespace
