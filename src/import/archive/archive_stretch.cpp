#include "import/archive/archive_stretch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "common/cut_record.h"
#include "import/archive/archive_blocks.h"

namespace kestul {

namespace {

constexpr uint64_t kFields = suite::kCutRecordFields;

// Equal texts: the length, the last 8 bytes (where the job numbers differ), then the rest.
bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() >= 8 && std::memcmp(a.data() + a.size() - 8, b.data() + b.size() - 8, 8) != 0) return false;
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// A moment's pause in a busy wait.
inline void pause() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// What a worker found in its window, handed over in the archive's order.
struct Outcome {
  uint64_t at = 0;            // the window's first byte
  size_t length = 0;          // its bytes
  size_t strict = 0;          // the bytes of its strict pieces
  FoundRecords found;
  bool overrun = false;       // a record whose fields 1 to 3 reach beyond the bytes held
  uint64_t overrunStart = 0;  // its start
  std::exception_ptr error;
};

// One window as a worker holds it: its bytes, its boundaries, its records and what it found.
struct Held {
  size_t window = 0;
  std::vector<char> copy;                // the window's bytes, the 64 before them and the overhang
  const char* bytes = nullptr;           // the window's first byte; the 64 before it are held too
  const char* held = nullptr;            // the end of the bytes held
  std::vector<uint64_t> bits;            // the boundaries of the window's blocks
  std::vector<uint32_t> counts;          // and how many stand before each block (and behind the last)
  std::vector<uint32_t> starts;          // where its records start
  Outcome outcome;
};

// One worker's room, kept from window to window: two windows, so that the worker reads and checks
// its next window while the last one waits for the counts of the windows before it. On cache lines
// of its own, as each worker writes to its room all the time.
struct alignas(128) Room {
  Held windows[2];
  Held* waiting = nullptr;  // a window read and counted, its records not yet found
};

class Stretch {
 public:
  Stretch(dos::InputFile& file, PiecePool& pool, uint64_t start, const StretchLimits& limits,
          const std::function<uint64_t(std::string_view)>& hash, const NoteRecords& note)
      : file_(file),
        pool_(pool),
        start_(start),
        piece_(std::max<size_t>(limits.piece, 128) / 64 * 64),
        window_(std::max<size_t>(limits.window / piece_, 1) * piece_),
        first_(firstLength(start, window_, piece_)),
        longest_(std::max(first_, window_)),
        overhang_(std::max<size_t>(limits.overhang, 64)),
        workers_(limits.workers),
        hash_(hash),
        note_(note),
        rooms_(pool.workers()),
        ring_(kRingPerWorker * size_t{pool.workers()} + 1) {}

  StretchEnd read() {
    const PiecePool::Done done = [&](unsigned worker) { finishWaiting(rooms_[worker]); };
    pool_.run(0, SIZE_MAX, [&](size_t w, unsigned worker) { return window(w, rooms_[worker]); }, workers_, &done);
    if (error_) std::rethrow_exception(error_);
    return end_;
  }

 private:
  // --- One window: read and checked, counted, its records found, handed over -----------------
  //
  // A worker whose window must wait for the counts before it keeps it waiting in its room and reads
  // its next window meanwhile, then finds the records of the waiting one; it holds two windows at
  // most. It reads the next one only when that has a place in the ring at once: the places may all
  // be taken by windows behind its waiting one, which only this worker can hand over.

  bool window(size_t w, Room& room) {
    if (room.waiting != nullptr && !placedNow(w) && !finishWaiting(room)) return false;
    if (room.waiting == nullptr && !roomFor(w)) return false;
    Held& held = room.waiting == &room.windows[0] ? room.windows[1] : room.windows[0];
    held.window = w;
    Outcome& outcome = held.outcome;
    outcome.at = from(w);
    outcome.length = lengthOf(w);
    outcome.strict = 0;
    outcome.error = nullptr;
    outcome.overrun = false;
    outcome.found.count = 0;
    uint64_t boundaries = 0;
    try {
      hold(held, w, outcome.at, outcome.length);
      outcome.strict = checkPieces(held, w, outcome.length, boundaries);
    } catch (...) {
      outcome.error = std::current_exception();
      outcome.strict = 0;
    }
    uint64_t before = 0;
    const Count count = counted(w, boundaries, outcome.strict < outcome.length || outcome.error, before);
    if (room.waiting != nullptr && !finishWaiting(room)) return false;
    if (count == Count::Beyond) return false;
    if (count == Count::Known) return finish(held, before);
    room.waiting = &held;
    return true;
  }

  // The room's waiting window, if any: once every window before it is counted, its records found and
  // handed over. False when the stretch ends at it or before it.
  bool finishWaiting(Room& room) {
    if (room.waiting == nullptr) return true;
    Held& held = *room.waiting;
    room.waiting = nullptr;
    uint64_t before = 0;
    if (!countedBefore(held.window, before)) return false;
    return finish(held, before);
  }

  // A counted window's records, found behind the `before` boundaries of the windows before it, and
  // handed over; false when the stretch ends at it or before it.
  bool finish(Held& held, uint64_t before) {
    Outcome& outcome = held.outcome;
    if (outcome.strict > 0 && !outcome.error) {
      try {
        records(held, before);
      } catch (...) {
        outcome.error = std::current_exception();
      }
    }
    return finished(held.window, outcome);
  }

  // The windows: the first from the stretch's start to the next multiple of the window size (a piece
  // at least), the others of the window size, so that none reaches across a large page of the page
  // cache.
  uint64_t from(size_t w) const { return w == 0 ? start_ : start_ + first_ + uint64_t{w - 1} * window_; }
  size_t lengthOf(size_t w) const { return w == 0 ? first_ : window_; }
  static size_t firstLength(uint64_t start, size_t window, size_t piece) {
    const uint64_t next = (start / window + 1) * window;
    size_t length = static_cast<size_t>(next - start) / 64 * 64;
    if (length < piece) length += window;
    return length;
  }

  // The window's bytes with the 64 before it (none before the stretch's first) and the overhang,
  // copied into `window`.
  void hold(Held& window, size_t w, uint64_t at, size_t length) {
    const size_t before = w == 0 ? 0 : 64;
    if (window.copy.size() < 64 + longest_ + overhang_) window.copy.resize(64 + longest_ + overhang_);
    char* to = window.copy.data() + 64 - before;
    const size_t got = readFully(file_, at - before, to, before + length + overhang_);
    window.bytes = window.copy.data() + 64;
    window.held = got < before ? window.bytes : to + got;
    if (window.bits.size() < longest_ / 64) {
      window.bits.resize(longest_ / 64);
      window.counts.resize(longest_ / 64 + 1);
    }
  }

  // Checks the window's pieces in order up to the first one not held whole or not strict; returns the
  // bytes of those that are strict, and their boundaries in `boundaries`.
  size_t checkPieces(Held& window, size_t w, size_t length, uint64_t& boundaries) const {
    size_t k = 0;
    for (; k < length; k += piece_) {
      const size_t size = std::min(piece_, length - k);
      const char* piece = window.bytes + k;
      if (window.held - piece < static_cast<ptrdiff_t>(size + 64)) break;
      const StrictPiece shape = checkStrictPiece(piece, size / 64, w == 0 && k == 0, window.bits.data() + k / 64,
                                                 window.counts.data() + k / 64, static_cast<uint32_t>(boundaries));
      if (!shape.strict) break;
      boundaries += shape.boundaries;
    }
    k = std::min(k, length);
    window.counts[k / 64] = static_cast<uint32_t>(boundaries);  // behind the last strict block
    return k;
  }

  // The records that begin in the window's strict blocks: behind its boundaries whose number in the
  // stretch is 32 modulo 33 (the stretch's first window also at its first byte), the ends of their
  // fields 1 to 3 (the boundaries numbered 2 modulo 33), and the runs of their prefixes.
  void records(Held& window, uint64_t before) {
    const size_t w = window.window;
    Outcome& outcome = window.outcome;
    const uint64_t at = outcome.at;
    const size_t blocks = outcome.strict / 64;
    FoundRecords& found = outcome.found;
    found.runs.clear();
    const size_t most = blocks / 2 + 2;
    if (window.starts.size() < most) window.starts.resize(most);
    const uint64_t first = before % kFields;  // the number of the window's first boundary, modulo 33
    const uint64_t want = (kFields - 1 + kFields - first) % kFields;
    const uint64_t* bits = window.bits.data();
    const uint32_t* counts = window.counts.data();
    const size_t starts = recordStarts(bits, counts, blocks, want, window.starts.data());
    const char* bytes = window.bytes;
    const char* heldEnd = window.held;
    const size_t strictEnd = outcome.strict;
    std::string_view firstText, last;
    uint64_t count = 0;
    constexpr uint64_t kNoBoundary = UINT64_MAX;
    // A record starts at bytes[from], behind the boundary numbered `behind` (kNoBoundary: at the
    // stretch's first byte); false when its fields 1 to 3 end beyond the bytes held.
    auto take = [&](size_t from, uint64_t behind) {
      // The prefix of the record before, byte for byte and closing at a boundary: in the strict
      // shape every quote of those bytes stands at a boundary, as in the record before, so they hold
      // the same three fields. (Most records share their job's prefix with the one before.)
      const size_t lastQuote = from + last.size() - 1;
      if (count > 0 && lastQuote < strictEnd && ((bits[lastQuote / 64] >> (lastQuote % 64)) & 1) != 0 &&
          std::memcmp(bytes + from, last.data(), last.size()) == 0) {
        found.lastStart = at + from;
        ++count;
        return true;
      }
      const size_t end = behind == kNoBoundary ? SIZE_MAX : boundaryAt(bits, counts, blocks, (from - 3) / 64, behind + 3);
      const char* close;
      if (end != SIZE_MAX) {
        close = bytes + end;
      } else {
        // Beyond the strict blocks: behind each closing quote stand CR, LF and a quote.
        close = bytes + from;
        for (int f = 0; f < 3 && close != nullptr; ++f) {
          const char* next = f == 0 ? close + 1 : close + 4;
          close = next < heldEnd ? static_cast<const char*>(std::memchr(next, '"', static_cast<size_t>(heldEnd - next))) : nullptr;
        }
        if (close == nullptr) {
          outcome.overrun = true;
          outcome.overrunStart = at + from;
          return false;
        }
      }
      const std::string_view text(bytes + from, static_cast<size_t>(close + 1 - (bytes + from)));
      if (count == 0) {
        found.firstStart = at + from;
        firstText = text;
        last = text;
      } else if (!sameText(text, last)) {
        found.runs.emplace_back(at + from, hash_(text));
        last = text;
      }
      found.lastStart = at + from;
      ++count;
      return true;
    };
    if (w != 0 || take(0, kNoBoundary)) {
      for (size_t i = 0; i < starts; ++i)
        if (!take(window.starts[i], want + kFields * i)) break;
    }
    found.count = count;
    if (count == 0) return;
    // The last record's prefix is the last run's.
    found.firstText.assign(firstText);
    found.lastText.assign(last);
  }

  // --- The order of the windows ----------------------------------------------------------------
  //
  // Invariants, under lock_. Windows are handed out in order (the pool's next piece); slot w % R of
  // ring_ (R places) holds window w from when its worker takes it until it is handed over, and a worker
  // takes window w only once window w - R is handed over (roomFor); a worker that keeps a window
  // waiting takes a place only when one is free at once (placedNow) and otherwise finishes its waiting
  // window first, so no worker waits for a place that only its own window can free. A window is
  // counted (its slot filled) as soon as it is read and checked; the windows before a counted one all
  // have places (they are taken in order), so their workers count them without waiting for anything
  // but the counts of windows further before: the waits never go round in a circle, and each worker
  // finishes its waiting window before it takes no more (the pool's `done`). countedTo_ is the first window
  // whose count is not in with every one before it, countedFields_ the boundaries before it; the
  // windows before it have their `before` set, and each one's worker is woken on its slot's condition
  // when it is. handedOver_ is the first window not yet handed over; the windows before it have been
  // given to the caller in order, and whoever finishes the window handedOver_ hands it over with every
  // finished one behind it. stop_ is the first window known to end the stretch: the counting and the
  // handing over never go past it, and every window behind it lets its records go; when it is set,
  // every waiting worker is woken.

  struct Slot {
    size_t window = SIZE_MAX;
    uint64_t boundaries = 0;  // in its strict pieces
    bool stops = false;       // it ends the stretch
    uint64_t before = 0;      // the boundaries before it, once every window before it is counted
    bool beforeKnown = false;
    bool finished = false;    // its outcome is in
    Outcome outcome;
    std::condition_variable known;  // its worker waits here for `before`
  };

  // Waits under `hold` until `ready()`: first awake a little while (kAwake), the lock let go, as the
  // windows that it waits for come in within microseconds and a sleep and a wake cost more than that
  // (tens of microseconds of processor time each in a virtual machine); then asleep on `wake`.
  template <typename Ready>
  void await(std::unique_lock<std::mutex>& hold, std::condition_variable& wake, Ready ready) {
    constexpr auto kAwake = std::chrono::microseconds(40);
    const auto until = std::chrono::steady_clock::now() + kAwake;
    while (!ready()) {
      if (std::chrono::steady_clock::now() >= until) {
        wake.wait(hold, ready);
        return;
      }
      const uint64_t seen = moves_.load(std::memory_order_acquire);
      hold.unlock();
      for (int turn = 0; moves_.load(std::memory_order_acquire) == seen; ++turn) {
        pause();
        if ((turn & 63) == 63 && std::chrono::steady_clock::now() >= until) break;
      }
      hold.lock();
    }
  }

  // Waits until window w has a place in the ring; false when a window before it ends the stretch.
  bool roomFor(size_t w) {
    std::unique_lock<std::mutex> hold(lock_);
    await(hold, freed_, [&] { return stop_ < w || w < handedOver_ + ring_.size(); });
    return stop_ >= w;
  }

  // Whether window w has a place in the ring now (and no window before it ends the stretch).
  bool placedNow(size_t w) {
    std::lock_guard<std::mutex> hold(lock_);
    return stop_ >= w && w < handedOver_ + ring_.size();
  }

  enum class Count { Known, NotYet, Beyond };

  // Window w's count is in. Known, with `before`, when every window before it is counted; Beyond when
  // a window before it ends the stretch.
  Count counted(size_t w, uint64_t boundaries, bool stops, uint64_t& before) {
    std::lock_guard<std::mutex> hold(lock_);
    Slot& slot = ring_[w % ring_.size()];
    slot.window = w;
    slot.boundaries = boundaries;
    slot.stops = stops;
    slot.beforeKnown = false;
    slot.finished = false;
    while (countedTo_ <= stop_) {
      Slot& next = ring_[countedTo_ % ring_.size()];
      if (next.window != countedTo_) break;  // not in yet
      next.before = countedFields_;
      next.beforeKnown = true;
      countedFields_ += next.boundaries;
      ++countedTo_;
      if (next.stops) stopAt(next.window);
      if (&next != &slot) next.known.notify_one();
    }
    moves_.fetch_add(1, std::memory_order_release);
    if (stop_ < w) return Count::Beyond;
    if (!slot.beforeKnown) return Count::NotYet;
    before = slot.before;
    return Count::Known;
  }

  // Waits until every window before the counted window w is counted; false when a window before it
  // ends the stretch.
  bool countedBefore(size_t w, uint64_t& before) {
    std::unique_lock<std::mutex> hold(lock_);
    Slot& slot = ring_[w % ring_.size()];
    await(hold, slot.known, [&] { return stop_ < w || slot.beforeKnown; });
    before = slot.before;
    return stop_ >= w;
  }

  // Window w's outcome is in: handed over with every finished one behind it, when it is the next.
  // False when the stretch ends at it or before it.
  bool finished(size_t w, Outcome& outcome) {
    std::lock_guard<std::mutex> hold(lock_);
    if (stop_ < w) return false;
    Slot& slot = ring_[w % ring_.size()];
    std::swap(slot.outcome, outcome);
    slot.finished = true;
    while (handedOver_ <= stop_) {
      Slot& next = ring_[handedOver_ % ring_.size()];
      if (next.window != handedOver_ || !next.finished) break;
      handOver(next);
      ++handedOver_;
    }
    moves_.fetch_add(1, std::memory_order_release);
    freed_.notify_all();
    return stop_ > w;
  }

  // The window's records to the caller; whether and where the stretch ends at it.
  void handOver(Slot& slot) {
    const Outcome& outcome = slot.outcome;
    const uint64_t at = outcome.at;
    // The end of the piece that holds the byte `offset` bytes into the window.
    const auto pieceEnd = [&](uint64_t offset) {
      return at + std::min<uint64_t>((offset / piece_ + 1) * piece_, outcome.length);
    };
    if (outcome.error) {
      error_ = outcome.error;
      stopAt(slot.window);
      return;
    }
    const FoundRecords& found = outcome.found;
    if (found.count > 0) {
      note_(found);
      lastNoted_ = found.lastStart;
      noted_ = true;
    }
    if (outcome.overrun) {
      // The record-by-record reading reads the record whose fields 1 to 3 reach so far.
      end_ = {outcome.overrunStart, pieceEnd(outcome.overrunStart - at), false};
      stopAt(slot.window);
    } else if (outcome.strict < outcome.length) {
      // It reads the last record handed over again: the strict pieces may not hold its end.
      end_ = {noted_ ? lastNoted_ : start_, pieceEnd(outcome.strict), noted_};
      stopAt(slot.window);
    }
  }

  // The stretch ends at window w (or before): every waiting worker is woken.
  void stopAt(size_t w) {
    if (w >= stop_) return;
    stop_ = w;
    moves_.fetch_add(1, std::memory_order_release);
    for (Slot& slot : ring_) slot.known.notify_all();
    freed_.notify_all();
  }

  dos::InputFile& file_;
  PiecePool& pool_;
  const uint64_t start_;
  const size_t piece_;
  const size_t window_;
  const size_t first_;    // the first window's length
  const size_t longest_;  // the longest window's
  const size_t overhang_;
  const unsigned workers_;
  const std::function<uint64_t(std::string_view)>& hash_;
  const NoteRecords& note_;
  std::vector<Room> rooms_;

  std::mutex lock_;
  std::condition_variable freed_;  // a place in the ring is free
  std::atomic<uint64_t> moves_{0};  // raised whenever a window's count or outcome comes in
  // Places for the windows taken and not yet handed over: four for each worker, so that the workers
  // whose windows are done go on while a slow one (a read that waited, a processor taken away for a
  // while) holds up the handing over; a place keeps only a window's findings, not its bytes.
  static constexpr size_t kRingPerWorker = 4;
  std::vector<Slot> ring_;
  size_t countedTo_ = 0;
  uint64_t countedFields_ = 0;
  size_t stop_ = SIZE_MAX;
  size_t handedOver_ = 0;

  // Set by the handing over, under lock_.
  bool noted_ = false;
  uint64_t lastNoted_ = 0;
  StretchEnd end_;
  std::exception_ptr error_;
};

}  // namespace

StretchEnd readStretch(dos::InputFile& file, PiecePool& pool, uint64_t start,
                       const StretchLimits& limits, const std::function<uint64_t(std::string_view)>& hash,
                       const NoteRecords& note) {
  return Stretch(file, pool, start, limits, hash, note).read();
}

}  // namespace kestul
