#include "import/archive/archive_pool.h"

#include <algorithm>

namespace kestul {

PiecePool::PiecePool(unsigned workers) : workers_(std::clamp(workers, 1u, kMostWorkers)) {}

PiecePool::~PiecePool() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_.store(true);
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void PiecePool::run(size_t first, size_t last, const Work& work, unsigned wanted, const Done* done) {
  if (first >= last) return;
  const unsigned taking = wanted == 0 ? workers_ : std::min(wanted, workers_);
  next_.store(first);
  last_.store(last);
  if (taking > 1) {
    std::lock_guard<std::mutex> hold(lock_);
    if (threads_.empty()) {
      threads_.reserve(workers_ - 1);
      for (unsigned worker = 1; worker < workers_; ++worker) threads_.emplace_back([this, worker] { serve(worker); });
    }
    work_ = &work;
    done_ = done;
    helpers_ = taking - 1;
    busy_.store(helpers_);
    round_.fetch_add(1);  // releases work_, helpers_, busy_, next_ and last_ to the workers that see it
  }
  if (taking > 1) started_.notify_all();
  take(work, done, 0);
  if (taking > 1) {
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold, [&] { return busy_.load() == 0; });
    work_ = nullptr;
    done_ = nullptr;
  }
}

void PiecePool::serve(unsigned worker) {
  uint64_t seen = 0;
  for (;;) {
    const Work* work;
    const Done* done;
    {
      std::unique_lock<std::mutex> hold(lock_);
      started_.wait(hold, [&] { return quit_.load() || round_.load() != seen; });
      if (quit_.load()) return;
      // The round as it stands under the lock, with its helpers and work: a round that this thread
      // saw begin may have ended without it already (it was not wanted there), and another begun.
      seen = round_.load();
      if (worker > helpers_) continue;  // not wanted in this round
      work = work_;
      done = done_;
    }
    take(*work, done, worker);
    if (busy_.fetch_sub(1) == 1) {
      std::lock_guard<std::mutex> hold(lock_);
      finished_.notify_one();
    }
  }
}

void PiecePool::take(const Work& work, const Done* done, unsigned worker) {
  for (size_t piece; (piece = next_.fetch_add(1)) < last_.load();) {
    if (work(piece, worker)) continue;
    // No piece behind this one is handed out; those already out are done.
    for (size_t last = last_.load(); piece + 1 < last && !last_.compare_exchange_weak(last, piece + 1);) {
    }
  }
  if (done != nullptr) (*done)(worker);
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

}  // namespace kestul
