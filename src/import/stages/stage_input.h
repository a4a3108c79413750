// A stage's input, read and looked over ahead of the stage: a thread of the reader's own reads the
// file in pieces and finds the plain records in each (stage_record.h) while the stage works on the
// piece before, so that the stage itself only takes them.
//
// What the stage gets is what StageRecord::read gives from a TextReader on the same file, record by
// record, errors included: where the records stop being plain (a record in another shape, an
// end-of-file mark, a last record cut short, a read that failed), the reader goes on from there by
// the field rules, with a TextReader on the file from that byte on. Two pieces of 512 KiB are held at
// a time.
// With one processor, or in a file of two pieces or less, the pieces are read as the stage comes to
// them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/text_record.h"
#include "import/stages/stage_record.h"
#include "platform/dos/files.h"

namespace kestul {

class StageInput {
 public:
  static constexpr size_t kPiece = 1 << 19;

  // Opens the file ("File not found" when it is missing); `piece` is the size of the pieces read (at
  // least StageRecord::kLongestPlain).
  StageInput(dos::FileSystem& files, const std::string& path, size_t piece = kPiece);
  ~StageInput();
  StageInput(const StageInput&) = delete;
  StageInput& operator=(const StageInput&) = delete;

  // True when no byte is left: the physical end or an end-of-file mark.
  bool atEnd();
  // The next 33 fields, as StageRecord::read reads them; the record's texts are valid until the next
  // call.
  void read(StageRecord& record);

  // A reader that ends keeps its memory for the next stage's (new memory costs a page fault for every
  // page it touches); the last stage of the chain gives it back, so that what comes after the stages
  // does not hold it.
  static void releaseKeptMemory();

 private:
  // The bytes of one piece and the plain records found in them.
  struct Piece {
    enum class Then { More, End, Rules };  // what follows its records: the next piece, the end, others
    std::unique_ptr<char[]> bytes;          // the carried bytes of the last piece, then the new ones
    size_t size = 0;
    uint64_t offset = 0;                    // where bytes[0] stands in the file
    std::vector<uint32_t> starts;           // each record's first byte
    std::vector<uint32_t> closes;           // each record's closing quotes, from its first byte
    size_t scanned = 0;                     // the bytes of its records, from the start
    Then then = Then::More;
    bool ready = false;                     // filled, and not yet handed back
  };

  // Fills `piece` with the bytes behind the last piece and finds its records; on the thread, or on
  // the stage's when there is none.
  void fill(Piece& piece);
  void run();
  // The piece with a record still to take, waiting for it; none once the plain records are all taken.
  Piece* current();
  // Goes on by the field rules from the first byte not taken.
  suite::TextReader& byRules();

  dos::FileSystem& files_;
  std::string path_;
  size_t pieceSize_;
  size_t capacity_;  // of a piece's bytes: room behind pieceSize_ for the record that runs over it
  std::unique_ptr<dos::InputFile> file_;
  // Filled on the thread (or the stage's), in turn:
  std::vector<char> carry_;       // the bytes of a record begun at the end of the last piece
  uint64_t carryOffset_ = 0;
  bool dataEnded_ = false;
  size_t next_ = 0;               // the piece to fill next

  Piece pieces_[2];
  size_t taking_ = 0;             // the piece the stage takes records from
  size_t record_ = 0;             // the next record of it
  std::optional<suite::TextReader> rules_;

  std::mutex mutex_;
  std::condition_variable changed_;  // a piece filled or handed back, or quit_
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace kestul
