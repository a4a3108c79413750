// Where the cut archive's data ends, and a checksum of the bytes just before a point of it.
//
// The byte 1Ah ends the data of a file for every reader. Appending begins at the first 1Ah among the
// last 128 bytes, or else at the end of the file; so a 1Ah further from the end than that would leave
// every appended record behind the end of the data, where the duplicate check and every reader stop
// short of it. The append refuses such an archive (refuseStrayEndMark), and the rollback journal
// (archive_journal.h) proves with the checksum that it describes the archive it would cut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/files.h"

namespace kestul {

struct ArchiveExtent {
  uint64_t length = 0;   // bytes in the file
  uint64_t dataEnd = 0;  // the offset of the first 1Ah, or `length` when there is none
};

// Reads the archive from its start up to its first 1Ah, and skips what follows it. A missing file
// is "File not found" naming it.
ArchiveExtent measureArchive(dos::InputFile& archive);

// The length of the file; nothing of it is read.
uint64_t lengthOf(dos::InputFile& archive);

// How many bytes before a point the checksum covers.
inline constexpr uint64_t kChecksumSpan = uint64_t{64} << 10;

// The checksum of no bytes at all, as of an archive not there yet.
inline constexpr uint64_t kChecksumOfNothing = 14695981039346656037ull;

// The 64-bit FNV-1a of the bytes [end - min(end, kChecksumSpan), end) of the archive, which is read
// from its start: the bytes before the span are skipped, not read. Empty (nullopt) when the file
// ends before `end` or a 1Ah lies in the span; a 1Ah before the span is not seen (the caller knows
// where the data ends).
//
// It proves that the last bytes before `end` are those noted; together with the length this tells
// one archive from another, and an archive from itself before or after another append. It does not
// prove anything of the bytes before the span: an archive that differs from the noted one only there
// has the same checksum.
std::optional<uint64_t> checksumBefore(dos::InputFile& archive, uint64_t end);

// True when the data ends (a 1Ah) more than 128 bytes before the end of the file, that is before the
// position where an append would begin.
bool endsBeforeAppendPosition(const ArchiveExtent& extent);

// "an end-of-file mark (1Ah) at byte offset 100 of 2178 ends its data": where and how far from the end.
std::string describeDataEnd(const ArchiveExtent& extent);

// Refuses an append behind a stray end-of-file mark: "Input past end of file" naming the archive,
// with the byte offset of the mark (counted from 0) in the detail. Nothing is written.
void refuseStrayEndMark(const ArchiveExtent& extent, std::string_view archive);

// Measures the archive (which must exist) and refuses it as refuseStrayEndMark does.
ArchiveExtent requireAppendableArchive(dos::FileSystem& files, std::string_view archive);

}  // namespace kestul
