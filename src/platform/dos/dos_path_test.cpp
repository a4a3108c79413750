/*
 * Checks the two path functions with tables of texts and expected results, one loop per table. The
 * backslashes are doubled for C++, so "C:\\ABC" is the text C:\ABC. Each expectation prints the
 * text, which tells the failing row.
 */
#include "platform/dos/dos_path.h"

#include <gtest/gtest.h>

namespace {

// The rows pair near neighbours that must differ: "A:" is rooted though it has no separator, while
// "1:\X" keeps "1:" as a plain component because a digit names no drive.
TEST(DosPath, TakesDriveRootAndComponentsApart) {
  const struct {
    const char* text;
    char drive;
    bool rooted;
    std::vector<std::string> components;
  } cases[] = {
      {"C:\\ABC\\_dat\\path.dat", 'C', true, {"ABC", "_dat", "path.dat"}},
      {"a:/optim1.txt", 'A', true, {"optim1.txt"}},           // lower-case letter, "/" separator
      {"A:OPTIM1.TXT", 'A', true, {"OPTIM1.TXT"}},            // a drive's current folder is its root
      {"A:", 'A', true, {}},
      {"A:\\", 'A', true, {}},
      {"\\srv\\shop", 0, true, {"srv", "shop"}},
      {"/srv/shop/_dat\\lista.dat", 0, true, {"srv", "shop", "_dat", "lista.dat"}},  // mixed separators
      {"_tmp\\simia00.tmp", 0, false, {"_tmp", "simia00.tmp"}},
      {"C:\\\\ABC//_dat\\", 'C', true, {"ABC", "_dat"}},     // empty components dropped
      {"\\", 0, true, {}},
      {"", 0, false, {}},
      {"1:\\X", 0, false, {"1:", "X"}},                       // no drive without a letter
      {"AB:\\X", 0, false, {"AB:", "X"}},
      {".\\..\\X", 0, false, {".", "..", "X"}},              // . and .. are components like any other
  };
  // EXPECT rather than ASSERT lets the remaining rows run after one fails.
  for (const auto& c : cases) {
    dos::DosPath path = dos::parseDosPath(c.text);
    EXPECT_EQ(path.drive, c.drive) << c.text;
    EXPECT_EQ(path.rooted, c.rooted) << c.text;
    EXPECT_EQ(path.components, c.components) << c.text;
  }
}

// Joining folder and name gives back the text in each row, so nothing is dropped or normalised,
// not even mixed separators.
TEST(DosPath, SplitsFolderFromLastComponent) {
  const struct {
    const char* text;
    const char* folder;
    const char* name;
  } cases[] = {
      {"A:\\X\\*.TXT", "A:\\X\\", "*.TXT"},
      {"A:*.TXT", "A:", "*.TXT"},
      {"A:\\", "A:\\", ""},
      {"_dwg/x.bmp", "_dwg/", "x.bmp"},
      {"C:\\ABC/_tmp\\", "C:\\ABC/_tmp\\", ""},  // a folder given with its closing separator
      {"lista.dat", "", "lista.dat"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    dos::FolderAndName parts = dos::splitFolder(c.text);
    EXPECT_EQ(parts.folder, c.folder) << c.text;
    EXPECT_EQ(parts.name, c.name) << c.text;
  }
}

}  // namespace
