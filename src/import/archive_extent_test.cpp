/*
 * Each test writes bytes to one file in a temporary folder, measures that file through the host
 * file system and checks the numbers or the error that come back. The helper measure() replaces
 * the file at every call, so a result describes only the bytes last passed in. Expected checksums
 * come from measureArchive itself, run on just the bytes that should count, and two closing checks
 * tie that comparison to a fixed value.
 */
#include "import/archive_extent.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/error.h"
#include "support/test_support.h"

namespace kestul {
namespace {

using namespace testing_support;

class ArchiveExtentTest : public ::testing::Test {
 protected:
  ArchiveExtent measure(const std::string& bytes, uint64_t limit = kWholeData) {
    writeFile(file(), bytes);
    std::unique_ptr<dos::InputFile> in = files->openInput(file().string());
    return measureArchive(*in, limit);
  }
  fs::path file() const { return dir.path() / "alakopa.dat"; }

  TempDir dir;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

TEST_F(ArchiveExtentTest, FindsTheFirstEndMarkAndChecksumsTheBytesBeforeIt) {
  const std::string big(300000, 'a');  // more than one read buffer
  // An append would begin at most 128 bytes before the end. With 127 bytes behind a mark at offset
  // 1 the file is 129 long and that position is 1, the mark itself; one more byte moves it to 2,
  // past the mark.
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t limit;
    uint64_t dataEnd;
    std::string checksummed;  // the bytes the checksum must be of
    bool appendable;
  } cases[] = {
      {"empty", "", kWholeData, 0, "", true},
      {"no mark", "abc", kWholeData, 3, "abc", true},
      {"a mark at the very end", "abc\x1A", kWholeData, 3, "abc", true},
      {"the first of two marks", "ab\x1A" "c\x1A", kWholeData, 2, "ab", true},
      {"a limit inside the data", "abcdef", 2, 6, "ab", true},
      {"a limit of 0", "abc", 0, 3, "", true},
      {"a mark 128 bytes before the end", "x\x1A" + std::string(127, 'y'), kWholeData, 1, "x", true},
      {"a mark 129 bytes before the end", "x\x1A" + std::string(128, 'y'), kWholeData, 1, "x", false},
      {"a mark in a later buffer", big + "\x1A" + big, kWholeData, big.size(), big, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Measured first, because the next call overwrites the file. No checksummed text holds a mark,
    // so all of its bytes go into the expected value.
    const ArchiveExtent expected = measure(c.checksummed);
    const ArchiveExtent extent = measure(c.bytes, c.limit);
    EXPECT_EQ(extent.length, c.bytes.size());
    EXPECT_EQ(extent.dataEnd, c.dataEnd);
    EXPECT_EQ(extent.checksum, expected.checksum);
    EXPECT_EQ(endsBeforeAppendPosition(extent), !c.appendable);
  }
  // The table compares the function with itself, so a checksum that ignored its input would pass
  // there; these two lines rule that out.
  EXPECT_EQ(measure("").checksum, kChecksumOfNothing);
  EXPECT_NE(measure("abc").checksum, measure("abd").checksum);
}

TEST_F(ArchiveExtentTest, AStrayMarkRefusesTheAppendNamingTheArchiveAndTheOffset) {
  // The quoted 1 with CR and LF takes 5 bytes, so the mark is at offset 5 and the length is 5 + 1
  // + 200 = 206. An append would look from offset 78 on and miss it.
  writeFile(file(), "\"1\"\r\n\x1A" + std::string(200, ' '));
  // Stays empty when nothing is thrown, which the assertion after the catch turns into a failure.
  std::optional<std::string> message;
  try {
    requireAppendableArchive(*files, file().string());
  } catch (const dos::Error& error) {
    EXPECT_EQ(error.code(), dos::ErrorCode::InputPastEndOfFile);
    message = error.what();
  }
  ASSERT_TRUE(message.has_value());
  EXPECT_NE(message->find(file().string()), std::string::npos) << *message;
  EXPECT_NE(message->find("at byte offset 5 of 206"), std::string::npos) << *message;
}

}  // namespace
}  // namespace kestul
