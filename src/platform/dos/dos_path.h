// DOS path texts taken apart: drive letter, leading separator, components.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct DosPath {
  char drive = 0;         // upper-case drive letter, or 0
  bool rooted = false;    // begins with a separator (after the drive, if any)
  std::vector<std::string> components;  // empty components are dropped
};

DosPath parseDosPath(std::string_view text);

// Splits a path into its folder part (with the separator that ends it) and its last component:
// "A:\X\*.TXT" gives "A:\X\" and "*.TXT"; "A:*.TXT" gives "A:" and "*.TXT".
struct FolderAndName {
  std::string folder;
  std::string name;
};
FolderAndName splitFolder(std::string_view text);

}  // namespace dos
