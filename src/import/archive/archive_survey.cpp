#include "import/archive/archive_survey.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <vector>

#include "common/cut_record.h"
#include "import/archive/archive_stretch.h"
#include "import/archive/archive_walk.h"
#include "platform/dos/error.h"

namespace kestul {

namespace {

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

// The survey of a stretch from a record start on: pieces, then the walker, in turn.
class Survey {
 public:
  Survey(dos::InputFile& file, PiecePool& pool, ArchiveSurvey& survey)
      : file_(file),
        pool_(pool),
        survey_(survey),
        limits_(survey.limits),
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
  // Reads the stretch from `start` in windows as far as it has the strict shape; returns the record
  // start where the walker takes over, and in `resumeAt` where it may hand back.
  uint64_t pieces(uint64_t start, uint64_t& resumeAt) {
    StretchLimits stretch;
    stretch.piece = limits_.pieceSize;
    stretch.window = limits_.pieceSize * std::max<size_t>(limits_.piecesPerWindow, 1);
    stretch.overhang = limits_.overhang;
    stretch.workers = survey_.extent.length - start >= limits_.workersFrom ? 0 : 1;
    const StretchEnd end = readStretch(
        file_, pool_, start, stretch, [&](std::string_view text) { return survey_.prefixes.hashOf(text); },
        [&](const FoundRecords& found) {
          survey_.records += found.count;
          runs_.record(found.firstStart, found.firstText);
          for (const auto& [at, hash] : found.runs) runs_.startRun(at, hash);
          runs_.know(found.lastText);
        });
    // The walker reads that record again.
    if (end.readsLastAgain) --survey_.records;
    resumeAt = end.resumeAt;
    return end.walkFrom;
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
  Runs runs_;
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
