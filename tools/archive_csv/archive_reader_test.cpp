/*
 * Runs ArchiveReader over small archives written to a temporary folder and checks what next()
 * returns, along with the record and field numbers it leaves behind. The fixture turns a string of
 * bytes into an open reader, and archiveBytes makes texts that carry their own record and field
 * number, so a field read at the wrong place is noticed. The message built from those numbers is
 * tested separately.
 */
#include "archive_csv/archive_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/files.h"
#include "support/test_support.h"

namespace archive_tools {
namespace {

using testing_support::record;
using testing_support::TempDir;
using testing_support::writeFile;

// `records` records whose field n holds "r<record>f<n>", one field per line as the registration
// appends them.
std::string archiveBytes(int records, int extraFields = 0) {
  std::string bytes;
  // Fields beyond the whole records make one more, partial record: archiveBytes(11, 7) ends with
  // r12f1 to r12f7.
  for (int r = 1; r <= records + (extraFields > 0 ? 1 : 0); ++r) {
    int fields = r <= records ? suite::kCutRecordFields : extraFields;
    for (int f = 1; f <= fields; ++f) bytes += record({"r" + std::to_string(r) + "f" + std::to_string(f)});
  }
  return bytes;
}

class ArchiveReaderTest : public ::testing::Test {
 protected:
  ArchiveReader open(const std::string& bytes) {
    writeFile(dir_.path() / "alakopa.dat", bytes);
    return ArchiveReader(suite::TextReader::open(*files_, dir_.prefix() + "alakopa.dat"));
  }

  TempDir dir_;
  std::unique_ptr<dos::FileSystem> files_ = dos::makeHostFileSystem();
};

TEST_F(ArchiveReaderTest, ReadsWholeRecordsWhereverTheLinesBreak) {
  // The second record in the stage files' form: lines of 7, 7, 7, 7 and 5 fields.
  std::string bytes = archiveBytes(1);
  // f runs on from line to line while k starts again, so the five lines together hold r2f1 to
  // r2f33.
  for (int line = 0, f = 1; line < 5; ++line) {
    std::vector<std::string> fields;
    for (int k = 0; k < suite::kCutRecordLineWidths[static_cast<size_t>(line)]; ++k, ++f) {
      fields.push_back("r2f" + std::to_string(f));
    }
    bytes += record(fields);
  }
  ArchiveReader archive = open(bytes);
  suite::CutRecord cut;
  for (int r = 1; r <= 2; ++r) {
    ASSERT_EQ(archive.next(cut), RecordRead::Complete);
    EXPECT_EQ(archive.recordNumber(), r);
    EXPECT_EQ(cut[1], "r" + std::to_string(r) + "f1");
    EXPECT_EQ(cut[33], "r" + std::to_string(r) + "f33");
  }
  EXPECT_EQ(archive.next(cut), RecordRead::End);
  EXPECT_EQ(archive.next(cut), RecordRead::End);
}

TEST_F(ArchiveReaderTest, AnEmptyArchiveEndsAtOnce) {
  ArchiveReader archive = open("");
  suite::CutRecord cut;
  EXPECT_EQ(archive.next(cut), RecordRead::End);
}

TEST_F(ArchiveReaderTest, TellsWhereTheDataEndsInsideARecord) {
  // An empty line is a field without text, so CR LF after two records counts as field 1 of record
  // 3. Two blanks make no field, so record 2 breaks with 0. Behind the 1Ah nothing is read, and
  // "hidden" does not count.
  struct Case {
    const char* what;
    std::string bytes;
    int64_t record;
    int fields;
  } cases[] = {
      {"seven fields of the twelfth record", archiveBytes(11, 7), 12, 7},
      {"five fields only", archiveBytes(0, 5), 1, 5},
      {"32 fields", archiveBytes(0, 32), 1, 32},
      {"an empty line after the last record", archiveBytes(2) + "\r\n", 3, 1},
      {"blanks after the last record", archiveBytes(1) + "  ", 2, 0},
      {"an end-of-file mark inside a record", archiveBytes(1, 3) + "\x1A" + record({"hidden"}), 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveReader archive = open(c.bytes);
    suite::CutRecord cut;
    RecordRead read;
    // Passes over the whole records; read keeps the first result that is not Complete.
    while ((read = archive.next(cut)) == RecordRead::Complete) {
    }
    ASSERT_EQ(read, RecordRead::Incomplete);
    EXPECT_EQ(archive.recordNumber(), c.record);
    EXPECT_EQ(archive.fieldsRead(), c.fields);
    // The break is reported once: the next call gives End, not a second Incomplete.
    EXPECT_EQ(archive.next(cut), RecordRead::End);
  }
}

TEST(IncompleteMessage, NamesTheRecordAndTheLastField) {
  EXPECT_EQ(incompleteMessage("alakopa.dat", 12, 7), "alakopa.dat: record 12 is incomplete: the data ends after field 7");
  EXPECT_EQ(incompleteMessage("alakopa.dat", 3, 0),
            "alakopa.dat: record 3 is incomplete: the data ends before its first field");
}

}  // namespace
}  // namespace archive_tools
