#include "import/archive/archive_survey.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "import/archive/archive_lookup.h"
#include "import/blocks/block_level.h"
#include "platform/dos/error.h"
#include "support/archive_samples.h"

namespace kestul {
namespace {

using namespace testing_support;
using suite::blocks::Level;

// Every instruction-set level this machine runs; each test runs with each, and the level in use is
// put back after.
std::vector<Level> levels() {
  std::vector<Level> runnable;
  for (Level level : {Level::Portable, Level::Sse2, Level::Avx2})
    if (suite::blocks::runs(level)) runnable.push_back(level);
  return runnable;
}

class LevelScope {
 public:
  explicit LevelScope(Level level) : before_(suite::blocks::level()) { suite::blocks::useLevel(level); }
  ~LevelScope() { suite::blocks::useLevel(before_); }

 private:
  Level before_;
};

// Record by record with the field rules alone.
SurveyLimits sequential() {
  SurveyLimits limits;
  limits.piecesFrom = UINT64_MAX;
  return limits;
}

// In pieces of `piece` bytes however short the archive, `held` for each worker, with `prefixes`
// prefixes kept apart and `hashBits` of their hashes.
SurveyLimits inPieces(size_t piece, unsigned held = 2, size_t prefixes = kMostPrefixes, uint64_t hashBits = ~uint64_t{0}) {
  SurveyLimits limits;
  limits.pieceSize = piece;
  limits.piecesFrom = 0;
  limits.workersFrom = 0;
  limits.piecesPerWindow = held;
  limits.overhang = 64;
  limits.mostPrefixes = prefixes;
  limits.prefixHashBits = hashBits;
  return limits;
}

// The survey, and the lookup when the archive is whole, compared with the field rules' reading.
void expectTheFieldRulesAnswer(const std::string& bytes, const std::vector<RegistrationKey>& keys, const SurveyLimits& limits,
                               unsigned workers, const std::string& where, const LookupLimits& lookup = {}) {
  const ReferenceReading expected = readByFieldRules(bytes, keys);
  MemoryArchive file(bytes, static_cast<uint32_t>(bytes.size()));
  PiecePool pool(workers);
  const ArchiveSurvey survey = surveyArchive(file, pool, limits);
  ASSERT_EQ(survey.extent.length, bytes.size()) << where;
  ASSERT_EQ(survey.extent.dataEnd, expected.dataEnd) << where;
  ASSERT_EQ(survey.records, expected.records) << where;
  ASSERT_EQ(survey.damage.has_value(), expected.endsInside) << where;
  if (survey.damage) {
    ASSERT_EQ(survey.damage->record, expected.records + 1) << where;
    ASSERT_EQ(survey.damage->fields, expected.fields) << where;
    // Cut back to the start of the broken record, the archive holds the whole records and nothing else.
    ASSERT_EQ(wholeRecordsIn(bytes, survey.damage->recordStart), expected.records) << where;
    return;
  }
  KeysInMemory list(keys);
  ASSERT_EQ(lookUpKeys(file, survey, list, lookup) == ArchiveMatch::SomeKeyFound, expected.keyFound) << where;
}

TEST(ArchiveSurveyTest, GivesTheFieldRulesAnswerOnGeneratedArchives) {
  std::mt19937 random(20260);
  int damaged = 0;
  int found = 0;
  for (int n = 0; n < 3000; ++n) {
    const GeneratedArchive g = generateArchive(random);
    const ReferenceReading expected = readByFieldRules(g.bytes, g.keys);
    damaged += expected.endsInside;
    found += expected.keyFound && !expected.endsInside;
    // Record by record (no level takes part), then in pieces of a few records, so that every byte that
    // matters falls at a piece's edge somewhere, with the levels taking turns.
    expectTheFieldRulesAnswer(g.bytes, g.keys, sequential(), 1, "case " + std::to_string(n) + ", record by record");
    const Level level = levels()[static_cast<size_t>(n) % levels().size()];
    const LevelScope scope(level);
    const std::string where = "case " + std::to_string(n) + ", " + suite::blocks::nameOf(level);
    expectTheFieldRulesAnswer(g.bytes, g.keys, inPieces(128 + 64 * (n % 7), 1 + n % 3), 1 + n % 4, where + ", pieces");
    if (n % 4 == 1) {
      // Few prefixes kept apart, narrow hashes: every sharing only costs reading.
      LookupLimits narrow;
      narrow.hashBits = 3;
      expectTheFieldRulesAnswer(g.bytes, g.keys, inPieces(192, 2, 2, 3), 3, where + ", pieces, narrow", narrow);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The generated cases reach every kind of outcome.
  EXPECT_GT(damaged, 200);
  EXPECT_GT(found, 300);
  EXPECT_GT(3000 - damaged - found, 300);
}

// Large archives of the append's shape with one odd spot: the pieces hand over to the record-by-record
// reading there and take over again behind it.
TEST(ArchiveSurveyTest, LongArchivesWithOneOddSpot) {
  std::mt19937 random(7);
  const std::vector<RegistrationKey> pool = keyPool();
  for (int n = 0; n < 40; ++n) {
    std::string bytes;
    const int records = 200 + static_cast<int>(random() % 400);
    const int odd = static_cast<int>(random() % static_cast<unsigned>(records));
    for (int r = 0; r < records; ++r) {
      const RegistrationKey& key = pool[random() % 3 + 1];  // never pool[0]
      bytes += r == odd ? oddRecord(key, r, random) : plainRecord(key, r);
    }
    if (n % 3 == 0) bytes += plainRecord(pool[0], -1);  // met at the very end
    if (n % 5 == 0) bytes.resize(bytes.size() - random() % 300);
    const Level level = levels()[static_cast<size_t>(n) % levels().size()];
    const LevelScope scope(level);
    for (size_t piece : {size_t{128}, size_t{448}, size_t{4096}}) {
      SurveyLimits limits = inPieces(piece);
      limits.piecesFrom = 2 * piece;  // the record-by-record reading hands back only with enough left
      expectTheFieldRulesAnswer(bytes, {pool[0]}, limits, 4,
                                "case " + std::to_string(n) + ", pieces of " + std::to_string(piece) + ", " +
                                    suite::blocks::nameOf(level));
    }
  }
}

// The key of record `serial` of an archive made by plainArchive: a job prefix of its own.
RegistrationKey serialKey(int serial) { return {"JOB", "REF " + std::to_string(serial), "   123", "POS 1", "AL-7700"}; }

// Records of the append's shape, each of its own key, the first one's field 5 lengthened so that
// record `aligned` starts at a multiple of `piece`. Returns that record's offset in `edge`.
std::string plainArchive(int records, size_t piece, int aligned, size_t& edge) {
  std::vector<std::string> texts;
  for (int r = 0; r < records; ++r) texts.push_back(plainRecord(serialKey(r), r));
  size_t before = 0;
  for (int r = 0; r < aligned; ++r) before += texts[static_cast<size_t>(r)].size();
  edge = (before + piece - 1) / piece * piece;
  std::vector<std::string> first = recordFields(serialKey(0), 0);
  first[4] += std::string(edge - before, 'p');
  std::string bytes;
  for (const std::string& f : first) bytes += fieldLine(f);
  for (int r = 1; r < records; ++r) bytes += texts[static_cast<size_t>(r)];
  return bytes;
}

// What lies at the edge of a piece, and on each byte around it (a quote, a CR, an LF, a field's first
// byte; a record of the key in the first, the piece before the edge, the one behind it, the last):
// the pieces, their boundaries counted in order and the handing over to the record-by-record reading
// must give the answer of the reading from start to end.
TEST(ArchiveSurveyTest, PiecesGiveTheSequentialAnswerWhateverLiesOnTheirEdges) {
  const RegistrationKey absent{"NOT", "IN", "THE", "ARCHIVE", "X"};
  constexpr int kRecords = 20;
  struct Damage {
    const char* name;
    std::function<void(std::string&, size_t)> apply;
  } damages[] = {
      {"none", [](std::string&, size_t) {}},
      {"an end mark", [](std::string& b, size_t at) { b[at] = '\x1A'; }},
      {"a NUL", [](std::string& b, size_t at) { b[at] = '\0'; }},
      {"a CR", [](std::string& b, size_t at) { b[at] = '\r'; }},
      {"a quote", [](std::string& b, size_t at) { b[at] = '"'; }},
      {"a byte left out", [](std::string& b, size_t at) { b.erase(at, 1); }},
      {"a blank put in", [](std::string& b, size_t at) { b.insert(at, 1, ' '); }},
      {"an unquoted field", [](std::string& b, size_t at) {
         const size_t open = b.rfind("\r\n\"", at) + 2;
         b.erase(b.find('"', open + 1), 1);
         b.erase(open, 1);
       }},
      {"the data's end", [](std::string& b, size_t at) { b.resize(at); }},
  };
  for (Level level : levels()) {
    const LevelScope scope(level);
    for (size_t piece : {size_t{128}, size_t{256}, size_t{640}}) {
      for (int aligned : {1, 13}) {
        size_t edge = 0;
        const std::string bytes = plainArchive(kRecords, piece, aligned, edge);
        const std::vector<std::vector<RegistrationKey>> keySets = {
            {absent}, {serialKey(0), absent}, {serialKey(aligned)}, {serialKey(aligned - 1)}, {serialKey(kRecords - 1), absent}};
        for (const Damage& damage : damages) {
          for (int delta = -3; delta <= 3; ++delta) {
            std::string damaged = bytes;
            damage.apply(damaged, edge + static_cast<size_t>(delta));
            for (const auto& keys : keySets) {
              const std::string where = std::string(damage.name) + " at " + std::to_string(delta) + " from the edge of pieces of " +
                                        std::to_string(piece) + " at record " + std::to_string(aligned) + ", " +
                                        suite::blocks::nameOf(level);
              expectTheFieldRulesAnswer(damaged, keys, inPieces(piece), 3, where);
              if (::testing::Test::HasFatalFailure()) return;
            }
          }
        }
      }
    }
  }
}

// A read error anywhere in the data stops the survey with it; behind the end mark nothing is read.
TEST(ArchiveSurveyTest, ReadErrorsInTheDataAreTheSurveysBehindTheEndMarkNone) {
  std::string bytes;
  for (int r = 0; r < 3000; ++r) bytes += plainRecord(serialKey(r), r);
  const size_t data = bytes.size();
  bytes += "\x1A" + std::string(300000, 'h');
  // Far enough behind the mark that no reading of a buffer's size goes there.
  for (uint64_t failAt : {uint64_t{10}, uint64_t{data / 2}, uint64_t{data - 10}, uint64_t{data + 200000}}) {
    for (const SurveyLimits& limits : {sequential(), inPieces(4096, 1), inPieces(4096, 3)}) {
      MemoryArchive file(bytes, 1);
      file.failAt(failAt);
      PiecePool pool(4);
      std::optional<dos::ErrorCode> error;
      try {
        const ArchiveSurvey survey = surveyArchive(file, pool, limits);
        EXPECT_EQ(survey.extent.dataEnd, data);
        EXPECT_EQ(survey.records, 3000u);
      } catch (const dos::Error& e) {
        error = e.code();
        EXPECT_EQ(e.path(), file.path());
      }
      EXPECT_EQ(error.has_value(), failAt < data) << "fault at " << failAt;
      EXPECT_EQ(error.value_or(dos::ErrorCode::DeviceIoError), dos::ErrorCode::DeviceIoError);
    }
  }
}

// Surveying on behind appended records gives what a survey of the whole archive gives.
TEST(ArchiveSurveyTest, SurveyingOnBehindAnAppendEqualsSurveyingAll) {
  std::string bytes;
  for (int r = 0; r < 500; ++r) bytes += plainRecord(serialKey(r / 50), r);
  bytes += "\x1A";  // an end mark at the very end, which the append writes over
  for (const SurveyLimits& limits : {sequential(), inPieces(1024)}) {
    PiecePool pool(3);
    MemoryArchive before(bytes, 1);
    ArchiveSurvey survey = surveyArchive(before, pool, limits);
    ASSERT_FALSE(survey.damage);
    std::string grown = bytes.substr(0, bytes.size() - 1);
    for (int r = 500; r < 900; ++r) grown += plainRecord(serialKey(r / 50), r);
    MemoryArchive after(grown, 2);
    surveyOn(after, pool, survey);
    MemoryArchive again(grown, 3);
    const ArchiveSurvey whole = surveyArchive(again, pool, limits);
    EXPECT_EQ(survey.records, 900u);
    EXPECT_EQ(survey.records, whole.records);
    EXPECT_EQ(survey.extent.length, whole.extent.length);
    EXPECT_EQ(survey.extent.dataEnd, whole.extent.dataEnd);
    for (int job : {0, 9, 10, 17, 18}) {
      const std::vector<RegistrationKey> keys{serialKey(job), {"JOB", "REF " + std::to_string(job), "   123", "POS 1", "x"}};
      KeysInMemory list(keys);
      EXPECT_EQ(lookUpKeys(after, survey, list), job < 18 ? ArchiveMatch::SomeKeyFound : ArchiveMatch::NoKeyFound) << job;
    }
  }
}

// The damage as the refusal names it: which record, where it begins, how to repair.
TEST(ArchiveSurveyTest, ARefusalNamesTheBrokenRecordItsOffsetAndTheRepair) {
  const std::string two = plainRecord(serialKey(1), 1) + plainRecord(serialKey(2), 2);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> says;
  } cases[] = {
      {"a last record cut short", two + plainRecord(serialKey(3), 3).substr(0, 26),
       {"its data ends inside record 3, which begins at byte offset " + std::to_string(two.size()) + " and holds 3 of its 33 fields",
        "Its 2 whole records end at byte offset " + std::to_string(two.size()),
        "cut it back to its first " + std::to_string(two.size()) + " bytes", "restore it from a backup",
        "Nothing was taken from the stick"}},
      {"an end mark that cuts the last record", two + plainRecord(serialKey(3), 3).substr(0, 26) + "\x1A",
       {"an end-of-file mark (1Ah) at byte offset " + std::to_string(two.size() + 26) + " ends its data inside record 3"}},
      {"a stray line behind the last record", two + "\r\n",
       {"inside record 3, which begins at byte offset " + std::to_string(two.size()) + " and holds 1 of its 33 fields"}},
      {"a stray end mark", two + "\x1A" + std::string(200, ' '),
       {"an end-of-file mark (1Ah) at byte offset " + std::to_string(two.size()) + " of " + std::to_string(two.size() + 201)}},
  };
  for (const Case& c : cases) {
    MemoryArchive file(c.bytes, 1);
    PiecePool pool(1);
    const ArchiveSurvey survey = surveyArchive(file, pool);
    std::string message;
    try {
      refuseDamagedArchive(survey, file.path(), true);
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const dos::Error& e) {
      EXPECT_EQ(e.code(), dos::ErrorCode::InputPastEndOfFile) << c.name;
      message = e.what();
    }
    for (const std::string& part : c.says) EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
  }
  MemoryArchive whole(two, 1);
  PiecePool pool(1);
  EXPECT_NO_THROW(refuseDamagedArchive(surveyArchive(whole, pool), whole.path(), true));
}

}  // namespace
}  // namespace kestul
