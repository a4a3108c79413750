#include "import/archive/archive_survey.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <vector>

#include "common/cut_record.h"
#include "import/archive/archive_blocks.h"
#include "import/archive/archive_walk.h"
#include "platform/dos/error.h"

namespace kestul {

namespace {

constexpr uint64_t kFields = suite::kCutRecordFields;

// The runs of consecutive records with one prefix, each noted in the table once it ends.
class Runs {
 public:
  explicit Runs(PrefixTable& table) : table_(table) {}

  // A record (or the first run of a piece) of prefix `text` begins at `start`.
  void record(uint64_t start, std::string_view text) {
    if (open_ && textKnown_ && text == text_) return;
    startRun(start, table_.hashOf(text));
    text_.assign(text);
    textKnown_ = true;
  }
  // A run of a prefix other than the one before it begins at `start`; its text comes later (know).
  void startRun(uint64_t start, uint64_t hash) {
    end(start);
    open_ = true;
    textKnown_ = false;
    hash_ = hash;
    begin_ = start;
  }
  void know(std::string_view text) {
    text_.assign(text);
    textKnown_ = true;
  }
  // The open run ends at `at`.
  void end(uint64_t at) {
    if (open_) table_.add(hash_, begin_, at);
    open_ = false;
  }

 private:
  PrefixTable& table_;
  bool open_ = false;
  bool textKnown_ = false;
  std::string text_;
  uint64_t hash_ = 0;
  uint64_t begin_ = 0;
};

// What phase B finds in a strict piece: its record starts and the runs they make.
struct PieceRecords {
  uint64_t count = 0;         // records whose fields 1 to 3 were found
  uint64_t lastStart = 0;     // the last of them
  bool overrun = false;       // a record whose fields 1 to 3 reach beyond the bytes held
  uint64_t overrunStart = 0;  // its start
  uint64_t firstStart = 0;
  std::string firstText;      // the prefix of the first record
  std::string lastText;       // the prefix of the last record
  std::vector<std::pair<uint64_t, uint64_t>> runs;  // further runs in the piece: start, hash
};

// A piece as read: the 64 bytes before it, the piece, the overhang behind it.
struct Slot {
  std::vector<char> bytes;
  size_t filled = 0;
  uint64_t offset = 0;  // of bytes[0] in the file
  std::vector<uint64_t> bits;
  std::vector<uint32_t> starts;  // phase B: where records start
  std::vector<uint32_t> ends;    // and where their fields 1 to 3 end
  bool whole = false;
  StrictPiece shape;
  std::exception_ptr error;
  uint64_t fieldsBefore = 0;  // boundaries before the piece in the stretch, from the fold
  PieceRecords records;
};

// The survey of a stretch from a record start on: pieces, then the walker, in turn.
class Survey {
 public:
  Survey(dos::InputFile& file, PiecePool& pool, ArchiveSurvey& survey)
      : file_(file),
        pool_(pool),
        survey_(survey),
        limits_(survey.limits),
        piece_((std::max<size_t>(limits_.pieceSize, 128) + 63) / 64 * 64),
        overhang_(std::max<size_t>(limits_.overhang, 64)),
        runs_(survey.prefixes) {}

  void from(uint64_t start) {
    const uint64_t length = lengthOf(file_);
    survey_.extent.length = length;
    uint64_t at = start;
    uint64_t resumeAt = 0;
    for (;;) {
      if (length > at && length - at >= limits_.piecesFrom) {
        at = pieces(at, resumeAt);
      } else {
        resumeAt = UINT64_MAX;
      }
      if (walk(at, resumeAt, length)) break;
    }
  }

 private:
  // --- The pieces ------------------------------------------------------------------------------

  // Reads the stretch from `start` in pieces as far as they have the strict shape; returns the record
  // start where the walker takes over, and in `resumeAt` the end of the piece that stopped them.
  uint64_t pieces(uint64_t start, uint64_t& resumeAt) {
    const size_t count = static_cast<size_t>(pool_.workers()) * std::max(1u, limits_.piecesPerWorker);
    if (slots_.size() < count) slots_.resize(count);
    uint64_t fields = 0;
    uint64_t takeOver = start;  // the last record start found
    bool counted = false;       // takeOver's record was counted
    for (uint64_t first = 0;; first += count) {
      pool_.run(0, count, [&](size_t i, unsigned) {
        read(start, first + i, slots_[i]);
        return true;
      });
      size_t stop = count;
      for (size_t i = 0; i < count; ++i) {
        Slot& slot = slots_[i];
        if (slot.error) std::rethrow_exception(slot.error);
        if (!slot.whole || !slot.shape.strict) {
          stop = i;
          break;
        }
        slot.fieldsBefore = fields;
        fields += slot.shape.boundaries;
      }
      pool_.run(0, stop, [&](size_t i, unsigned) {
        records(first + i, slots_[i]);
        return true;
      });
      for (size_t i = 0; i < stop; ++i) {
        PieceRecords& found = slots_[i].records;
        if (found.count > 0) {
          survey_.records += found.count;
          runs_.record(found.firstStart, found.firstText);
          for (const auto& [at, hash] : found.runs) runs_.startRun(at, hash);
          runs_.know(found.lastText);
          takeOver = found.lastStart;
          counted = true;
        }
        if (found.overrun) {
          // The walker reads the record whose fields 1 to 3 reach so far.
          resumeAt = start + (first + i + 1) * piece_;
          return found.overrunStart;
        }
      }
      if (stop < count) {
        // The walker reads the last record found again: the pieces may not hold its end.
        resumeAt = start + (first + stop + 1) * piece_;
        if (counted) --survey_.records;
        return takeOver;
      }
    }
  }

  // Phase A: piece `index` of the stretch from `start`, read and checked.
  void read(uint64_t start, uint64_t index, Slot& slot) noexcept {
    slot.error = nullptr;
    slot.whole = false;
    slot.shape = {};
    try {
      const size_t size = 64 + piece_ + overhang_;
      if (slot.bytes.size() < size) slot.bytes.resize(size);
      slot.bits.resize(piece_ / 64);
      const uint64_t at = start + index * piece_;
      // The stretch's first piece begins at a record start: nothing before it is looked at.
      const size_t skipped = index == 0 ? 64 : 0;
      slot.offset = at - 64;
      slot.filled = skipped + readFully(file_, slot.offset + skipped, slot.bytes.data() + skipped, size - skipped);
      slot.whole = slot.filled >= 64 + piece_ + 64;
      if (slot.whole) slot.shape = checkStrictPiece(slot.bytes.data() + 64, piece_ / 64, index == 0, slot.bits.data());
    } catch (...) {
      slot.error = std::current_exception();
    }
  }

  // Phase B: the records that begin in a strict piece (behind its boundaries whose number in the
  // stretch is 32 modulo 33; the stretch's first piece also at its first byte), the ends of their
  // fields 1 to 3 (the boundaries numbered 2 modulo 33), and the runs of their prefixes.
  void records(uint64_t index, Slot& slot) {
    PieceRecords& found = slot.records;
    found.count = 0;
    found.overrun = false;
    found.runs.clear();
    const size_t room = piece_ / 128 + 2;
    if (slot.starts.size() < room) {
      slot.starts.resize(room);
      slot.ends.resize(room);
    }
    const uint64_t first = slot.fieldsBefore % kFields;  // the number of the piece's first boundary, modulo 33
    RecordPrefixes marks{slot.starts.data(), slot.ends.data()};
    recordPrefixes(slot.bits.data(), slot.bits.size(), (kFields - 1 + kFields - first) % kFields, marks);
    const char* bytes = slot.bytes.data() + 64;
    const char* held = slot.bytes.data() + slot.filled;
    std::string_view last;  // the prefix of the run the records have come to
    // A record starts at bytes[at], its fields 1 to 3 end at `end` (0: look for it); false when they
    // end beyond the bytes held.
    auto take = [&](size_t at, size_t end) {
      const char* close;
      if (end != 0) {
        close = bytes + end - 1;
      } else {
        // Behind each closing quote stand CR, LF and a quote.
        close = bytes + at;
        for (int f = 0; f < 3 && close != nullptr; ++f) {
          const char* from = f == 0 ? close + 1 : close + 4;
          close = from < held ? static_cast<const char*>(std::memchr(from, '"', static_cast<size_t>(held - from))) : nullptr;
        }
        if (close == nullptr) {
          found.overrun = true;
          found.overrunStart = slot.offset + 64 + at;
          return false;
        }
      }
      const std::string_view text(bytes + at, static_cast<size_t>(close + 1 - (bytes + at)));
      const uint64_t recordStart = slot.offset + 64 + at;
      if (found.count == 0) {
        found.firstStart = recordStart;
        found.firstText.assign(text);
        last = text;
      } else if (!sameText(text, last)) {
        found.runs.emplace_back(recordStart, survey_.prefixes.hashOf(text));
        last = text;
      }
      found.lastStart = recordStart;
      ++found.count;
      return true;
    };
    if (index != 0 || take(0, 0)) {
      for (size_t i = 0; i < marks.found; ++i) {
        const bool open = marks.lastOpen && i + 1 == marks.found;
        if (!take(marks.start[i], open ? 0 : marks.end[i])) break;
      }
    }
    if (found.count > 0) found.lastText.assign(last);
  }

  // Equal texts: the length, the last 8 bytes (where the job numbers differ), then the rest.
  static bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() >= 8 && std::memcmp(a.data() + a.size() - 8, b.data() + b.size() - 8, 8) != 0) return false;
    return std::memcmp(a.data(), b.data(), a.size()) == 0;
  }

  // --- Record by record ------------------------------------------------------------------------

  // Reads records from `at` with the field rules; hands back to the pieces (false) at a record start
  // at or behind `resumeAt` when enough is left for them; true at the end of the data.
  bool walk(uint64_t& at, uint64_t resumeAt, uint64_t length) {
    RecordWalker walker(file_, at);
    std::string text;
    for (;;) {
      const RecordWalker::Step step = walker.next();
      if (step != RecordWalker::Step::Record) {
        survey_.extent.dataEnd = walker.dataEnd();
        if (step == RecordWalker::Step::EndsInside)
          survey_.damage = ArchiveDamage{survey_.records + 1, walker.record().start, walker.fieldsRead()};
        runs_.end(walker.record().start);
        return true;
      }
      ++survey_.records;
      const suite::RegistrationKey& key = walker.record().key;
      prefixText(key[0], key[1], key[2], text);
      runs_.record(walker.record().start, text);
      const uint64_t next = walker.position();
      if (next >= resumeAt && length > next && length - next >= limits_.piecesFrom) {
        at = next;
        return false;
      }
    }
  }

  dos::InputFile& file_;
  PiecePool& pool_;
  ArchiveSurvey& survey_;
  const SurveyLimits& limits_;
  const size_t piece_;
  const size_t overhang_;
  Runs runs_;
  std::vector<Slot> slots_;
};

}  // namespace

ArchiveSurvey surveyArchive(dos::InputFile& archive, PiecePool& pool, const SurveyLimits& limits) {
  ArchiveSurvey survey(limits);
  Survey(archive, pool, survey).from(0);
  return survey;
}

void surveyOn(dos::InputFile& archive, PiecePool& pool, ArchiveSurvey& survey) {
  Survey(archive, pool, survey).from(survey.extent.dataEnd);
}

std::string describeDamage(const ArchiveSurvey& survey) {
  const ArchiveDamage& damage = *survey.damage;
  std::string where = survey.extent.dataEnd < survey.extent.length
                          ? "an end-of-file mark (1Ah) at byte offset " + std::to_string(survey.extent.dataEnd) +
                                " ends its data inside record " + std::to_string(damage.record)
                          : "its data ends inside record " + std::to_string(damage.record);
  return where + ", which begins at byte offset " + std::to_string(damage.recordStart) + " and holds " +
         std::to_string(damage.fields) + " of its 33 fields";
}

void refuseDamagedArchive(const ArchiveSurvey& survey, std::string_view archive, bool atStart) {
  refuseStrayEndMark(survey.extent, archive);
  if (!survey.damage) return;
  const uint64_t whole = survey.damage->recordStart;
  throw dos::Error(dos::ErrorCode::InputPastEndOfFile, std::string(archive),
                   describeDamage(survey) + "; no optimization can be checked against it or added to it. Its " +
                       std::to_string(survey.records) + " whole records end at byte offset " + std::to_string(whole) +
                       ": cut it back to its first " + std::to_string(whole) +
                       " bytes (the broken record is lost), or restore it from a backup. " +
                       (atStart ? "Nothing was taken from the stick" : "The stick file stays"));
}

}  // namespace kestul
