/*
 * Reads an archive front to back to learn its length, where its data ends and a checksum of its
 * leading data, then judges whether records may be appended. The refusal rests wholly on that
 * measurement: a mark too far before the file's end raises an error, otherwise the extent goes
 * back to the caller.
 */
#include "import/archive_extent.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/end_of_file_mark.h"
#include "platform/error.h"

namespace kestul {

namespace {

constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr uint64_t kAppendWindow = 128;  // where an append looks for a mark to write over (files.h)

uint64_t fnv1a(uint64_t hash, const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    // The cast keeps bytes from 80h up from being sign-extended into the hash's upper bits where
    // char is signed.
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= kFnvPrime;
  }
  return hash;
}

}  // namespace

ArchiveExtent measureArchive(dos::InputFile& archive, uint64_t checksumLimit) {
  ArchiveExtent extent;
  bool markSeen = false;
  std::vector<char> buffer(size_t{1} << 18);
  for (;;) {
    const size_t got = archive.read(buffer.data(), buffer.size());
    if (got == 0) break;
    size_t hashed = got;
    if (!markSeen) {
      if (const void* mark = std::memchr(buffer.data(), dos::kEndOfFileMark, got)) {
        markSeen = true;
        hashed = static_cast<size_t>(static_cast<const char*>(mark) - buffer.data());
        // The length still excludes this buffer here, so it serves as the buffer's file offset.
        extent.dataEnd = extent.length + hashed;
      }
      // Also keeps the subtraction from wrapping. With a limit of 300000, the first full buffer
      // hashes 262144 bytes, the second 37856.
      if (extent.length < checksumLimit) {
        hashed = static_cast<size_t>(std::min<uint64_t>(hashed, checksumLimit - extent.length));
        extent.checksum = fnv1a(extent.checksum, buffer.data(), hashed);
      }
    }
    extent.length += got;
  }
  if (!markSeen) extent.dataEnd = extent.length;
  return extent;
}

// The length test comes first so that the subtraction can't wrap. At length 1000, a data end of
// 871 is refused and 872 passes.
bool endsBeforeAppendPosition(const ArchiveExtent& extent) {
  return extent.length > kAppendWindow && extent.dataEnd < extent.length - kAppendWindow;
}

std::string describeDataEnd(const ArchiveExtent& extent) {
  return "an end-of-file mark (1Ah) at byte offset " + std::to_string(extent.dataEnd) + " of " +
         std::to_string(extent.length) + " ends its data";
}

ArchiveExtent requireAppendableArchive(dos::FileSystem& files, std::string_view archive, uint64_t checksumLimit) {
  std::unique_ptr<dos::InputFile> in = files.openInput(archive);
  ArchiveExtent extent = measureArchive(*in, checksumLimit);
  if (endsBeforeAppendPosition(extent)) {
    throw dos::Error(dos::ErrorCode::InputPastEndOfFile, std::string(archive),
                     describeDataEnd(extent) +
                         "; records appended behind it could never be read, so nothing was appended and the "
                         "stick file stays");
  }
  return extent;
}

}  // namespace kestul
