// The archive's survey and the duplicate check's lookup on any bytes: read in pieces on several
// threads, with any instruction-set level, they must give what the field rules give when the archive
// is read from its start (its whole records, whether its data end inside one, where its data end,
// whether some record has one of the keys), and never read out of bounds or hang.
//
// The first byte chooses the piece size (128 to 576 bytes), the pieces held for each worker (1 to 4),
// the instruction-set level and whether prefixes and hashes are narrowed; the second which records'
// keys are looked for; the rest is the archive.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/archive/archive_lookup.h"
#include "import/archive/archive_survey.h"
#include "import/blocks/block_level.h"
#include "support/archive_samples.h"

namespace {

using testing_support::KeysInMemory;
using testing_support::RegistrationKey;

// The keys of the archive's first records (as many as the field rules read whole), some of them
// chosen by `which`, and one that no record holds.
std::vector<RegistrationKey> keysOf(const std::string& bytes, uint8_t which) {
  std::vector<RegistrationKey> keys{{"NOT", "IN", "THE", "ARCHIVE", "X"}};
  suite::TextReader in{std::make_unique<testing_support::MemoryArchive>(bytes, 1)};
  try {
    for (int r = 0; r < 8 && !in.atEnd(); ++r) {
      std::array<std::string, 33> record;
      for (std::string& field : record) field = in.readField();
      if ((which >> r) & 1) keys.push_back({record[0], record[1], record[2], record[25], record[10]});
    }
  } catch (const dos::Error&) {
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::vector<RegistrationKey> keys = keysOf(bytes, data[1]);
  const testing_support::ReferenceReading expected = testing_support::readByFieldRules(bytes, keys);

  const auto level = static_cast<suite::blocks::Level>((data[0] >> 5) % 3);
  suite::blocks::useLevel(level);
  kestul::SurveyLimits limits;
  limits.pieceSize = size_t{128} + 64 * (data[0] & 7);
  limits.piecesFrom = 0;
  limits.workersFrom = 0;
  limits.piecesPerWindow = 1 + ((data[0] >> 3) & 3u);
  limits.overhang = 64;
  kestul::LookupLimits lookup;
  if (data[0] & 0x80) {
    limits.mostPrefixes = 2;
    limits.prefixHashBits = 3;
    lookup.hashBits = 3;
  }
  for (const kestul::SurveyLimits& how : {limits, kestul::SurveyLimits{}}) {
    testing_support::MemoryArchive file(bytes, static_cast<uint32_t>(size));
    kestul::PiecePool pool(3);
    const kestul::ArchiveSurvey survey = kestul::surveyArchive(file, pool, how);
    if (survey.extent.length != bytes.size() || survey.extent.dataEnd != expected.dataEnd ||
        survey.records != expected.records || survey.damage.has_value() != expected.endsInside)
      std::abort();
    if (survey.damage) {
      if (survey.damage->fields != expected.fields ||
          testing_support::wholeRecordsIn(bytes, survey.damage->recordStart) != expected.records)
        std::abort();
      continue;
    }
    KeysInMemory list(keys);
    if ((kestul::lookUpKeys(file, survey, list, lookup) == kestul::ArchiveMatch::SomeKeyFound) != expected.keyFound)
      std::abort();
  }
  return 0;
}
