/*
 * Measures and checks the archive through inputs that are used up as they are read: each measuring
 * function starts where the input stands and moves it on, so a caller opens the file anew for
 * each. For an append, requireAppendableArchive measures the file and hands the extent to
 * refuseStrayEndMark, which throws or lets it through.
 */
#include "import/archive/archive_extent.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/dos/end_of_file_mark.h"
#include "platform/dos/error.h"

namespace kestul {

namespace {

constexpr uint64_t kFnvPrime = 1099511628211ull;
// Larger than the rest of a file can be, so that a skip of this many stops at the end and its
// result tells how many bytes were passed.
constexpr uint64_t kToTheEnd = std::numeric_limits<uint64_t>::max();

uint64_t fnv1a(uint64_t hash, const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    // Where char is signed, a byte above 7Fh would be sign-extended without the cast and change
    // the upper bits of the hash as well.
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= kFnvPrime;
  }
  return hash;
}

}  // namespace

ArchiveExtent measureArchive(dos::InputFile& archive) {
  ArchiveExtent extent;
  std::vector<char> buffer(size_t{1} << 18);
  for (;;) {
    const size_t got = archive.read(buffer.data(), buffer.size());
    if (got == 0) {
      extent.dataEnd = extent.length;
      return extent;
    }
    if (const void* mark = std::memchr(buffer.data(), dos::kEndOfFileMark, got)) {
      // extent.length still counts only the earlier buffers here. With full reads, a mark behind
      // 300000 bytes is found at 37856 in the second buffer: 262144 + 37856 = 300000.
      extent.dataEnd = extent.length + static_cast<uint64_t>(static_cast<const char*>(mark) - buffer.data());
      extent.length += got + archive.skip(kToTheEnd);
      return extent;
    }
    extent.length += got;
  }
}

uint64_t lengthOf(dos::InputFile& archive) { return archive.skip(kToTheEnd); }

std::optional<uint64_t> checksumBefore(dos::InputFile& archive, uint64_t end) {
  if (end == 0) return kChecksumOfNothing;
  // A short archive is covered from its first byte, and the unsigned subtraction cannot wrap.
  const uint64_t start = end > kChecksumSpan ? end - kChecksumSpan : 0;
  if (archive.skip(start) != start) return std::nullopt;
  std::vector<char> span(static_cast<size_t>(end - start));
  // A read may bring fewer bytes than asked for, so the span is filled piece by piece.
  for (size_t have = 0; have < span.size();) {
    const size_t got = archive.read(span.data() + have, span.size() - have);
    if (got == 0) return std::nullopt;
    have += got;
  }
  if (std::memchr(span.data(), dos::kEndOfFileMark, span.size()) != nullptr) return std::nullopt;
  return fnv1a(kChecksumOfNothing, span.data(), span.size());
}

bool endsBeforeAppendPosition(const ArchiveExtent& extent) {
  // The length is tested first because the subtraction would wrap for a file shorter than the
  // window.
  return extent.length > dos::kAppendWindow && extent.dataEnd < extent.length - dos::kAppendWindow;
}

std::string describeDataEnd(const ArchiveExtent& extent) {
  return "an end-of-file mark (1Ah) at byte offset " + std::to_string(extent.dataEnd) + " of " +
         std::to_string(extent.length) + " ends its data";
}

void refuseStrayEndMark(const ArchiveExtent& extent, std::string_view archive) {
  if (endsBeforeAppendPosition(extent)) {
    throw dos::Error(dos::ErrorCode::InputPastEndOfFile, std::string(archive),
                     describeDataEnd(extent) +
                         "; records appended behind it could never be read, so nothing was appended and the "
                         "stick file stays");
  }
}

ArchiveExtent requireAppendableArchive(dos::FileSystem& files, std::string_view archive) {
  std::unique_ptr<dos::InputFile> in = files.openInput(archive);
  const ArchiveExtent extent = measureArchive(*in);
  refuseStrayEndMark(extent, archive);
  return extent;
}

}  // namespace kestul
