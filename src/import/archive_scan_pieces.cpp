/*
 * Worker threads process numbered pieces in parallel, kept within a window of the piece the
 * consumer has reached. The free functions settle the piece size, whether threads are worth using,
 * and how to fill a buffer at an offset. Workers draw numbers from a shared counter, and taken()
 * moves the window on; both happen under one lock.
 */
#include "import/archive_scan_pieces.h"

#include <algorithm>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace kestul {

namespace {

constexpr unsigned kMostThreads = 8;
constexpr size_t kSmallestPiece = 128;

}  // namespace

void PieceSignal::pause() {
#if defined(__x86_64__) || defined(_M_X64)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

size_t pieceBytes(const PieceLimits& limits) {
  // Rounded up to a multiple of 64: 130 gives 193 / 64 = 3 blocks, so 192. Anything under 128
  // becomes 128.
  return (std::max(limits.pieceSize, kSmallestPiece) + 63) / 64 * 64;
}

unsigned pieceWorkers(dos::InputFile& file, const PieceLimits& limits) {
  // An unknown processor count is reported as 0 and clamped to 1, which ends in 0 workers. A count
  // set in the limits is not capped.
  const unsigned threads =
      limits.threads != 0 ? limits.threads : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  if (threads < 2 || !file.readsAt()) return 0;
  // Long enough when its last byte below the limit is there.
  char last;
  if (limits.sequentialBelow > 0 && file.readAt(limits.sequentialBelow - 1, &last, 1) == 0) return 0;
  return threads;
}

// Short reads are continued, so a result below size means readAt returned 0.
size_t readFully(dos::InputFile& file, uint64_t offset, char* buffer, size_t size) {
  size_t have = 0;
  while (have < size) {
    const size_t got = file.readAt(offset + have, buffer + have, size - have);
    if (got == 0) break;
    have += got;
  }
  return have;
}

PieceWorkers::PieceWorkers(unsigned threads, size_t window, Work work)
    : work_(std::move(work)), window_(std::max<size_t>(window, 1)) {
  threads_.reserve(threads);
  for (unsigned worker = 0; worker < threads; ++worker) threads_.emplace_back([this, worker] { run(worker); });
}

PieceWorkers::~PieceWorkers() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Set under the lock so that a worker about to sleep cannot miss it. A piece already begun is
    // finished before join returns.
    stopped_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PieceWorkers::taken(size_t piece) {
  bool waited;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A worker waits only when the window is full, that is for this very piece.
    waited = next_ >= taken_ + window_;
    taken_ = piece;
  }
  if (waited) changed_.notify_all();
}

void PieceWorkers::run(unsigned worker) {
  for (;;) {
    size_t piece;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // With taken_ at 2 and a window of 4, pieces up to 5 may start.
      changed_.wait(hold, [&] { return stopped_ || next_ < taken_ + window_; });
      if (stopped_) return;
      piece = next_++;
    }
    // Runs outside the lock, so pieces may finish out of order. Numbers have no upper bound here,
    // so the work must cope with any piece it is given.
    work_(piece, worker);
  }
}

}  // namespace kestul
