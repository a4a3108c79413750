// The duplicate check's pass over the cut archive: which registration keys some archive record holds.
//
// The archive is read from its first byte, 33 fields to a record, with exactly the field rules of
// TextReader::readField and the end mark of text_record.h.
// Records of the shape the append writes, every field in double quotes on a line of its own, are
// taken many bytes at a time and only their key fields looked at; anything else (an unquoted field, a
// blank, a NUL, a stray line end, the end of the data) is read field by field as text_record.h reads
// it, and the fast reading takes over again at the next record of the plain shape.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "common/cut_record.h"
#include "platform/files.h"

namespace kestul {

// A registration key: the texts of fields 1, 2, 3, 26 and 11 of a cut record (cut_record.h).
using RegistrationKey = suite::RegistrationKey;

enum class ArchiveMatch { NoKeyFound, SomeKeyFound };

inline constexpr size_t kArchiveScanBuffer = size_t{1} << 18;

// Reads the archive once and tells whether the key of some record equals one of `keys` (all five
// texts byte for byte). The reading ends as soon as every key has been met, or at the end of the data
// between two records. Reaching the end of the data inside a record while some key is still unmet is
// "Input past end of file" naming the archive's path; read errors of the file go on as they are.
//
// Memory: one buffer of `bufferSize` bytes (128 at least), whatever the size of the archive; a record
// longer than half the buffer is read field by field. Nothing is kept of fields outside the key.
ArchiveMatch scanArchive(dos::InputFile& archive, std::span<const RegistrationKey> keys,
                         size_t bufferSize = kArchiveScanBuffer);

}  // namespace kestul
