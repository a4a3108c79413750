// The archive read in pieces on several threads at once (InputFile::readAt), for the passes over all
// of it: the end-mark pass (archive_extent.h) and the duplicate check (archive_scan.h). Workers take
// the pieces in order and each publishes what it found in its piece; the caller takes the findings in
// piece order and decides, so that the answer is the one reading from start to end gives.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace kestul {

struct PieceLimits {
  // Bytes of a piece (rounded up to a multiple of 64, 128 at least).
  size_t pieceSize = size_t{256} << 10;
  // Worker threads; 0: as many as the processor has, 8 at most.
  unsigned threads = 0;
  // A file shorter than this is read from start to end on the caller's thread.
  uint64_t sequentialBelow = uint64_t{4} << 20;
};

// How many workers read `file` in pieces: 0 when it is read from start to end instead (no positional
// reads, a single thread, or a small file).
unsigned pieceWorkers(dos::InputFile& file, const PieceLimits& limits);

// The piece size that `limits` asks for, rounded as PieceLimits says.
size_t pieceBytes(const PieceLimits& limits);

// Reads `size` bytes at `offset`, repeating short reads; fewer only at the end of the file.
size_t readFully(dos::InputFile& file, uint64_t offset, char* buffer, size_t size);

// Worker threads that hand out pieces 0, 1, 2, ... in order to `work(piece, worker)` (worker: 0 to
// threads - 1, for buffers of its own), never more than `window` pieces ahead of the first one the
// caller has not taken yet (taken()). The work must not throw: it keeps its errors with its findings,
// and publishes them through atomics of its own (one waiter each, never a lock that all share). The
// destructor stops handing out pieces and waits for the work in hand.
class PieceWorkers {
 public:
  using Work = std::function<void(size_t piece, unsigned worker)>;
  PieceWorkers(unsigned threads, size_t window, Work work);
  ~PieceWorkers();
  PieceWorkers(const PieceWorkers&) = delete;
  PieceWorkers& operator=(const PieceWorkers&) = delete;

  // The caller has taken the findings of every piece before `piece`: their places in the window are free.
  void taken(size_t piece);

 private:
  void run(unsigned worker);

  Work work_;
  uint32_t window_;
  std::atomic<uint32_t> next_{0};
  std::atomic<uint32_t> taken_{0};
  std::atomic<bool> stopped_{false};
  std::vector<std::thread> threads_;
};

}  // namespace kestul
