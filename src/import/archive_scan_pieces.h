// The archive read in pieces on several threads at once (InputFile::readAt), for the passes over all
// of it: the end-mark pass (archive_extent.h) and the duplicate check (archive_scan.h). Workers take
// the pieces in order and each publishes what it found in its piece; the caller takes the findings in
// piece order and decides, so that the answer is the one reading from start to end gives.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/files.h"

namespace kestul {

struct PieceLimits {
  // Bytes of a piece (rounded up to a multiple of 64, 128 at least).
  size_t pieceSize = size_t{512} << 10;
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

// A number that one thread sets and one other waits for (a piece's step: its number plus one). A
// piece takes tens of microseconds, so the waiter looks again and again for a while before it sleeps:
// a sleep and a wakeup for every piece would cost more than the work.
class PieceSignal {
 public:
  // A worker waits for the pieces before its own, a few microseconds; the caller, which takes the
  // pieces one after another, for the next one, which the workers finish at their pace.
  static constexpr int kWorkerLooks = 256;
  static constexpr int kCallerLooks = 1 << 14;

  void set(uint32_t value) {
    value_.store(value);
    // Both sequentially consistent: either the waiter sees the value before it sleeps, or this sees
    // the waiter asleep (and waits for the lock until it truly is).
    if (sleeping_.load()) {
      std::lock_guard<std::mutex> hold(lock_);
      changed_.notify_all();
    }
  }
  // Waits until `ready(value)`, looking `looks` times before it sleeps; returns the value.
  template <typename Ready>
  uint32_t wait(Ready&& ready, int looks = kWorkerLooks) {
    for (int look = 0; look < looks; ++look) {
      const uint32_t value = value_.load();
      if (ready(value)) return value;
      pause();
    }
    std::unique_lock<std::mutex> hold(lock_);
    sleeping_.store(true);
    changed_.wait(hold, [&] { return ready(value_.load()); });
    sleeping_.store(false);
    return value_.load();
  }

 private:
  static void pause();

  std::atomic<uint32_t> value_{0};
  std::atomic<bool> sleeping_{false};
  std::mutex lock_;
  std::condition_variable changed_;
};

// Worker threads that hand out pieces 0, 1, 2, ... in order to `work(piece, worker)` (worker: 0 to
// threads - 1, for buffers of its own), never more than `window` pieces ahead of the first one the
// caller has not taken yet (taken()). The work must not throw: it keeps its errors with its findings,
// and publishes them through signals of its own, each with one waiter. The destructor stops handing
// out pieces and waits for the work in hand.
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
  size_t window_;
  std::mutex lock_;
  std::condition_variable changed_;
  size_t next_ = 0;
  size_t taken_ = 0;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kestul
