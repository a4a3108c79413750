/*
 * Runs work over numbered pieces of a file on threads that live as long as their pool, with
 * helpers that choose the thread count and piece size. A run sets the range and raises the round
 * under the lock; woken workers then draw piece numbers from an atomic counter, and the last to
 * finish wakes the caller. This shared state serves one run at a time.
 */
#include "import/archive/archive_scan_pieces.h"

#include <algorithm>

namespace kestul {

namespace {

constexpr unsigned kMostThreads = 8;
constexpr size_t kSmallestPiece = 128;

}  // namespace

size_t pieceBytes(const PieceLimits& limits) {
  // A pieceSize of 200 gives 263 / 64 * 64 = 256; 128 stays 128.
  return (std::max(limits.pieceSize, kSmallestPiece) + 63) / 64 * 64;
}

unsigned pieceWorkers(dos::InputFile& file, const PieceLimits& limits) {
  // hardware_concurrency() may return 0, which the clamp turns into 1 and the next check into no
  // workers.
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

PiecePool::PiecePool(unsigned threads) {
  threads_.reserve(threads);
  for (unsigned worker = 0; worker < threads; ++worker) threads_.emplace_back([this, worker] { serve(worker); });
}

PiecePool::~PiecePool() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PiecePool::run(size_t first, size_t last, const Work& work) {
  if (first >= last) return;
  std::unique_lock<std::mutex> hold(lock_);
  next_.store(first);
  last_.store(last);
  work_ = &work;
  // Every thread is counted, even one that will draw no piece, so none still uses `work` once
  // run() returns.
  busy_ = static_cast<unsigned>(threads_.size());
  ++round_;
  started_.notify_all();
  finished_.wait(hold, [&] { return busy_ == 0; });
  work_ = nullptr;
}

void PiecePool::serve(unsigned worker) {
  uint64_t seen = 0;
  for (;;) {
    const Work* work;
    {
      std::unique_lock<std::mutex> hold(lock_);
      started_.wait(hold, [&] { return quit_ || round_ != seen; });
      if (quit_) return;
      seen = round_;
      work = work_;
    }
    for (size_t piece; (piece = next_.fetch_add(1)) < last_.load();) {
      if ((*work)(piece, worker)) continue;
      // No piece behind this one is handed out; those already out are done.
      for (size_t last = last_.load(); piece + 1 < last && !last_.compare_exchange_weak(last, piece + 1);) {
      }
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (--busy_ == 0) finished_.notify_one();
  }
}

}  // namespace kestul
