#include "import/archive/archive_lookup.h"

#include <gtest/gtest.h>

#include "platform/dos/error.h"
#include "support/archive_samples.h"

namespace kestul {
namespace {

using namespace testing_support;

RegistrationKey jobKey(int job, const std::string& position = "POS 1") {
  return {"JOB", "REF " + std::to_string(job), "   123", position, "AL-7700"};
}

// 3,000 records of 30 jobs, 100 records each, one after another.
std::string thirtyJobs() {
  std::string bytes;
  for (int r = 0; r < 3000; ++r) bytes += plainRecord(jobKey(r / 100, "POS " + std::to_string(r % 100)), r);
  return bytes;
}

struct Looked {
  ArchiveMatch match;
  uint64_t bytesRead;  // by the lookup alone
};

Looked lookUp(const std::string& bytes, const std::vector<RegistrationKey>& keys, unsigned workers = 4) {
  MemoryArchive file(bytes, 1);
  PiecePool pool(workers);
  SurveyLimits limits;
  limits.pieceSize = 4096;
  limits.piecesFrom = 0;
  limits.workersFrom = 0;
  const ArchiveSurvey survey = surveyArchive(file, pool, limits);
  const uint64_t surveyed = file.readBytes();
  KeysInMemory list(keys);
  const ArchiveMatch match = lookUpKeys(file, survey, list);
  return {match, file.readBytes() - surveyed};
}

// The survey noted where each job's records lie: a job the archive never held is looked up without
// reading a byte, a job it holds by reading about its own records.
TEST(ArchiveLookupTest, ReadsOnlyWhereTheKeysJobsLie) {
  const std::string bytes = thirtyJobs();
  const uint64_t jobBytes = bytes.size() / 30;
  const Looked unknown = lookUp(bytes, {{"OTHER", "JOB", "     1", "POS 1", "AL-7700"}, jobKey(99)});
  EXPECT_EQ(unknown.match, ArchiveMatch::NoKeyFound);
  EXPECT_EQ(unknown.bytesRead, 0u);
  const Looked known = lookUp(bytes, {jobKey(12, "POS 57")});
  EXPECT_EQ(known.match, ArchiveMatch::SomeKeyFound);
  EXPECT_LE(known.bytesRead, jobBytes + (64 << 10));
  // Another optimization of a job the archive holds: its records are read, and no match.
  const Looked other = lookUp(bytes, {jobKey(12, "POS 100"), jobKey(12, "POS 101")});
  EXPECT_EQ(other.match, ArchiveMatch::NoKeyFound);
  EXPECT_GE(other.bytesRead, jobBytes);
  EXPECT_LE(other.bytesRead, jobBytes + (64 << 10));
}

// The key list is read once to learn the keys, and again only for a record whose key hashes like one.
TEST(ArchiveLookupTest, ReadsTheKeyListAgainOnlyForAHit) {
  const std::string bytes = thirtyJobs();
  MemoryArchive file(bytes, 1);
  PiecePool pool(2);
  const ArchiveSurvey survey = surveyArchive(file, pool);
  KeysInMemory miss({jobKey(3, "POS 200"), jobKey(4, "POS 300")});
  EXPECT_EQ(lookUpKeys(file, survey, miss), ArchiveMatch::NoKeyFound);
  EXPECT_EQ(miss.rewinds(), 1);
  KeysInMemory hit({jobKey(3, "POS 200"), jobKey(4, "POS 30")});
  EXPECT_EQ(lookUpKeys(file, survey, hit), ArchiveMatch::SomeKeyFound);
  EXPECT_EQ(hit.rewinds(), 2);
}

// The field rules decide what a record's key is, wherever its bytes differ from the append's shape.
TEST(ArchiveLookupTest, FieldRulesThatDecideTheAnswer) {
  const RegistrationKey key{"JOB", "REF", "   123", "POS 1", "P100"};
  const std::string plain = plainRecord(key, 1);
  std::string withNul = plain;
  withNul.insert(2, 1, '\0');  // "J\0OB" reads as "JOB"
  std::string withCrLf = plainRecord({"JOB", "REF", "   123", "POS\r\n1", "P100"}, 1);
  const std::string other = plainRecord({"JOB", "REF", "   123", "POS 2", "P100"}, 2);
  // Another byte beside a line end joins the next field: its text is no longer the key's.
  auto beside = [&](const std::string& end) {
    std::string bytes = plain;
    return bytes.replace(bytes.find("\"\r\n\"POS 1\""), 4, "\"" + end + "\"");
  };
  struct Case {
    const char* name;
    std::string archive;
    bool found;
  } cases[] = {
      {"the key", other + plain, true},
      {"NUL bytes are dropped", withNul, true},
      {"a CR LF inside a text is part of it", withCrLf, false},
      {"nothing is read behind the end mark", other + "\x1A" + plain, false},
      {"a CR with another byte behind it", beside("\rx"), false},
      {"an LF with another byte before it", beside("x\n"), false},
      {"the key in the stage files' shape", [&] {
         std::string bytes;
         const std::vector<std::string> fields = recordFields(key, 3);
         for (size_t i = 0; i < 33; ++i) bytes += "\"" + fields[i] + "\"" + ((i % 7 == 6 || i == 32) ? "\r\n" : ",");
         return other + bytes;
       }(), true},
  };
  for (const Case& c : cases) {
    const ReferenceReading reference = readByFieldRules(c.archive, {key});
    ASSERT_FALSE(reference.endsInside) << c.name;
    EXPECT_EQ(reference.keyFound, c.found) << c.name;
    for (unsigned workers : {1u, 3u}) EXPECT_EQ(lookUp(c.archive, {key}, workers).match == ArchiveMatch::SomeKeyFound, c.found) << c.name;
  }
}

}  // namespace
}  // namespace kestul
