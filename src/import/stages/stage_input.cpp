#include "import/stages/stage_input.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/services/processors.h"

namespace kestul {

namespace {

// The pieces' memory of the last reader that ended, kept for the next one (the stages read one file
// after another) until releaseKeptMemory().
struct SparePiece {
  std::unique_ptr<char[]> bytes;
  size_t capacity = 0;
  std::vector<uint32_t> starts;
  std::vector<uint32_t> closes;
};
thread_local SparePiece g_spare[2];

}  // namespace

void StageInput::releaseKeptMemory() {
  for (SparePiece& spare : g_spare) spare = SparePiece();
}

StageInput::StageInput(dos::FileSystem& files, const std::string& path, size_t piece)
    : files_(files),
      path_(path),
      pieceSize_(std::max(piece, StageRecord::kLongestPlain)),
      capacity_(pieceSize_ + StageRecord::kLongestPlain),
      file_(files.openInput(path)) {
  for (size_t i = 0; i < 2; ++i) {
    if (g_spare[i].capacity == capacity_) pieces_[i].bytes = std::move(g_spare[i].bytes);
    pieces_[i].starts = std::move(g_spare[i].starts);
    pieces_[i].closes = std::move(g_spare[i].closes);
  }
  // The first piece is read here; the second when the stage comes to it, and only a file that goes on
  // behind that starts the thread (a thread and its wake-ups cost more than they save on a short file).
  fill(pieces_[0]);
  pieces_[0].ready = true;
  next_ = 1;
}

StageInput::~StageInput() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  for (size_t i = 0; i < 2; ++i) {
    if (pieces_[i].bytes) {
      g_spare[i].bytes = std::move(pieces_[i].bytes);
      g_spare[i].capacity = capacity_;
    }
    pieces_[i].starts.clear();
    pieces_[i].closes.clear();
    g_spare[i].starts = std::move(pieces_[i].starts);
    g_spare[i].closes = std::move(pieces_[i].closes);
  }
}

void StageInput::fill(Piece& piece) {
  piece.offset = carryOffset_;
  if (!piece.bytes) {
    // Taken on the stage's thread (the thread only fills pieces filled before), with room for as many
    // records as a piece can hold (the shortest plain record, of 33 empty fields, has 104 bytes): only
    // the pages written are touched.
    piece.bytes = std::make_unique_for_overwrite<char[]>(capacity_);
    const size_t most = capacity_ / 104 + 1;
    piece.starts.reserve(most);
    piece.closes.reserve(most * suite::kCutRecordFields);
  }
  piece.size = carry_.size();
  if (!carry_.empty()) std::memcpy(piece.bytes.get(), carry_.data(), carry_.size());
  piece.starts.clear();
  piece.closes.clear();
  piece.scanned = 0;
  bool failed = false;
  try {
    while (!dataEnded_ && piece.size < pieceSize_) {
      const size_t got = file_->read(piece.bytes.get() + piece.size, capacity_ - piece.size);
      if (got == 0) dataEnded_ = true;
      piece.size += got;
    }
  } catch (...) {
    // The reader by the field rules meets the failure again where the records before it end.
    failed = true;
  }

  StageRecord::ClosingQuotes close;
  size_t at = 0;
  for (;;) {
    const size_t held = piece.size - at;
    if (failed) {
      piece.then = Piece::Then::Rules;
      break;
    }
    if (held == 0 && dataEnded_) {
      piece.then = Piece::Then::End;
      break;
    }
    if (held < StageRecord::kLongestPlain && !dataEnded_) {
      piece.then = Piece::Then::More;
      break;
    }
    const size_t length = StageRecord::scanPlain(piece.bytes.get() + at, held, close);
    if (length == 0) {
      piece.then = Piece::Then::Rules;
      break;
    }
    piece.starts.push_back(static_cast<uint32_t>(at));
    piece.closes.insert(piece.closes.end(), close.begin(), close.begin() + suite::kCutRecordFields);
    at += length;
  }
  piece.scanned = at;
  carry_.assign(piece.bytes.get() + at, piece.bytes.get() + piece.size);
  carryOffset_ = piece.offset + at;
}

void StageInput::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Piece& piece = pieces_[next_];
    changed_.wait(lock, [&] { return !piece.ready || quit_; });
    if (quit_) return;
    lock.unlock();
    try {
      fill(piece);
    } catch (...) {
      // Out of memory: the stage reads on from this piece by the field rules.
      piece.starts.clear();
      piece.closes.clear();
      piece.scanned = 0;
      piece.then = Piece::Then::Rules;
    }
    lock.lock();
    piece.ready = true;
    next_ = 1 - next_;
    changed_.notify_all();
    if (piece.then != Piece::Then::More) return;
  }
}

StageInput::Piece* StageInput::current() {
  for (;;) {
    Piece& piece = pieces_[taking_];
    if (record_ < piece.starts.size()) return &piece;
    if (piece.then != Piece::Then::More) return nullptr;
    // On to the next piece: this one is handed back to be filled again.
    const size_t following = 1 - taking_;
    if (thread_.joinable()) {
      std::unique_lock<std::mutex> lock(mutex_);
      piece.ready = false;
      changed_.notify_all();
      changed_.wait(lock, [&] { return pieces_[following].ready; });
    } else {
      // Without a thread, each piece is filled as the stage comes to it; once the second piece shows
      // that the file goes on, the thread fills the one handed back while the stage takes this one.
      fill(pieces_[following]);
      pieces_[following].ready = true;
      piece.ready = false;
      next_ = taking_;
      if (pieces_[following].then == Piece::Then::More && dos::processorsAvailable() > 1) {
        try {
          thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
          // No thread to be had: the pieces are read as the stage comes to them.
        }
      }
    }
    taking_ = following;
    record_ = 0;
  }
}

suite::TextReader& StageInput::byRules() {
  if (!rules_) {
    const Piece& piece = pieces_[taking_];
    std::unique_ptr<dos::InputFile> file = files_.openInput(path_);
    file->skip(piece.offset + piece.scanned);
    rules_.emplace(std::move(file));
  }
  return *rules_;
}

bool StageInput::atEnd() {
  if (rules_) return rules_->atEnd();
  const Piece* piece = current();
  if (piece != nullptr) return false;
  if (pieces_[taking_].then == Piece::Then::End) return true;
  return byRules().atEnd();
}

void StageInput::read(StageRecord& record) {
  if (!rules_) {
    if (Piece* piece = current()) {
      const size_t start = piece->starts[record_];
      const uint32_t* close = piece->closes.data() + record_ * suite::kCutRecordFields;
      const size_t end = record_ + 1 < piece->starts.size() ? piece->starts[record_ + 1] : piece->scanned;
      record.takePlain(std::string_view(piece->bytes.get() + start, end - start), close);
      ++record_;
      return;
    }
  }
  record.read(byRules());
}

}  // namespace kestul
