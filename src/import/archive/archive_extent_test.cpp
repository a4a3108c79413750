/*
 * Checks the measuring, checksum and refusal functions on files in a temporary directory. The
 * fixture's helpers write the bytes of a case to one file and open it, so that each call under
 * test gets an input standing at the first byte. Two tests run tables of edge cases; the last one
 * provokes the refusal and looks at its message.
 */
#include "import/archive/archive_extent.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/dos/error.h"
#include "support/test_support.h"

namespace kestul {
namespace {

using namespace testing_support;

class ArchiveExtentTest : public ::testing::Test {
 protected:
  // Each call overwrites the same file, so an input has to be finished with before the next call.
  std::unique_ptr<dos::InputFile> open(const std::string& bytes) {
    writeFile(file(), bytes);
    return files->openInput(file().string());
  }
  ArchiveExtent measure(const std::string& bytes) { return measureArchive(*open(bytes)); }
  fs::path file() const { return dir.path() / "alakopa.dat"; }

  TempDir dir;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

TEST_F(ArchiveExtentTest, FindsTheFirstEndMark) {
  const std::string big(300000, 'a');  // more than one read buffer
  // The two cases around 128 bytes sit on either side of the limit. At 129 bytes in all the mark
  // at 1 is not below 129 - 128 = 1, so the append may go on; at 130 it is below 2 and is refused.
  // The literal with two marks is split because a c right behind \x1A would be read as a third hex
  // digit.
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t dataEnd;
    bool appendable;
  } cases[] = {
      {"empty", "", 0, true},
      {"no mark", "abc", 3, true},
      {"a mark at the very end", "abc\x1A", 3, true},
      {"the first of two marks", "ab\x1A" "c\x1A", 2, true},
      {"a mark 128 bytes before the end", "x\x1A" + std::string(127, 'y'), 1, true},
      {"a mark 129 bytes before the end", "x\x1A" + std::string(128, 'y'), 1, false},
      {"a mark in a later buffer", big + "\x1A" + big, big.size(), false},
      {"a mark followed by more than a buffer", "x\x1A" + big + big, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ArchiveExtent extent = measure(c.bytes);
    EXPECT_EQ(extent.length, c.bytes.size());
    EXPECT_EQ(extent.dataEnd, c.dataEnd);
    EXPECT_EQ(endsBeforeAppendPosition(extent), !c.appendable);
    // A new input is needed, as measuring has used up the first one.
    EXPECT_EQ(lengthOf(*open(c.bytes)), c.bytes.size());
  }
}

// The checksum is of the last 64 KiB before the point, whatever lies before them, and only while the
// point is within the data.
TEST_F(ArchiveExtentTest, ChecksumsTheSpanBeforeAPointAndNothingBeforeIt) {
  const std::string tail(kChecksumSpan, 't');
  const std::string far(1000, 'f');
  const auto checksumOf = [&](const std::string& bytes, uint64_t end) { return checksumBefore(*open(bytes), end); };
  const std::optional<uint64_t> ofTail = checksumOf(tail, tail.size());
  ASSERT_TRUE(ofTail.has_value());
  // "x" and "y" mark both edges of the span: with the point at 65536 it starts at 0, so the x
  // counts and the y at 65536 does not. In the last case the point is 65537 and the span starts at
  // 1, just behind the mark.
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t end;
    std::optional<std::string> checksummed;  // the bytes whose whole checksum it must be; none for none
  } cases[] = {
      {"nothing", "", 0, ""},
      {"a short archive, whole", "abc", 3, "abc"},
      {"a short archive, a point inside it", "abcdef", 2, "ab"},
      {"bytes behind the point are not looked at", "abc\x1A" + far, 3, "abc"},
      {"bytes before the span are not looked at", far + tail, far.size() + tail.size(), tail},
      {"the span is 64 KiB", "x" + tail.substr(1) + "y", tail.size(), "x" + tail.substr(1)},
      {"a point beyond the file's end", "abc", 4, std::nullopt},
      {"a 1Ah in the span", "a\x1A" "bc", 3, std::nullopt},
      {"a 1Ah before the span", "\x1A" + tail, tail.size() + 1, tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<uint64_t> checksum = checksumOf(c.bytes, c.end);
    if (c.checksummed) {
      // The expected value comes from the same function over a file of just those bytes, so the
      // table proves which bytes are covered, not the hash values themselves.
      EXPECT_EQ(checksum, checksumOf(*c.checksummed, c.checksummed->size()));
    } else {
      EXPECT_EQ(checksum, std::nullopt);
    }
  }
  EXPECT_EQ(checksumOf("", 0), kChecksumOfNothing);
  // A checksum that ignored its input would pass the table. These two change the last byte of a
  // short archive and the first byte of a full span.
  EXPECT_NE(checksumOf("abc", 3), checksumOf("abd", 3));
  EXPECT_NE(checksumOf(tail, tail.size()), checksumOf("u" + tail.substr(1), tail.size()));
}

TEST_F(ArchiveExtentTest, AStrayMarkRefusesTheAppendNamingTheArchiveAndTheOffset) {
  // The quoted field with CR LF takes 5 bytes, so the mark is at offset 5 of 5 + 1 + 200 = 206,
  // well before 206 - 128 = 78.
  writeFile(file(), "\"1\"\r\n\x1A" + std::string(200, ' '));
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
