// The archive read in pieces on several threads at once (InputFile::readAt), for the passes over all
// of it: the end-mark pass (archive_extent.h) and the duplicate check (archive_scan.h). Workers take
// the pieces in order and each keeps what it found in its piece; the findings are looked at in piece
// order, so that the answer is the one reading from start to end gives.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dos/files.h"

namespace kestul {

struct PieceLimits {
  // Bytes of a piece (rounded up to a multiple of 64, 128 at least).
  size_t pieceSize = size_t{256} << 10;
  // Worker threads; 0: as many as the processor has, 8 at most.
  unsigned threads = 0;
  // A file shorter than this is read from start to end on the caller's thread.
  uint64_t sequentialBelow = uint64_t{4} << 20;
  // The pieces that the duplicate check holds at once for each worker: each is kept from its shape
  // check to its records, so that it is read once.
  unsigned piecesPerWorker = 2;
};

// How many workers read `file` in pieces: 0 when it is read from start to end instead (no positional
// reads, a single thread, or a small file).
unsigned pieceWorkers(dos::InputFile& file, const PieceLimits& limits);

// The piece size that `limits` asks for, rounded as PieceLimits says.
size_t pieceBytes(const PieceLimits& limits);

// Reads `size` bytes at `offset`, repeating short reads; fewer only at the end of the file.
size_t readFully(dos::InputFile& file, uint64_t offset, char* buffer, size_t size);

// Worker threads for runs over pieces. run() hands out the pieces of a range in order, each to one
// worker, and returns when every piece handed out is done; the workers wait in between, so that a
// run costs two signals however many pieces it holds. `work(piece, worker)` (worker: 0 to threads - 1,
// for buffers of its own) runs without a lock, must not throw (it keeps its errors with its findings)
// and returns false to stop the handing out behind its piece.
class PiecePool {
 public:
  using Work = std::function<bool(size_t piece, unsigned worker)>;
  explicit PiecePool(unsigned threads);
  ~PiecePool();
  PiecePool(const PiecePool&) = delete;
  PiecePool& operator=(const PiecePool&) = delete;

  void run(size_t first, size_t last, const Work& work);

 private:
  void serve(unsigned worker);

  std::mutex lock_;
  std::condition_variable started_;
  std::condition_variable finished_;
  const Work* work_ = nullptr;
  uint64_t round_ = 0;
  unsigned busy_ = 0;
  bool quit_ = false;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> last_{0};
  std::vector<std::thread> threads_;
};

}  // namespace kestul
