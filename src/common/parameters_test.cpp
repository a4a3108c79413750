#include "common/parameters.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/dos/error.h"
#include "support/installation_folders.h"
#include "support/errors.h"
#include "support/test_support.h"

namespace suite {
namespace {

using testing_support::errorOf;
using testing_support::readFile;
using testing_support::record;
using testing_support::TempInstallation;
using testing_support::writeFile;

class ParametersTest : public ::testing::Test {
 protected:
  ParametersTest() : site{*files, foldersOf(inst)} {}
  void params(const std::string& bytes) { writeFile(inst.dat() / "parambas.dat", bytes); }
  std::string paramFile() { return readFile(inst.dat() / "parambas.dat"); }
  std::string get(const std::string& key) { return getParam(site, key).value_or("untouched"); }

  TempInstallation inst;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  Installation site;
};

TEST_F(ParametersTest, GetFindsTheFirstRecordWithTheKey) {
  params(record({"kodtem", "12", "x"}) + record({"veltis", " 005", ""}) + record({"kodtem", "99", ""}));
  EXPECT_EQ(get("kodtem"), "12");
  EXPECT_EQ(get("veltis"), " 005");
  EXPECT_EQ(get("Kodtem"), "untouched");  // letter case counts
  EXPECT_EQ(get("missing"), "untouched");
}

TEST_F(ParametersTest, SetChangesEveryRecordWithTheKeyAndKeepsTheOrder) {
  params(record({"kodtem", "12", "x"}) + record({"veltis", " 005", ""}) + record({"kodtem", "99", "y"}));
  setParam(site, "kodtem", "13");
  EXPECT_EQ(paramFile(), record({"kodtem", "13", "x"}) + record({"veltis", " 005", ""}) + record({"kodtem", "13", "y"}));
  EXPECT_FALSE(std::filesystem::exists(inst.tmp() / "parambas.tmp"));
}

TEST_F(ParametersTest, SetOfAMissingKeyRewritesTheSameRecords) {
  params(record({"a", "1", ""}) + record({"b", "2", ""}));
  setParam(site, "c", "3");
  EXPECT_EQ(paramFile(), record({"a", "1", ""}) + record({"b", "2", ""}));
}

TEST_F(ParametersTest, ValuesWithCommasAndBlanksReadBackWhole) {
  params(record({"diefth", "", ""}));
  setParam(site, "diefth", "  A:\\x,y\\");
  EXPECT_EQ(get("diefth"), "  A:\\x,y\\");
}

TEST_F(ParametersTest, HandWrittenUnquotedRecordsReadTheSameAndComeBackQuoted) {
  params("kodtem, 12 ,note\r\nveltis,\" 005\",\r\n");
  EXPECT_EQ(get("kodtem"), "12");
  setParam(site, "veltis", " 006");
  EXPECT_EQ(paramFile(), record({"kodtem", "12", "note"}) + record({"veltis", " 006", ""}));
}

TEST_F(ParametersTest, EmptyFileFindsNothingAndStaysEmpty) {
  params("");
  EXPECT_EQ(get("kodtem"), "untouched");
  setParam(site, "kodtem", "1");
  EXPECT_EQ(paramFile(), "");
}

TEST_F(ParametersTest, Failures) {
  params(record({"a", "1", ""}) + "\"b\",\"2\"\r\n");
  EXPECT_EQ(errorOf([&] { get("b"); }), dos::ErrorCode::InputPastEndOfFile);
  std::filesystem::remove(inst.dat() / "parambas.dat");
  const auto missing = errorOf([&] { setParam(site, "a", "2"); });
  ASSERT_EQ(missing, dos::ErrorCode::FileNotFound);
  EXPECT_EQ(missing->path(), site.folders.datDir + "parambas.dat");
}

// A file saved by an editor of another system, every line ending in LF alone: its fields run on past
// the record ends. Both calls say so and how to mend it; a file of CR LF lines with a short last
// record gets no such reason.
TEST_F(ParametersTest, LineFeedLinesAreNamedAsTheCause) {
  const std::string lf = "\"arxnam\",\"\",\"\"\n\"diefth\",\"A:\\\",\"\"\n";
  const std::string host = (inst.dat() / "parambas.dat").string();
  struct Case {
    const char* name;
    std::string bytes;
    std::string detail;
  } cases[] = {
      {"LF lines", lf, "its lines end in LF where CR LF is needed: convert it, with \"unix2dos " + host +
                           "\" or \"sed -i 's/\\r*$/\\r/' " + host + "\""},
      {"CR LF lines, the last record short", record({"a", "1", ""}) + "\"b\",\"2\"\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params(c.bytes);
    const std::function<void()> calls[] = {[&] { get("diefth"); }, [&] { setParam(site, "diefth", "B:\\"); }};
    for (const auto& call : calls) {
      EXPECT_EQ(errorOf(call),
                dos::Error(dos::ErrorCode::InputPastEndOfFile, site.folders.datDir + "parambas.dat", c.detail));
      EXPECT_EQ(paramFile(), c.bytes);
    }
  }
}

TEST_F(ParametersTest, AStopBetweenWritingAndReplacingLeavesTheOldFileWhole) {
  // A stop after parambas.tmp is written, before it replaces parambas.dat, leaves both: the old
  // records are still in parambas.dat, and the next setParam simply writes parambas.tmp again.
  std::string old = record({"kodtem", "5", ""});
  params(old);
  writeFile(inst.tmp() / "parambas.tmp", record({"kodtem", "6", ""}));
  EXPECT_EQ(get("kodtem"), "5");
  setParam(site, "kodtem", "7");
  EXPECT_EQ(paramFile(), record({"kodtem", "7", ""}));
}

TEST_F(ParametersTest, AFullDiskWhileWritingLeavesTheOldFileWhole) {
  // parambas.tmp cannot be written (its folder is missing): the error names it, parambas.dat stays.
  std::string old = record({"kodtem", "5", ""});
  params(old);
  std::filesystem::remove_all(inst.tmp());
  const auto error = errorOf([&] { setParam(site, "kodtem", "6"); });
  ASSERT_EQ(error, dos::ErrorCode::PathNotFound);
  EXPECT_EQ(error->path(), site.folders.tmpDir + "parambas.tmp");
  EXPECT_EQ(paramFile(), old);
}

}  // namespace
}  // namespace suite
