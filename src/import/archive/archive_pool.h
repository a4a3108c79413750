// The workers that read the cut archive in pieces (InputFile::readAt): the start-up survey's
// (archive_survey.h, archive_stretch.h), one pool for the import's run (archive_session.h).
//
// The calling thread is worker 0 and takes pieces like the others; the pool starts the other
// workers' threads the first time a run wants more than one worker, so a pool of one worker, or one
// whose runs all want one, never starts a thread. The number of workers is the number of processors
// this process may run on (its affinity mask), at most kMostWorkers; a process held to one processor
// reads on its own thread only.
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

// The most workers a pool has: each holds a part of the archive in memory (the survey two windows of
// 256 KiB with their boundaries and records, some 0.6 MiB, for each worker), which bounds the memory
// of a pass.
inline constexpr unsigned kMostWorkers = 8;

class PiecePool {
 public:
  // `workers` is clamped to 1..kMostWorkers.
  explicit PiecePool(unsigned workers);
  ~PiecePool();
  PiecePool(const PiecePool&) = delete;
  PiecePool& operator=(const PiecePool&) = delete;

  unsigned workers() const { return workers_; }

  // work(piece, worker) for the pieces first, first + 1, ... up to `last` (exclusive), each once,
  // on at most `wanted` workers (0: all); returns when every piece handed out is done. `worker` (0 to
  // workers() - 1) tells the worker's own buffers apart. `work` runs without any lock held, must not
  // throw (it keeps its errors with its findings) and returns false to stop the handing out of the
  // pieces behind its own; pieces handed out before that are still done.
  // `done(worker)`, when given, runs on each worker that took part once it takes no more pieces, before
  // run() returns (for what a worker keeps from one piece to the next).
  using Work = std::function<bool(size_t piece, unsigned worker)>;
  using Done = std::function<void(unsigned worker)>;
  void run(size_t first, size_t last, const Work& work, unsigned wanted = 0, const Done* done = nullptr);

 private:
  void serve(unsigned worker);
  void take(const Work& work, const Done* done, unsigned worker);

  // Invariants. round_ counts the runs that wanted helping threads; the caller sets work_, helpers_,
  // busy_, next_ and last_ before it raises round_ (under lock_, so that a thread asleep on started_
  // cannot miss it), and a thread reads them, with round_ itself, under lock_ once it has seen round_
  // rise, so that it takes them of one round together. Each thread takes part in a round at most once
  // (it remembers the last round it saw), and only threads 1 to helpers_ take part. busy_ is how many of those have not finished their part; the caller waits for it to
  // reach 0 before run() returns (the thread that brings it to 0 wakes it under lock_), so `work_`
  // outlives every use of it and no thread is still taking pieces when the next run sets next_ and
  // last_. A thread waits for a round, and the caller for its end, asleep on the condition (a run is
  // long: a survey's stretch, not a piece). next_ and last_ hand out the pieces: a worker takes next_.fetch_add(1)
  // while it is below last_, and a stop lowers last_ to just behind the stopping piece, so no piece
  // is taken twice and none behind a stop is handed out after it.
  const unsigned workers_;
  std::mutex lock_;
  std::condition_variable started_;
  std::condition_variable finished_;
  const Work* work_ = nullptr;
  const Done* done_ = nullptr;
  std::atomic<uint64_t> round_{0};
  unsigned helpers_ = 0;  // threads taking part in the current round
  std::atomic<unsigned> busy_{0};
  std::atomic<bool> quit_{false};
  std::atomic<size_t> next_{0};
  std::atomic<size_t> last_{0};
  std::vector<std::thread> threads_;
};

// Reads `size` bytes at `offset`, repeating short reads; fewer only at the end of the file.
size_t readFully(dos::InputFile& file, uint64_t offset, char* buffer, size_t size);

}  // namespace kestul
