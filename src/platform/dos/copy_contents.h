// A whole file's bytes copied through the file services: the copy command, a move onto another file
// system, and the import's second try at copying an export in all copy so.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/dos/files.h"

namespace dos {

// Writes everything `in` has left to `out`, 64 KiB at a time.
inline void copyContents(InputFile& in, OutputFile& out) {
  std::vector<char> buffer(size_t{1} << 16);
  while (size_t got = in.read(buffer.data(), buffer.size())) out.write(std::string_view(buffer.data(), got));
}

}  // namespace dos
