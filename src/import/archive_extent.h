// Where the cut archive's data ends, and a checksum of its bytes: one plain pass over the file.
//
// The byte 1Ah ends the data of a file for every reader. Appending begins at the first 1Ah among the
// last 128 bytes, or else at the end of the file; so a 1Ah further from the end than that would leave
// every appended record behind the end of the data, where the duplicate check and every reader stop
// short of it. The append refuses such an archive (requireAppendableArchive), and the rollback
// journal (archive_journal.h) proves with the checksum that it describes the archive it would cut.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kestul {

// The checksum of no bytes at all, as of an archive not there yet.
inline constexpr uint64_t kChecksumOfNothing = 14695981039346656037ull;

struct ArchiveExtent {
  uint64_t length = 0;                   // bytes in the file
  uint64_t dataEnd = 0;                  // the offset of the first 1Ah, or `length` when there is none
  uint64_t checksum = kChecksumOfNothing;  // 64-bit FNV-1a of the bytes before min(dataEnd, the limit asked for)
};

inline constexpr uint64_t kWholeData = std::numeric_limits<uint64_t>::max();

// Reads the archive from its start to its end. A missing file is "File not found" naming it.
ArchiveExtent measureArchive(dos::InputFile& archive, uint64_t checksumLimit = kWholeData);

// True when the data ends (a 1Ah) more than 128 bytes before the end of the file, that is before the
// position where an append would begin.
bool endsBeforeAppendPosition(const ArchiveExtent& extent);

// "an end-of-file mark (1Ah) at byte offset 100 of 2178 ends its data": where and how far from the end.
std::string describeDataEnd(const ArchiveExtent& extent);

// Measures the archive (which must exist) for an append, and refuses one behind a stray end-of-file
// mark: "Input past end of file" naming the archive, with the byte offset of the mark (counted from 0)
// in the detail. Nothing is written. A `checksumLimit` of 0 makes it a quick look for the mark alone.
ArchiveExtent requireAppendableArchive(dos::FileSystem& files, std::string_view archive,
                                       uint64_t checksumLimit = kWholeData);

}  // namespace kestul
