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
    : work_(std::move(work)), window_(static_cast<uint32_t>(std::max<size_t>(window, 1))) {
  threads_.reserve(threads);
  for (unsigned worker = 0; worker < threads; ++worker) threads_.emplace_back([this, worker] { run(worker); });
}

PieceWorkers::~PieceWorkers() {
  stopped_.store(true);
  taken_.fetch_add(1);  // wakes the workers waiting for the window
  taken_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PieceWorkers::taken(size_t piece) {
  taken_.store(static_cast<uint32_t>(piece), std::memory_order_release);
  taken_.notify_all();
}

void PieceWorkers::run(unsigned worker) {
  while (!stopped_.load()) {
    const uint32_t piece = next_.fetch_add(1);
    for (uint32_t taken; piece >= (taken = taken_.load(std::memory_order_acquire)) + window_;) {
      if (stopped_.load()) return;
      taken_.wait(taken);
    }
    if (stopped_.load()) return;
    work_(piece, worker);
  }
}

}  // namespace kestul
