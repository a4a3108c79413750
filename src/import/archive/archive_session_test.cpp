#include "import/archive/archive_session.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/dos/error.h"
#include "support/archive_samples.h"
#include "support/test_support.h"

namespace kestul {
namespace {

using namespace testing_support;

RegistrationKey jobKey(int job, int position) {
  return {"JOB", "REF " + std::to_string(job), "   123", "POS " + std::to_string(position), "AL-7700"};
}

std::string records(int firstJob, int jobs) {
  std::string bytes;
  for (int job = firstJob; job < firstJob + jobs; ++job)
    for (int position = 0; position < 40; ++position) bytes += plainRecord(jobKey(job, position), position);
  return bytes;
}

class ArchiveSessionTest : public ::testing::Test {
 protected:
  bool registered(ArchiveSession& session, std::vector<RegistrationKey> keys) {
    KeysInMemory list(std::move(keys));
    return session.check(list).registered;
  }
  fs::path archive() const { return dir.path() / "alakopa.dat"; }

  TempDir dir;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

// The run's survey serves every check, grown by the run's own appends.
TEST_F(ArchiveSessionTest, TheStartsSurveyServesEveryCheckAndGrowsWithEachAppend) {
  writeFile(archive(), records(0, 20));
  ArchiveSession session(*files, archive().string(), 2);
  session.start();
  ASSERT_TRUE(session.survey());
  EXPECT_EQ(session.survey()->records, 800u);
  EXPECT_TRUE(registered(session, {jobKey(7, 39)}));
  EXPECT_FALSE(registered(session, {jobKey(20, 0)}));
  session.beforeAppend();
  writeFile(archive(), readFile(archive()) + records(20, 2));
  session.afterAppend();
  EXPECT_TRUE(registered(session, {jobKey(21, 5)}));
  EXPECT_EQ(session.survey()->records, 880u);
  EXPECT_FALSE(registered(session, {jobKey(22, 0)}));
}

// Whatever else changes the archive (plimso.exe runs between a check and its append) makes the next
// check survey it again: a record rewritten in place, with the same length, is seen.
TEST_F(ArchiveSessionTest, AnArchiveChangedByAnotherIsSurveyedAgain) {
  const std::string before = records(0, 20);
  writeFile(archive(), before);
  ArchiveSession session(*files, archive().string(), 2);
  session.start();
  EXPECT_FALSE(registered(session, {{"JOB", "REF 99", "   123", "POS 3", "AL-7700"}}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the file system's time step
  std::string changed = before;
  changed.replace(changed.find("\"REF 3\""), 7, "\"REF 9\"");  // same length; REF 9 POS 0 now twice
  std::string again = changed;
  again.replace(again.find("\"REF 4\""), 7, "\"REF99\"");
  writeFile(archive(), again);
  EXPECT_TRUE(registered(session, {{"JOB", "REF99", "   123", "POS 0", "AL-7700"}}));
  // And before an append: a change between the check and the append is not taken for the run's own.
  session.beforeAppend();
  writeFile(archive(), again + records(30, 1));
  session.afterAppend();
  EXPECT_TRUE(registered(session, {jobKey(30, 1)}));
}

// At the start: no archive is nothing to refuse; a damaged or read-only one is refused, naming it.
TEST_F(ArchiveSessionTest, TheStartRefusesADamagedArchiveAndNoArchiveIsNone) {
  {
    ArchiveSession session(*files, archive().string(), 1);
    EXPECT_NO_THROW(session.start());
    EXPECT_FALSE(session.survey());
    EXPECT_FALSE(registered(session, {jobKey(1, 1)}));
  }
  writeFile(archive(), records(0, 1) + "\"cut");
  ArchiveSession session(*files, archive().string(), 1);
  try {
    session.start();
    FAIL() << "not refused";
  } catch (const dos::Error& error) {
    EXPECT_EQ(error.code(), dos::ErrorCode::InputPastEndOfFile);
    EXPECT_EQ(error.path(), archive().string());
    EXPECT_NE(error.detail().find("inside record 41"), std::string::npos) << error.detail();
  }
}

}  // namespace
}  // namespace kestul
