#include "import/archive/archive_extent.h"

#include <cstring>
#include <mutex>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "platform/dos/end_of_file_mark.h"
#include "platform/dos/error.h"

namespace kestul {

namespace {

constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr uint64_t kToTheEnd = std::numeric_limits<uint64_t>::max();

uint64_t fnv1a(uint64_t hash, const char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= kFnvPrime;
  }
  return hash;
}

// What the pieces read tell: where the first 1Ah is, or where the file ended without one.
struct PieceEnd {
  bool mark = false;
  uint64_t at = 0;  // the mark's offset, or the file's end
};

// The archive in pieces on `threads` workers, each piece looked through for the mark. The first piece
// (in file order) that holds a mark, ends short or fails to be read decides; the handing out stops
// behind any such piece, and every piece before it is read whole.
PieceEnd measureInPieces(dos::InputFile& archive, const PieceLimits& limits, unsigned threads) {
  const size_t size = pieceBytes(limits);
  std::vector<std::vector<char>> buffers(threads, std::vector<char>(size));
  std::mutex lock;
  size_t decisive = SIZE_MAX;  // the first piece that ends the reading, under `lock`
  PieceEnd end;
  std::exception_ptr error;
  PiecePool(threads).run(0, SIZE_MAX, [&](size_t index, unsigned worker) {
    PieceEnd found;
    std::exception_ptr failed;
    const uint64_t start = uint64_t{index} * size;
    try {
      char* bytes = buffers[worker].data();
      const size_t got = readFully(archive, start, bytes, size);
      if (const void* mark = std::memchr(bytes, dos::kEndOfFileMark, got)) {
        found = {true, start + static_cast<uint64_t>(static_cast<const char*>(mark) - bytes)};
      } else if (got < size) {
        found = {false, start + got};
      } else {
        return true;
      }
    } catch (...) {
      failed = std::current_exception();
    }
    std::lock_guard<std::mutex> hold(lock);
    if (index < decisive) {
      decisive = index;
      end = found;
      error = failed;
    }
    return false;
  });
  if (error) std::rethrow_exception(error);
  return end;
}

}  // namespace

ArchiveExtent measureArchive(dos::InputFile& archive, const PieceLimits& pieces) {
  ArchiveExtent extent;
  if (const unsigned threads = pieceWorkers(archive, pieces)) {
    const PieceEnd end = measureInPieces(archive, pieces, threads);
    if (end.mark) {
      extent.dataEnd = end.at;
      extent.length = archive.skip(kToTheEnd);
      return extent;
    }
    // Read on from where the pieces ended, as the file may have grown since.
    extent.length = archive.skip(end.at);
  }
  std::vector<char> buffer(size_t{1} << 18);
  for (;;) {
    const size_t got = archive.read(buffer.data(), buffer.size());
    if (got == 0) {
      extent.dataEnd = extent.length;
      return extent;
    }
    if (const void* mark = std::memchr(buffer.data(), dos::kEndOfFileMark, got)) {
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
  const uint64_t start = end > kChecksumSpan ? end - kChecksumSpan : 0;
  if (archive.skip(start) != start) return std::nullopt;
  std::vector<char> span(static_cast<size_t>(end - start));
  for (size_t have = 0; have < span.size();) {
    const size_t got = archive.read(span.data() + have, span.size() - have);
    if (got == 0) return std::nullopt;
    have += got;
  }
  if (std::memchr(span.data(), dos::kEndOfFileMark, span.size()) != nullptr) return std::nullopt;
  return fnv1a(kChecksumOfNothing, span.data(), span.size());
}

bool endsBeforeAppendPosition(const ArchiveExtent& extent) {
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
