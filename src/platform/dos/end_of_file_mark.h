// The end-of-file mark: the byte 1Ah ends the data of any file the programs read, wherever it stands,
// and an append to a file that holds one among its last kAppendWindow bytes writes over it (files.h).
#pragma once

#include <cstdint>

namespace dos {

inline constexpr char kEndOfFileMark = 0x1A;

// How far back from a file's end an append looks for an end-of-file mark to write over.
inline constexpr uint64_t kAppendWindow = 128;

}  // namespace dos
