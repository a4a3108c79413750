#include "import/archive_scan_pieces.h"

#include <algorithm>

namespace kestul {

namespace {

constexpr unsigned kMostThreads = 8;
constexpr size_t kSmallestPiece = 128;

}  // namespace

size_t pieceBytes(const PieceLimits& limits) {
  return (std::max(limits.pieceSize, kSmallestPiece) + 63) / 64 * 64;
}

unsigned pieceWorkers(dos::InputFile& file, const PieceLimits& limits) {
  const unsigned threads =
      limits.threads != 0 ? limits.threads : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  if (threads < 2 || !file.readsAt()) return 0;
  // Long enough when its last byte below the limit is there.
  char last;
  if (limits.sequentialBelow > 0 && file.readAt(limits.sequentialBelow - 1, &last, 1) == 0) return 0;
  return threads;
}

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
  stop();
  for (std::thread& thread : threads_) thread.join();
}

void PieceWorkers::taken(size_t piece) {
  announce([&] { taken_ = std::max(taken_, piece); });
}

void PieceWorkers::stop() {
  announce([&] { stopped_ = true; });
}

void PieceWorkers::run(unsigned worker) {
  for (;;) {
    size_t piece;
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [&] { return stopped_ || next_ < taken_ + window_; });
      if (stopped_) return;
      piece = next_++;
    }
    work_(piece, worker);
  }
}

}  // namespace kestul
