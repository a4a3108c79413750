#include "import/archive/archive_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace kestul {
namespace {

// Every piece is done once, on the workers asked for, in runs one after another; a stop hands out
// nothing behind the stopping piece, and the pieces before it are all done.
TEST(PiecePoolTest, EachPieceOnceAndNothingBehindAStop) {
  PiecePool pool(4);
  EXPECT_EQ(pool.workers(), 4u);
  for (int round = 0; round < 50; ++round) {
    const size_t first = static_cast<size_t>(round % 3);
    const size_t last = first + 200 + static_cast<size_t>(round);
    const unsigned wanted = 1 + static_cast<unsigned>(round % 4);
    std::vector<std::atomic<int>> done(last);
    std::mutex lock;
    std::set<unsigned> workers;
    const size_t stopAt = round % 2 == 0 ? SIZE_MAX : first + 100;
    pool.run(first, last, [&](size_t piece, unsigned worker) {
      ++done[piece];
      std::lock_guard<std::mutex> hold(lock);
      workers.insert(worker);
      return piece != stopAt;
    }, wanted);
    for (size_t piece = 0; piece < last; ++piece) {
      const bool wantedDone = piece >= first && piece <= std::min(stopAt, last - 1);
      if (wantedDone) {
        ASSERT_EQ(done[piece].load(), 1) << "round " << round << ", piece " << piece;
      } else if (piece < first) {
        ASSERT_EQ(done[piece].load(), 0) << "round " << round << ", piece " << piece;
      } else {
        ASSERT_LE(done[piece].load(), 1) << "round " << round << ", piece " << piece;  // handed out before the stop
      }
    }
    for (unsigned worker : workers) EXPECT_LT(worker, wanted) << "round " << round;
  }
}

// Many short runs one after another, each wanting another number of workers: a thread that was not
// wanted in one run and wakes late takes part in the next at most once, and each piece is done once.
TEST(PiecePoolTest, ShortRunsWithChangingWorkersDoEachPieceOnce) {
  PiecePool pool(4);
  for (int round = 0; round < 5000; ++round) {
    const size_t last = 1 + static_cast<size_t>(round % 13);
    const unsigned wanted = 1 + static_cast<unsigned>(round % 4);
    std::vector<std::atomic<int>> done(last);
    std::atomic<bool> strange{false};
    pool.run(0, last, [&](size_t piece, unsigned worker) {
      if (worker >= wanted) strange = true;
      ++done[piece];
      return true;
    }, wanted);
    ASSERT_FALSE(strange.load()) << "round " << round;
    for (size_t piece = 0; piece < last; ++piece) ASSERT_EQ(done[piece].load(), 1) << "round " << round << ", piece " << piece;
  }
}

// One worker (a process held to one processor): every piece on the caller's thread.
TEST(PiecePoolTest, OneWorkerIsTheCallersThread) {
  PiecePool pool(1);
  const std::thread::id caller = std::this_thread::get_id();
  int pieces = 0;
  pool.run(0, 100, [&](size_t, unsigned worker) {
    EXPECT_EQ(worker, 0u);
    EXPECT_EQ(std::this_thread::get_id(), caller);
    ++pieces;
    return true;
  });
  EXPECT_EQ(pieces, 100);
  EXPECT_EQ(PiecePool(0).workers(), 1u);
  EXPECT_EQ(PiecePool(100).workers(), kMostWorkers);
}

}  // namespace
}  // namespace kestul
