// The end-of-file mark: the byte 1Ah ends the data of any file the programs read, wherever it stands,
// and an append to a file that holds one writes over it (files.h).
#pragma once

namespace dos {

inline constexpr char kEndOfFileMark = 0x1A;

}  // namespace dos
