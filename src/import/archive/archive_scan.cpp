#include "import/archive/archive_scan.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "import/blocks/block_bits.h"
#include "common/field_rules.h"
#include "import/archive/archive_scan_pieces.h"
#include "platform/dos/end_of_file_mark.h"
#include "platform/dos/error.h"


namespace kestul {

namespace {

constexpr int kFields = suite::kCutRecordFields;
constexpr int kQuotesPerRecord = 2 * kFields;
constexpr size_t kBlock = 64;
constexpr size_t kMinimumBuffer = 128;
// Beyond this many distinct job prefixes a hash lookup beats comparing each.
constexpr size_t kPrefixesCompared = 8;
constexpr size_t kKeyFields = suite::kRegistrationKeyFields.size();
// The key fields up to and including the job number: the record's first three.
constexpr int kPrefixFields = 3;
static_assert(suite::kRegistrationKeyFields[0] == 1 && suite::kRegistrationKeyFields[1] == 2 && suite::kRegistrationKeyFields[2] == 3,
              "the fast reading tells records apart by their first three fields");

// Where each field of a record goes in the key, or -1.
constexpr std::array<int, kFields> kKeySlot = [] {
  std::array<int, kFields> slot{};
  slot.fill(-1);
  for (size_t i = 0; i < kKeyFields; ++i) slot[static_cast<size_t>(suite::kRegistrationKeyFields[i] - 1)] = static_cast<int>(i);
  return slot;
}();
// The last key field in record order: the fast reading looks no further into a record.
constexpr int kLastKeyField = *std::max_element(suite::kRegistrationKeyFields.begin(), suite::kRegistrationKeyFields.end());

// One text for the five fields; field reading drops NUL bytes, so no field holds the separator.
template <typename Texts>
void join(const Texts& texts, std::string& text) {
  text.clear();
  for (const auto& part : texts) {
    text += part;
    text += '\0';
  }
}

uint64_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Fields 1 to 3 as the append writes them, from the first quote to the closing quote of field 3.
std::string plainPrefix(const RegistrationKey& key) {
  return "\"" + key[0] + "\"\r\n\"" + key[1] + "\"\r\n\"" + key[2] + "\"";
}

// The position of the n-th set bit (from 0); the word has more than n.
int nthBit(uint64_t x, int n) {
  for (; n > 0; --n) x &= x - 1;
  return std::countr_zero(x);
}

// Where a walk over blocks stands: the last block's closing quotes (as if a field closed 3 bytes
// before the start, so that a quote must open the first field), all ones while inside a quoted text,
// and the quotes of the current record in the blocks walked.
struct WalkState {
  uint64_t lastClosing = uint64_t{1} << 61;
  uint64_t inside = 0;
  int quotes = 0;
};

enum class WalkStop { RecordStart, NotPlain, NeedBytes };

using Walk = WalkStop (*)(const char* data, size_t& block, size_t end, WalkState& state, size_t& next);

// A piece's quotes, and whether it has the plain shape if it begins outside (0) or inside (1) a text.
struct PieceShape {
  uint64_t quotes;
  bool plain[2];
};

using CheckPiece = PieceShape (*)(const char* data, size_t blocks, const char* before, uint64_t* quoteBits);
using RecordStarts = size_t (*)(const uint64_t* quoteBits, size_t blocks, uint64_t& want, uint32_t* starts);

struct BlockFunctions {
  Walk walk;
  CheckPiece checkPiece;
  RecordStarts recordStarts;
};

namespace portable {
#define SCAN_AVX2 0
#include "import/archive/archive_scan_walk.inc"
#undef SCAN_AVX2
}  // namespace portable

#if SUITE_BLOCKS_DISPATCH
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt,pclmul"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt,pclmul")
// Nothing here crosses a function boundary that another unit calls: the AVX calling convention of
// the helpers inside is their own business.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
namespace avx2 {
#define SCAN_AVX2 1
#include "import/archive/archive_scan_walk.inc"
#undef SCAN_AVX2
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
#endif

BlockFunctions chooseBlockFunctions() {
#if SUITE_BLOCKS_DISPATCH
  if (suite::blocks::haveAvx2()) return {avx2::walk, avx2::checkPiece, avx2::recordStarts};
#endif
  return {portable::walk, portable::checkPiece, portable::recordStarts};
}

// The keys as the scan holds them: a hash of each, in a table sorted by hash. A record whose key
// hashes like an unmet key is held as a hit, and the hits are compared with the key list itself, in
// one reading of it, before any answer depends on them.
class KeyTable {
 public:
  KeyTable(KeyList& list, const ScanLimits& limits) : list_(list), limits_(limits) {}

  // Learns the keys; calls `prefix` with each key's fields 1 to 3 in the plain shape.
  template <typename Prefix>
  void load(Prefix&& prefix) {
    RegistrationKey key;
    std::string text;
    list_.rewind();
    while (list_.next(key)) {
      join(key, text);
      entries_.push_back({hashOf(text) & limits_.hashBits, static_cast<uint32_t>(entries_.size())});
      prefix(key);
    }
    state_.assign(entries_.size(), State::Unmet);
    unmet_ = entries_.size();
    std::sort(entries_.begin(), entries_.end());
  }

  // A record's key: every unmet or held key of the same hash gets it as a hit.
  void meet(std::string_view text) {
    const uint64_t hash = hashOf(text) & limits_.hashBits;
    auto at = std::lower_bound(entries_.begin(), entries_.end(), Entry{hash, 0});
    for (; at != entries_.end() && at->hash == hash; ++at) {
      State& state = state_[at->index];
      if (state == State::Met) continue;
      std::vector<std::string>& texts = held_[at->index];
      if (std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
      texts.emplace_back(text);
      heldBytes_ += text.size() + sizeof(std::string);
      if (state == State::Unmet) {
        state = State::Held;
        --unmet_;
      }
    }
    if (heldBytes_ > limits_.heldKeyBytes) confirm();
  }

  // Compares the held hits with the key list: a hit that equals its key meets it for good, a key
  // whose hits all differ is unmet again.
  void confirm() {
    if (held_.empty()) return;
    list_.rewind();
    RegistrationKey key;
    std::string text;
    for (uint32_t index = 0; !held_.empty() && list_.next(key); ++index) {
      auto hits = held_.find(index);
      if (hits == held_.end()) continue;
      join(key, text);
      const bool equal = std::find(hits->second.begin(), hits->second.end(), text) != hits->second.end();
      state_[index] = equal ? State::Met : State::Unmet;
      if (equal) {
        met_ = true;
      } else {
        ++unmet_;
      }
      held_.erase(hits);
    }
    heldBytes_ = 0;
  }

  // Whether some key is neither met nor held (so the archive must be read on).
  bool unmetLeft() const { return unmet_ > 0; }
  // Whether some key is met for good.
  bool met() const { return met_; }

 private:
  enum class State : uint8_t { Unmet, Held, Met };
  struct Entry {
    uint64_t hash;
    uint32_t index;
    bool operator<(const Entry& other) const { return hash != other.hash ? hash < other.hash : index < other.index; }
  };

  KeyList& list_;
  const ScanLimits& limits_;
  std::vector<Entry> entries_;
  std::vector<State> state_;
  size_t unmet_ = 0;
  std::unordered_map<uint32_t, std::vector<std::string>> held_;
  size_t heldBytes_ = 0;
  bool met_ = false;
};

// What the fast reading looks at in a record of the plain shape: whether fields 1 to 3 are those of
// some key (the job number tells most records apart), and the key's texts. The record's bytes are
// given up to `end`, which may come before the record's end or lie behind it; read-only, so that
// several threads may ask at once.
class PlainKeys {
 public:
  void add(const RegistrationKey& key) {
    std::string prefix = plainPrefix(key);
    prefixHashes_.push_back(hashOf(prefix));
    if (prefixes_.size() <= kPrefixesCompared && std::find(prefixes_.begin(), prefixes_.end(), prefix) == prefixes_.end())
      prefixes_.push_back(std::move(prefix));
  }
  // After the last key: beyond a few distinct prefixes, their hashes are looked up instead.
  void finish() {
    if (prefixes_.size() > kPrefixesCompared) {
      prefixes_.clear();
      std::sort(prefixHashes_.begin(), prefixHashes_.end());
      prefixHashes_.erase(std::unique(prefixHashes_.begin(), prefixHashes_.end()), prefixHashes_.end());
      prefixHashes_.shrink_to_fit();
    } else {
      prefixHashes_ = {};
    }
  }

  enum class Verdict { Other, Candidate, NeedBytes };

  // Whether the record at `start` begins with the fields 1 to 3 of some key; NeedBytes when that
  // lies behind `end` (for a whole record: a prefix longer than it, so no).
  Verdict test(const char* start, const char* end) const {
    if (prefixHashes_.empty()) {
      bool short_ = false;
      for (const std::string& prefix : prefixes_) {
        if (prefix.size() > static_cast<size_t>(end - start)) {
          short_ = true;
          continue;
        }
        // The job number closes the prefix and tells most records apart: its last 8 bytes first.
        if (prefix.size() >= 8 && std::memcmp(start + prefix.size() - 8, prefix.data() + prefix.size() - 8, 8) != 0)
          continue;
        if (std::memcmp(start, prefix.data(), prefix.size()) == 0) return Verdict::Candidate;
      }
      return short_ ? Verdict::NeedBytes : Verdict::Other;
    }
    const char* behind = behindField(start, end, kPrefixFields);
    if (behind == nullptr) return Verdict::NeedBytes;
    return std::binary_search(prefixHashes_.begin(), prefixHashes_.end(),
                              hashOf(std::string_view(start, static_cast<size_t>(behind - start))))
               ? Verdict::Candidate
               : Verdict::Other;
  }

  // The key texts of the record at `start`, joined; false when its last key field closes behind `end`.
  bool keyText(const char* start, const char* end, std::string& text) const {
    std::array<std::string_view, kKeyFields> key;
    const char* open = start;
    for (int f = 0; f < kLastKeyField; ++f) {
      const char* close = closingQuote(open, end);
      if (close == nullptr) return false;
      if (kKeySlot[static_cast<size_t>(f)] >= 0)
        key[static_cast<size_t>(kKeySlot[static_cast<size_t>(f)])] = std::string_view(open + 1, static_cast<size_t>(close - open - 1));
      open = close + 3;
    }
    join(key, text);
    return true;
  }

 private:
  // The closing quote of the field whose opening quote is at `open`, or null when `end` comes first.
  static const char* closingQuote(const char* open, const char* end) {
    if (end - open < 2) return nullptr;
    return static_cast<const char*>(std::memchr(open + 1, '"', static_cast<size_t>(end - open - 1)));
  }
  // Behind the closing quote of field `fields`, or null when `end` comes first.
  static const char* behindField(const char* start, const char* end, int fields) {
    const char* open = start;
    for (int f = 1;; ++f) {
      const char* close = closingQuote(open, end);
      if (close == nullptr) return nullptr;
      if (f == fields) return close + 1;
      open = close + 3;
    }
  }

  // The distinct fields 1 to 3 of the keys in the plain shape, or (when there are many) their hashes.
  std::vector<std::string> prefixes_;
  std::vector<uint64_t> prefixHashes_;
};

// The keys, learnt once for every reading of the archive.
struct ScanKeys {
  ScanKeys(KeyList& list, const ScanLimits& limits) : table(list, limits) {
    table.load([&](const RegistrationKey& key) { plain.add(key); });
    plain.finish();
  }
  KeyTable table;
  PlainKeys plain;
};

// Reads the archive from `start` (a record's start, where the file's position stands) to the end of
// the data, or until every key is met.
class Scanner {
 public:
  Scanner(dos::InputFile& file, ScanKeys& keys, const ScanLimits& limits, uint64_t start)
      : file_(file),
        buffer_(std::max(limits.bufferSize, kMinimumBuffer)),
        offset_(start),
        read_(start),
        walk_(chooseBlockFunctions().walk),
        keys_(keys.table),
        plain_(keys.plain) {}

  ArchiveScan run() {
    ArchiveScan scan;
    for (;;) {
      if (!keys_.unmetLeft()) {
        keys_.confirm();
        if (!keys_.unmetLeft()) break;
      }
      markScan();
      if (peek() < 0) {  // the end of the data between two records
        // Everything read is mark-scanned now: end_ stands at the first 1Ah or at the file's end.
        scan.extent = ArchiveExtent{read_ + lengthOf(file_), offset_ + end_};
        break;
      }
      if (plainRecords()) continue;
      markScan();  // the fast reading may have read on without looking for the end mark
      fieldRecord();
    }
    keys_.confirm();
    scan.match = keys_.met() ? ArchiveMatch::SomeKeyFound : ArchiveMatch::NoKeyFound;
    return scan;
  }

 private:
  // --- The buffer ---------------------------------------------------------------------------------
  // buffer_[0, end_) holds the bytes read, from the file's offset offset_ on; [0, scanned_) is known
  // to hold no end mark. Once the mark is found, end_ stops at it and nothing more is read.

  // Moves [keep, end_) to the front and reads behind it; returns how far the contents moved.
  size_t readMore(size_t keep) {
    if (keep > 0) {
      std::memmove(buffer_.data(), buffer_.data() + keep, end_ - keep);
      end_ -= keep;
      offset_ += keep;
      scanned_ = scanned_ > keep ? scanned_ - keep : 0;
      pos_ = pos_ > keep ? pos_ - keep : 0;
    }
    if (end_ < buffer_.size()) {
      const size_t got = file_.read(buffer_.data() + end_, buffer_.size() - end_);
      if (got == 0) dataEnded_ = true;
      end_ += got;
      read_ += got;
    }
    return keep;
  }

  void markScan() {
    if (scanned_ >= end_) return;
    if (const void* mark = std::memchr(buffer_.data() + scanned_, dos::kEndOfFileMark, end_ - scanned_)) {
      end_ = static_cast<size_t>(static_cast<const char*>(mark) - buffer_.data());
      dataEnded_ = true;
    }
    scanned_ = end_;
  }

  // True when a byte is left at pos_ (field by field reading: everything held is mark-scanned).
  bool more() {
    while (pos_ >= end_) {
      if (dataEnded_) return false;
      readMore(pos_);
      markScan();
    }
    return true;
  }
  int peek() { return more() ? static_cast<unsigned char>(buffer_[pos_]) : -1; }

  // --- Records of the plain shape -----------------------------------------------------------------
  // Every field is a double quote, text without quote, NUL or end mark, a double quote, CR and LF,
  // and the next field's quote follows at once. Then the quotes alone tell the fields apart, and a
  // block of 64 bytes is checked for that shape with a few word operations (archive_scan_walk.inc).

  // Takes records from pos_ while they have the plain shape, and leaves pos_ at the start of the first
  // record it did not take. Returns whether it took any.
  bool plainRecords() {
    size_t recordStart = pos_;
    size_t block = pos_;
    WalkState state;
    bool took = false;
    while (keys_.unmetLeft()) {
      size_t next = 0;
      const WalkStop stop = walk_(buffer_.data(), block, end_, state, next);
      scanned_ = std::max(scanned_, block);
      if (stop == WalkStop::RecordStart) {
        plainRecord(buffer_.data() + recordStart, buffer_.data() + next);
        recordStart = next;
        took = true;
        continue;
      }
      // A record that fills half the buffer is read field by field; so is the data's last block.
      if (stop == WalkStop::NotPlain || dataEnded_ || block - recordStart >= buffer_.size() / 2) break;
      const size_t moved = readMore(recordStart);
      recordStart -= moved;
      block -= moved;
    }
    pos_ = recordStart;
    return took;
  }

  // A complete record of the plain shape, from its first quote to the next record's.
  void plainRecord(const char* start, const char* stop) {
    if (plain_.test(start, stop) == PlainKeys::Verdict::Candidate && plain_.keyText(start, stop, keyText_))
      keys_.meet(keyText_);
  }

  // --- Field by field, as text_record.h reads ------------------------------------------------------

  void fieldRecord() {
    for (int f = 0; f < kFields; ++f) {
      const int slot = kKeySlot[static_cast<size_t>(f)];
      readField(slot >= 0 ? &fieldKey_[static_cast<size_t>(slot)] : nullptr);
    }
    join(fieldKey_, keyText_);
    keys_.meet(keyText_);
  }

  // The reader as the field rules see it (field_rules.h).
  struct Bytes {
    Scanner& scan;
    int peek() { return scan.peek(); }
    void skip() { ++scan.pos_; }
    bool refill() { return scan.more(); }
    const char* begin() const { return scan.buffer_.data() + scan.pos_; }
    const char* end() const { return scan.buffer_.data() + scan.end_; }
    void moveTo(const char* at) { scan.pos_ = static_cast<size_t>(at - scan.buffer_.data()); }
    [[noreturn]] void pastEnd() const { throw dos::Error(dos::ErrorCode::InputPastEndOfFile, scan.file_.path()); }
  };

  // The next field into `text`, or only past it when `text` is null.
  void readField(std::string* text) {
    Bytes bytes{*this};
    suite::rules::readField(bytes, text);
  }

  dos::InputFile& file_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  size_t scanned_ = 0;
  uint64_t offset_;  // of buffer_[0] in the file
  uint64_t read_;    // bytes read from the file, and skipped before `start`
  bool dataEnded_ = false;
  Walk walk_;

  KeyTable& keys_;
  const PlainKeys& plain_;
  std::array<std::string, kKeyFields> fieldKey_;
  std::string keyText_;
};

// --- The archive in pieces ----------------------------------------------------------------------
// The archive is read in pieces (archive_scan_pieces.h), each piece once, into a place of its own in a
// ring of a few pieces for each worker, where it stays until its records are met. A worker
// checks a piece for the plain shape twice, as if it began outside a quoted text and as if inside, and
// keeps its quote bits; the quotes of the checked pieces are folded in order, which settles where each
// piece begins and where the plain pieces end. Then a worker finds the record starts of a folded piece
// in its quote bits (every 66th quote from the archive's first byte) and the key texts of the records
// whose fields 1 to 3 are some key's, and one worker at a time meets these in archive order. Where the plain
// shape ends (an odd byte, the end of the data, a record whose key fields reach too far), the Scanner
// takes over at the start of the last record that the plain pieces hold whole, with every rule of the
// field reading.

// Bytes read behind a piece, for the key fields of the records that begin near its end; a record
// whose key fields reach further has more read, up to kKeyReach.
constexpr size_t kOverhang = size_t{16} << 10;
constexpr size_t kKeyReach = size_t{1} << 20;
// The key texts held for one piece until they are met. An archive where many records are candidates
// (the same job registered before) is read on by the Scanner, whose hits are confirmed as it goes.
constexpr size_t kPieceKeyBytes = size_t{32} << 10;

// What the first reading of a piece finds.
struct PieceShapeFound {
  size_t piece = SIZE_MAX;  // which piece, once found
  bool whole = false;       // the piece and the bytes behind it were read in full
  PieceShape shape{};
  std::exception_ptr error;
  uint64_t quotesBefore = 0;  // settled by the fold
};

// What the second look at a plain piece finds: the records that begin in it.
struct PieceRecords {
  bool starts = false;
  uint64_t lastStart = 0;
  bool overrun = false;  // the Scanner takes over at the last start (its key fields reach too far, or too many were held)
  std::vector<std::pair<uint64_t, size_t>> candidates;  // record start, end of its key text in `texts`
  std::string texts;
  std::exception_ptr error;
};

// Bytes of the archive as read.
struct PieceBuffer {
  std::vector<char> bytes;
  size_t filled = 0;
  uint64_t offset = 0;  // of bytes[0] in the file
};

// A piece as read, kept from its shape check to its records: the block before it, the piece and
// the bytes behind it, and the quote bits of its blocks.
struct KeptPiece : PieceBuffer {
  std::vector<uint64_t> quoteBits;
};

// What a worker keeps for itself: the record starts of a piece, and a record whose key fields reach
// beyond the bytes kept of its piece.
struct WorkerBuffers {
  std::vector<uint32_t> starts;
  PieceBuffer reach;
};

class PieceScan {
 public:
  enum class Outcome { AllKeysMet, TakeOver };

  PieceScan(dos::InputFile& file, ScanKeys& keys, const ScanLimits& limits, unsigned threads)
      : file_(file),
        keys_(keys),
        blocks_(chooseBlockFunctions()),
        pieceSize_(pieceBytes(limits.pieces)),
        overhang_(std::min(pieceSize_, kOverhang)),
        slots_(size_t{threads} * std::max(1u, limits.pieces.piecesPerWorker)),
        workers_(threads),
        threads_(threads) {}

  // Meets the records of the plain pieces; AllKeysMet when every key is met, else TakeOver at
  // takeOver(). Read errors of a piece before that point are thrown, and the key list's.
  Outcome run() {
    {
      std::vector<std::thread> threads;
      const Workers stop{*this, threads};
      for (unsigned worker = 1; worker < threads_; ++worker) threads.emplace_back([this, worker] { serve(worker); });
      serve(0);
    }
    if (error_) std::rethrow_exception(error_);
    return outcome_;
  }

  // The record start where the Scanner takes over.
  uint64_t takeOver() const { return takeOver_; }

 private:
  // A piece in the ring of pieces held: read and checked, its records found, then met, which frees
  // its place for the piece as many places further on.
  struct Slot {
    KeptPiece piece;
    PieceShapeFound shape;
    PieceRecords records;
    bool checked = false;  // under lock_, as the rest of the scan's hand-out
    bool found = false;
  };

  Slot& slot(size_t index) { return slots_[index % slots_.size()]; }

  // Stops the workers and waits for them, however the caller's part ends.
  struct Workers {
    PieceScan& scan;
    std::vector<std::thread>& threads;
    ~Workers() {
      {
        std::lock_guard<std::mutex> hold(scan.lock_);
        scan.quit_ = true;
      }
      scan.work_.notify_all();
      for (std::thread& thread : threads) thread.join();
    }
  };

  // A worker (the caller's thread is one): meets the records found in order unless another worker
  // does, else finds the records of the folded pieces, else checks the next piece for which there is
  // a place, else waits. Each thread that changes what there is to do looks again itself, so that only
  // work for more threads wakes the others.
  void serve(unsigned worker) {
    std::unique_lock<std::mutex> hold(lock_);
    while (!quit_) {
      if (!meeting_ && met_ < folded_ && slot(met_).found) {
        meetFound(hold);
      } else if (!meeting_ && met_ == folded_ && foldStopped_) {
        finish(Outcome::TakeOver, slot(met_).shape.error);
      } else if (finding_ < folded_) {
        const size_t index = finding_++;
        Slot& piece = slot(index);
        hold.unlock();
        findRecords(piece.shape.quotesBefore, piece.piece, workers_[worker], piece.records);
        hold.lock();
        piece.found = true;
      } else if (next_ < std::min(handOutEnd_, met_ + slots_.size())) {
        const size_t index = next_++;
        Slot& piece = slot(index);
        hold.unlock();
        const bool onward = checkShape(index, piece.piece, piece.shape);
        hold.lock();
        piece.checked = true;
        if (!onward) handOutEnd_ = std::min(handOutEnd_, index + 1);
        fold();
      } else {
        work_.wait(hold);
      }
    }
  }

  // Under lock_ (given up while meeting): meets the found pieces in order as far as they go, each
  // freeing its place.
  void meetFound(std::unique_lock<std::mutex>& hold) {
    meeting_ = true;
    while (!quit_ && met_ < folded_ && slot(met_).found) {
      Slot& piece = slot(met_);
      hold.unlock();
      std::optional<Outcome> outcome;
      std::exception_ptr error = piece.records.error;
      if (!error) {
        try {
          outcome = meetRecords(piece.records);
        } catch (...) {
          error = std::current_exception();
        }
      }
      hold.lock();
      if (outcome || error) {
        finish(outcome.value_or(Outcome::TakeOver), error);
        break;
      }
      piece.checked = piece.found = false;
      ++met_;
      work_.notify_one();
    }
    meeting_ = false;
  }

  // Under lock_: the scan's answer; every worker stops.
  void finish(Outcome outcome, std::exception_ptr error) {
    outcome_ = outcome;
    error_ = error;
    quit_ = true;
    work_.notify_all();
  }

  // Under lock_: folds the quotes of the checked pieces in order, which settles where each begins
  // and where the plain pieces end.
  void fold() {
    const size_t before = folded_;
    for (; !foldStopped_ && folded_ < next_ && slot(folded_).checked; ++folded_) {
      PieceShapeFound& found = slot(folded_).shape;
      if (found.error || !found.whole || !found.shape.plain[parity_]) {
        foldStopped_ = true;
        handOutEnd_ = folded_;
        break;
      }
      found.quotesBefore = quotes_;
      quotes_ += found.shape.quotes;
      parity_ ^= static_cast<int>(found.shape.quotes & 1);
    }
    if (folded_ - before > 1) {
      work_.notify_all();
    } else if (folded_ > before) {
      work_.notify_one();
    }
  }

  // Meets a key text; true when every key is met for good.
  bool meet(std::string_view text) {
    keys_.table.meet(text);
    if (keys_.table.unmetLeft()) return false;
    keys_.table.confirm();
    return !keys_.table.unmetLeft();
  }

  // Meets the candidates of a plain piece whose records are known to end in plain pieces: all but
  // the one of its last record start, which waits for the next piece with a record start.
  std::optional<Outcome> meetRecords(const PieceRecords& found) {
    if (found.starts && pendingCandidate_ && meet(pendingText_)) return Outcome::AllKeysMet;
    const std::string_view texts = found.texts;
    size_t from = 0;
    bool last = false;
    for (const auto& [start, to] : found.candidates) {
      if (start == found.lastStart) {
        pendingText_.assign(texts.substr(from, to - from));
        last = true;
      } else if (meet(texts.substr(from, to - from))) {
        return Outcome::AllKeysMet;
      }
      from = to;
    }
    if (!found.starts) return std::nullopt;
    takeOver_ = found.lastStart;
    if (found.overrun) return Outcome::TakeOver;
    pendingCandidate_ = last;
    return std::nullopt;
  }

  // The first reading of a piece; false when the plain pieces cannot reach beyond it.
  bool checkShape(size_t index, KeptPiece& buffer, PieceShapeFound& found) noexcept {
    found.error = nullptr;
    found.shape = {};
    try {
      found.whole = readPiece(uint64_t{index} * pieceSize_, buffer);
      if (found.whole)
        found.shape = blocks_.checkPiece(buffer.bytes.data() + kBlock, pieceSize_ / kBlock,
                                         index > 0 ? buffer.bytes.data() : nullptr, buffer.quoteBits.data());
    } catch (...) {
      found.error = std::current_exception();
    }
    found.piece = index;
    return !found.error && found.whole && (found.shape.plain[0] || found.shape.plain[1]);
  }

  // Reads the block before the piece at `start`, the piece and the bytes behind it; false when the
  // file ends first.
  bool readPiece(uint64_t start, KeptPiece& buffer) {
    const size_t size = kBlock + pieceSize_ + overhang_;
    if (buffer.bytes.size() < size) buffer.bytes.resize(size);
    buffer.quoteBits.resize(pieceSize_ / kBlock);
    // The first piece has no block before it: its place stays unread, and offsets count from it.
    const size_t skipped = start > 0 ? 0 : kBlock;
    buffer.offset = start - kBlock;
    buffer.filled = skipped + readFully(file_, buffer.offset + skipped, buffer.bytes.data() + skipped, size - skipped);
    return buffer.filled == size;
  }

  // Reads up to the overhang's size more behind what the buffer holds; false when the reach is
  // spent or the file ends.
  bool readMore(PieceBuffer& buffer) {
    if (buffer.filled >= kBlock + pieceSize_ + kKeyReach) return false;
    if (buffer.bytes.size() < buffer.filled + overhang_) buffer.bytes.resize(buffer.filled + overhang_);
    const size_t got = readFully(file_, buffer.offset + buffer.filled, buffer.bytes.data() + buffer.filled, overhang_);
    buffer.filled += got;
    return got > 0;
  }

  // The records of a plain piece as its shape check left it, `quotesBefore` quotes from the archive's start.
  void findRecords(uint64_t quotesBefore, const KeptPiece& buffer, WorkerBuffers& worker, PieceRecords& records) noexcept {
    records.starts = records.overrun = false;
    records.candidates.clear();
    records.texts.clear();
    records.error = nullptr;
    try {
      uint64_t want = (kQuotesPerRecord - quotesBefore % kQuotesPerRecord) % kQuotesPerRecord;
      std::vector<uint32_t>& starts = worker.starts;
      starts.resize(pieceSize_ / (2 * kBlock) + 1);
      const size_t count = blocks_.recordStarts(buffer.quoteBits.data(), pieceSize_ / kBlock, want, starts.data());
      std::string text;
      for (size_t i = 0; i < count; ++i) {
        const size_t at = kBlock + starts[i];
        records.starts = true;
        records.lastStart = buffer.offset + at;
        if (!recordKey(buffer, at, worker.reach, text)) {
          records.overrun = true;
          return;
        }
        if (!text.empty()) {
          records.texts += text;
          records.candidates.emplace_back(records.lastStart, records.texts.size());
          if (records.texts.size() > kPieceKeyBytes) {
            records.overrun = true;
            return;
          }
        }
      }
    } catch (...) {
      records.error = std::current_exception();
    }
  }

  // The key text of the record at `at` of a piece when it is a candidate, else empty; false when its
  // key fields reach beyond what can be read. A record that reaches beyond the piece's bytes is copied
  // to `reach` and read on there.
  bool recordKey(const KeptPiece& piece, size_t at, PieceBuffer& reach, std::string& text) {
    if (keyText(piece.bytes.data() + at, piece.bytes.data() + piece.filled, text)) return true;
    reach.bytes.assign(piece.bytes.begin() + static_cast<std::ptrdiff_t>(at), piece.bytes.begin() + static_cast<std::ptrdiff_t>(piece.filled));
    reach.filled = reach.bytes.size();
    reach.offset = piece.offset + at;
    while (readMore(reach))
      if (keyText(reach.bytes.data(), reach.bytes.data() + reach.filled, text)) return true;
    return false;
  }

  // The key text of the record at `start` when it is a candidate, else empty; false when what that
  // takes lies behind `end`.
  bool keyText(const char* start, const char* end, std::string& text) const {
    text.clear();
    const PlainKeys::Verdict verdict = keys_.plain.test(start, end);
    if (verdict == PlainKeys::Verdict::Other) return true;
    return verdict == PlainKeys::Verdict::Candidate && keys_.plain.keyText(start, end, text);
  }

  dos::InputFile& file_;
  ScanKeys& keys_;
  BlockFunctions blocks_;
  size_t pieceSize_;
  size_t overhang_;
  std::vector<Slot> slots_;
  std::vector<WorkerBuffers> workers_;
  unsigned threads_;
  // The hand-out, under lock_: pieces below next_ are handed out to be checked (none from handOutEnd_
  // on), below folded_ folded, below finding_ handed out for their records, below met_ met.
  std::mutex lock_;
  std::condition_variable work_;
  size_t next_ = 0;
  size_t handOutEnd_ = SIZE_MAX;
  size_t folded_ = 0;
  bool foldStopped_ = false;
  size_t finding_ = 0;
  size_t met_ = 0;
  bool meeting_ = false;  // a worker meets the found pieces
  bool quit_ = false;
  Outcome outcome_ = Outcome::TakeOver;
  std::exception_ptr error_;
  // The fold, and the record begun in a plain piece whose end is not yet known to lie in one.
  int parity_ = 0;
  uint64_t quotes_ = 0;
  bool pendingCandidate_ = false;
  std::string pendingText_;
  uint64_t takeOver_ = 0;
};

// Keys held in memory.
class KeysInMemory final : public KeyList {
 public:
  explicit KeysInMemory(std::span<const RegistrationKey> keys) : keys_(keys) {}
  void rewind() override { next_ = 0; }
  bool next(RegistrationKey& key) override {
    if (next_ >= keys_.size()) return false;
    key = keys_[next_++];
    return true;
  }

 private:
  std::span<const RegistrationKey> keys_;
  size_t next_ = 0;
};

}  // namespace

ArchiveScan scanArchive(dos::InputFile& archive, KeyList& list, const ScanLimits& limits) {
  ScanKeys keys(list, limits);
  uint64_t start = 0;
  const unsigned threads = pieceWorkers(archive, limits.pieces);
  if (threads > 0 && keys.table.unmetLeft()) {
    PieceScan pieces(archive, keys, limits, threads);
    if (pieces.run() == PieceScan::Outcome::AllKeysMet) {
      keys.table.confirm();
      return {keys.table.met() ? ArchiveMatch::SomeKeyFound : ArchiveMatch::NoKeyFound, std::nullopt};
    }
    start = archive.skip(pieces.takeOver());
  }
  return Scanner(archive, keys, limits, start).run();
}

ArchiveScan scanArchive(dos::InputFile& archive, std::span<const RegistrationKey> keys, const ScanLimits& limits) {
  KeysInMemory list(keys);
  return scanArchive(archive, list, limits);
}

}  // namespace kestul
