#include "import/archive/archive_stretch.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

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

// Bytes of a window's end read as a copy, with the overhang behind (so that a view's pages of the next
// window are never touched by this one's worker).
constexpr size_t kTail = 4096;

// One worker's room, kept from window to window; on cache lines of its own, as each worker writes
// to its room all the time.
struct alignas(128) Room {
  std::vector<char> copy;                // the window's bytes, where the file gives no view
  std::vector<char> tailCopy;            // the end of the window and the overhang, where it does
  const dos::FileView* view = nullptr;   // the stretch's view, where the window is in it
  const char* bytes = nullptr;           // the window's first byte; the 64 before it are held too
  const char* bodyEnd = nullptr;         // the end of the window's bytes held there
  const char* tail = nullptr;            // the window's last `tailSize` bytes and the overhang, in one piece
  const char* tailEnd = nullptr;
  size_t tailSize = 0;
  std::vector<uint64_t> bits;            // the boundaries of the window's blocks
  std::vector<uint32_t> starts;          // where its records start
  std::vector<uint32_t> ends;            // and where their fields 1 to 3 end
  FoundRecords found;
  bool overrun = false;                  // a record whose fields 1 to 3 reach beyond the bytes held
  uint64_t overrunStart = 0;             // its start
  std::exception_ptr error;

  // Runs `reading`, which reads the bytes held: inside the view's look where there is a view.
  void look(const std::function<void()>& reading) const {
    if (view)
      view->look(reading);
    else
      reading();
  }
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
        hash_(hash),
        note_(note),
        rooms_(pool.workers()),
        ring_(2 * size_t{pool.workers()} + 2) {}

  StretchEnd read(uint64_t length) {
    if (length > start_) view_ = file_.mapped(start_, static_cast<size_t>(std::min<uint64_t>(length - start_, SIZE_MAX)));
    pool_.run(0, SIZE_MAX, [&](size_t w, unsigned worker) { return window(w, rooms_[worker]); });
    view_.reset();
    if (error_) std::rethrow_exception(error_);
    return end_;
  }

 private:
  // What the counting knows of a window once it is in (ring_[w % ring_.size()]).
  struct Counted {
    size_t window = SIZE_MAX;
    uint64_t boundaries = 0;  // in its strict pieces
    bool stops = false;       // it ends the stretch
    uint64_t before = 0;      // once every window before it is counted: the boundaries before it
  };

  // --- One window: read and checked, counted, its records found, handed over -----------------

  bool window(size_t w, Room& room) {
    const uint64_t at = from(w);
    const size_t length = lengthOf(w);
    size_t strict = 0;  // bytes in the window's strict pieces
    uint64_t boundaries = 0;
    room.error = nullptr;
    try {
      hold(room, w, at, length);
      room.look([&] { strict = checkPieces(room, w, length, boundaries); });
    } catch (...) {
      room.error = std::current_exception();
      strict = 0;
    }
    const bool stops = strict < length || room.error;
    uint64_t before = 0;
    if (!counted(w, boundaries, stops, before)) return false;
    room.found.count = 0;
    room.overrun = false;
    if (strict > 0 && !room.error) {
      try {
        records(room, w, at, length, before, strict / 64);
      } catch (...) {
        room.error = std::current_exception();
      }
    }
    if (!turn(w)) return false;
    return handOver(room, w, at, length, strict);
  }

  // The windows: the first from the stretch's start to the next multiple of the window size (a piece
  // at least), the others of the window size, so that they fall on whole pages of the page cache and
  // a view maps them in few steps.
  uint64_t from(size_t w) const { return w == 0 ? start_ : start_ + first_ + uint64_t{w - 1} * window_; }
  size_t lengthOf(size_t w) const { return w == 0 ? first_ : window_; }
  static size_t firstLength(uint64_t start, size_t window, size_t piece) {
    const uint64_t next = (start / window + 1) * window;
    size_t length = static_cast<size_t>(next - start) / 64 * 64;
    if (length < piece) length += window;
    return length;
  }

  // The window's bytes with the 64 before it (none before the stretch's first), and its end with the
  // overhang in one piece: in the stretch's view and a copy of the end, or all copied.
  void hold(Room& room, size_t w, uint64_t at, size_t length) {
    const size_t before = w == 0 ? 0 : 64;
    room.tailSize = std::min(kTail, length);
    if (view_) {
      room.view = view_.get();
      const auto into = static_cast<size_t>(std::min<uint64_t>(at - start_, view_->size()));
      room.bytes = view_->data() + into;
      room.bodyEnd = room.bytes + std::min(length, view_->size() - into);
      if (room.tailCopy.size() < kTail + overhang_) room.tailCopy.resize(kTail + overhang_);
      const uint64_t tailAt = at + length - room.tailSize;
      room.tail = room.tailCopy.data();
      room.tailEnd = room.tail + readFully(file_, tailAt, room.tailCopy.data(), room.tailSize + overhang_);
    } else {
      room.view = nullptr;
      const size_t size = before + length + overhang_;
      if (room.copy.size() < 64 + longest_ + overhang_) room.copy.resize(64 + longest_ + overhang_);
      char* to = room.copy.data() + 64 - before;
      const size_t got = readFully(file_, at - before, to, size);
      room.bytes = room.copy.data() + 64;
      const char* held = got < before ? room.bytes : to + got;
      room.bodyEnd = std::min(held, room.bytes + length);
      room.tail = room.bytes + length - room.tailSize;
      room.tailEnd = std::max(held, room.tail);
    }
    if (room.bits.size() < longest_ / 64) room.bits.resize(longest_ / 64);
  }

  // Checks the window's pieces in order up to the first one not held whole or not strict; returns the
  // bytes of those that are strict, and their boundaries in `boundaries`. The window's last block is
  // checked in the copy of its end, with the bytes behind it.
  size_t checkPieces(Room& room, size_t w, size_t length, uint64_t& boundaries) const {
    for (size_t k = 0; k < length; k += piece_) {
      const size_t size = std::min(piece_, length - k);
      const bool last = k + size == length;
      const size_t inBody = last ? size - 64 : size;
      if (room.bodyEnd - (room.bytes + k) < static_cast<ptrdiff_t>(inBody + (last ? 0 : 64))) return k;
      if (last && room.tailEnd - room.tail < static_cast<ptrdiff_t>(room.tailSize + 64)) return k;
      StrictPiece shape{true, 0};
      if (inBody > 0) shape = checkStrictPiece(room.bytes + k, inBody / 64, w == 0 && k == 0, room.bits.data() + k / 64);
      if (shape.strict && last) {
        const StrictPiece end = checkStrictPiece(room.tail + room.tailSize - 64, 1, w == 0 && length == 64,
                                                 room.bits.data() + length / 64 - 1);
        shape = {end.strict, shape.boundaries + end.boundaries};
      }
      if (!shape.strict) return k;
      boundaries += shape.boundaries;
    }
    return length;
  }

  // The records that begin in the window's strict blocks: behind its boundaries whose number in the
  // stretch is 32 modulo 33 (the stretch's first window also at its first byte), the ends of their
  // fields 1 to 3 (the boundaries numbered 2 modulo 33), and the runs of their prefixes.
  void records(Room& room, size_t w, uint64_t at, size_t length, uint64_t before, size_t blocks) {
    FoundRecords& found = room.found;
    found.runs.clear();
    const size_t most = blocks / 2 + 2;
    if (room.starts.size() < most) {
      room.starts.resize(most);
      room.ends.resize(most);
    }
    const uint64_t first = before % kFields;  // the number of the window's first boundary, modulo 33
    RecordPrefixes marks{room.starts.data(), room.ends.data()};
    recordPrefixes(room.bits.data(), blocks, (kFields - 1 + kFields - first) % kFields, marks);
    const char* bytes = room.bytes;
    const uint64_t tailFrom = length - room.tailSize;  // where the copy of the window's end begins
    // Where the first and the last prefix stand; copied out once the bytes are looked at.
    const char* firstText = nullptr;
    const char* lastText = nullptr;
    size_t firstSize = 0, lastSize = 0;
    uint64_t count = 0;
    uint64_t firstStart = 0, lastStart = 0;
    room.look([&] {
      std::string_view last;
      // A record starts at byte `from` of the window, its fields 1 to 3 end at `end` (0: look for it,
      // behind each closing quote stand CR, LF and a quote: in the copy of the window's end, or in
      // the window, but only to its end); false when they end beyond the bytes held.
      auto take = [&](size_t from, size_t end) {
        const char* open;
        const char* close;
        if (end != 0) {
          open = bytes + from;
          close = bytes + end - 1;
        } else {
          const bool inTail = from >= tailFrom;
          open = inTail ? room.tail + (from - tailFrom) : bytes + from;
          const char* held = inTail ? room.tailEnd : room.bodyEnd;
          close = open;
          for (int f = 0; f < 3 && close != nullptr; ++f) {
            const char* next = f == 0 ? close + 1 : close + 4;
            close = next < held ? static_cast<const char*>(std::memchr(next, '"', static_cast<size_t>(held - next))) : nullptr;
          }
          if (close == nullptr) {
            room.overrun = true;
            room.overrunStart = at + from;
            return false;
          }
        }
        const std::string_view text(open, static_cast<size_t>(close + 1 - open));
        lastStart = at + from;
        if (count == 0) {
          firstStart = lastStart;
          firstText = open;
          firstSize = text.size();
          last = text;
        } else if (!sameText(text, last)) {
          found.runs.emplace_back(lastStart, hash_(text));
          last = text;
        }
        ++count;
        return true;
      };
      if (w != 0 || take(0, 0)) {
        for (size_t i = 0; i < marks.found; ++i) {
          const bool open = marks.lastOpen && i + 1 == marks.found;
          if (!take(marks.start[i], open ? 0 : marks.end[i])) break;
        }
      }
      lastText = last.data();
      lastSize = last.size();
    });
    found.count = count;
    found.firstStart = firstStart;
    found.lastStart = lastStart;
    if (found.count == 0) return;
    found.firstText.resize(firstSize);
    found.lastText.resize(lastSize);
    room.look([&] {
      std::memcpy(found.firstText.data(), firstText, firstSize);
      std::memcpy(found.lastText.data(), lastText, lastSize);
    });
  }

  // In the archive's order: the window's records to the caller, and whether the stretch goes on.
  bool handOver(Room& room, size_t w, uint64_t at, size_t length, size_t strict) {
    bool goesOn = true;
    // The end of the piece that holds the byte `offset` bytes into the window.
    const auto pieceEnd = [&](uint64_t offset) { return at + std::min<uint64_t>((offset / piece_ + 1) * piece_, length); };
    if (room.error) {
      error_ = room.error;
      goesOn = false;
    } else {
      const FoundRecords& found = room.found;
      if (found.count > 0) {
        note_(found);
        lastNoted_ = found.lastStart;
        noted_ = true;
      }
      // The windows still read begin behind this one and look at most 64 bytes before their start:
      // the view's bytes before that are not looked at again.
      const uint64_t below = at + length - 64;
      if (view_) view_->releaseBefore(static_cast<size_t>(below - start_));
      if (room.overrun) {
        // The record-by-record reading reads the record whose fields 1 to 3 reach so far.
        end_ = {room.overrunStart, pieceEnd(room.overrunStart - at), false};
        goesOn = false;
      } else if (strict < length) {
        // It reads the last record handed over again: the strict pieces may not hold its end.
        end_ = {noted_ ? lastNoted_ : start_, pieceEnd(strict), noted_};
        goesOn = false;
      }
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (!goesOn) stop_ = std::min(stop_, w);
    handedOver_ = w + 1;
    moved_.notify_all();
    return goesOn;
  }

  // --- The order of the windows ----------------------------------------------------------------
  //
  // Invariants, under lock_. Windows are handed out in order (the pool's next piece), and a worker
  // takes its next window only once it is done with the one it holds, so the windows handed out and
  // not yet handed over are at most one for each worker, all at or behind handedOver_: ring_, of more
  // than twice as many places, holds a window's count from when it is in until every window behind it
  // has read its `before`. countedTo_ is the first window whose count is not in with every one before
  // it; the windows before it have their `before` set. stop_ is the first window known to end the
  // stretch: the counting never goes past it, and no window behind it is handed over (each of those
  // lets its records go). handedOver_ is the first window not yet handed over; only that window's
  // worker hands over, one at a time, in order.

  // The window's count is in; waits until every window before it is counted. False when a window
  // before it ends the stretch.
  bool counted(size_t w, uint64_t boundaries, bool stops, uint64_t& before) {
    std::unique_lock<std::mutex> hold(lock_);
    ring_[w % ring_.size()] = {w, boundaries, stops, 0};
    while (countedTo_ <= stop_) {
      Counted& next = ring_[countedTo_ % ring_.size()];
      if (next.window != countedTo_) break;  // not in yet
      next.before = countedFields_;
      countedFields_ += next.boundaries;
      ++countedTo_;
      if (next.stops) stop_ = std::min(stop_, next.window);
    }
    moved_.notify_all();
    moved_.wait(hold, [&] { return stop_ < w || countedTo_ > w; });
    if (stop_ < w) return false;
    before = ring_[w % ring_.size()].before;
    return true;
  }

  // Waits until every window before `w` is handed over; false when one of them ended the stretch.
  bool turn(size_t w) {
    std::unique_lock<std::mutex> hold(lock_);
    moved_.wait(hold, [&] { return stop_ < w || handedOver_ == w; });
    return stop_ >= w;
  }

  dos::InputFile& file_;
  PiecePool& pool_;
  const uint64_t start_;
  const size_t piece_;
  const size_t window_;
  const size_t first_;    // the first window's length
  const size_t longest_;  // the longest window's
  const size_t overhang_;
  const std::function<uint64_t(std::string_view)>& hash_;
  const NoteRecords& note_;
  std::vector<Room> rooms_;
  std::unique_ptr<dos::FileView> view_;  // the stretch in place, where the file gives a view

  std::mutex lock_;
  std::condition_variable moved_;
  std::vector<Counted> ring_;
  size_t countedTo_ = 0;
  uint64_t countedFields_ = 0;  // the boundaries before window countedTo_
  size_t stop_ = SIZE_MAX;
  size_t handedOver_ = 0;

  // Set by the window handing over, one at a time in order (lock_ passes them on).
  bool noted_ = false;
  uint64_t lastNoted_ = 0;
  StretchEnd end_;
  std::exception_ptr error_;
};

}  // namespace

StretchEnd readStretch(dos::InputFile& file, PiecePool& pool, uint64_t start, uint64_t length,
                       const StretchLimits& limits, const std::function<uint64_t(std::string_view)>& hash,
                       const NoteRecords& note) {
  return Stretch(file, pool, start, limits, hash, note).read(length);
}

}  // namespace kestul
