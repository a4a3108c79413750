#include "import/stages/stage_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <memory>
#include <vector>

#include "common/cut_record.h"
#include "common/text_record.h"
#include "import/stages/stage_input.h"
#include "platform/dos/error.h"
#include "support/memory_file_system.h"
#include "support/record_pass.h"

namespace kestul {
namespace {

namespace field = suite::field;

// Texts of many lengths, so that the records' quotes and line ends fall anywhere in the blocks the
// reading looks at; now and then with a comma, a CR or an LF inside.
std::string fieldText(int record, int number) {
  const unsigned spread = static_cast<unsigned>(record * 37 + number * 11);
  std::string text = std::to_string(record) + "." + std::to_string(number) + std::string(spread % 23, 'x');
  if (spread % 13 == 0) text += ",\r\n"[spread % 4 % 3];
  return text;
}

// Record `n` as the writer leaves it: five lines of 7, 7, 7, 7 and 5 quoted fields.
std::string plainRecord(int n) {
  suite::CutRecord record;
  for (int number = 1; number <= suite::kCutRecordFields; ++number) record[number] = fieldText(n, number);
  record[field::kUnused22].clear();
  testing_support::MemoryFileSystem files;
  suite::TextWriter out = suite::TextWriter::open(files, "RECORD", dos::OpenMode::Output);
  suite::writeCutRecord(out, record);
  out.close();
  return files.contents("RECORD");
}

// Record `n` written in some other way that the field rules still read, or damaged.
std::string oddRecord(int n, std::mt19937& random) {
  std::string bytes = plainRecord(n);
  const size_t at = bytes.find('"', random() % bytes.size());
  const size_t where = at == std::string::npos ? 0 : at;
  switch (random() % 15) {
    case 0:  // a field without quotes
      return bytes.replace(bytes.find("\"" + fieldText(n, 5) + "\""), fieldText(n, 5).size() + 2, "  x y ");
    case 1:  // a blank before a quote
      return bytes.insert(where, " ");
    case 2:  // a NUL inside a text
      return bytes.insert(bytes.find(fieldText(n, 12)) + 1, 1, '\0');
    case 3:  // one field a line
      for (size_t comma; (comma = bytes.find("\",\"")) != std::string::npos;) bytes.replace(comma, 3, "\"\r\n\"");
      return bytes;
    case 4:  // LF alone at a line end
      return bytes.erase(bytes.find("\r\n"), 1);
    case 5:  // a comma and a line end inside a text
      return bytes.insert(bytes.find(fieldText(n, 20)), ",\r\n");
    case 6:  // a very long text
      return bytes.insert(bytes.find(fieldText(n, 27)), std::string(9000, 'L'));
    case 7:  // cut short: the end of the data inside the record
      return bytes.substr(0, where);
    case 8:  // another byte than a comma between two fields
      return bytes.replace(bytes.find("\",\"", where % (bytes.size() / 2)), 3, "\";\"");
    case 9: {  // a line of 8 fields and one of 6
      const size_t end = bytes.find("\"\r\n\"");
      bytes.replace(end, 4, "\",\"");
      return bytes.replace(bytes.find("\",\"", end + 1), 3, "\"\r\n\"");
    }
    case 10:  // a CR without its LF behind a field
      return bytes.erase(bytes.find("\r\n") + 1, 1);
    case 11:  // two quotes in a row
      return bytes.insert(where, "\"");
    case 12:  // a byte between a line end and the next quote
      return bytes.insert(bytes.find("\r\n") + 2, "x");
    case 13:  // a CR with another byte than an LF behind it, behind a field
      return bytes.replace(bytes.find("\r\n") + 1, 1, "x");
    default:  // the end-of-file mark
      return bytes.insert(where, "\x1A");
  }
}

using testing_support::passRecords;
using testing_support::RecordPass;

// Readers of "IN": by a TextReader, and read ahead in pieces as small as they may be (many pieces).
std::unique_ptr<suite::TextReader> textReader(testing_support::MemoryFileSystem& files) {
  return std::make_unique<suite::TextReader>(suite::TextReader::open(files, "IN"));
}
std::unique_ptr<StageInput> readerAhead(testing_support::MemoryFileSystem& files) {
  return std::make_unique<StageInput>(files, "IN", StageRecord::kLongestPlain);
}

// Records passed through as bytes give what reading every field by the field rules and writing them
// back gives, whatever the records' shape and wherever the reads break; read ahead in pieces
// (stage_input.h) as well.
TEST(StageRecordTest, PassesRecordsOnAsTheFieldRulesWouldOnAnyShape) {
  std::mt19937 random(99);
  for (int n = 0; n < 600; ++n) {
    std::string bytes;
    const int records = static_cast<int>(random() % 6);
    for (int r = 0; r < records; ++r) bytes += random() % 3 == 0 ? oddRecord(r, random) : plainRecord(r);
    testing_support::MemoryFileSystem files;
    files.setReadPiece(n % 2 == 0 ? 1 + random() % 400 : SIZE_MAX);
    files.setFile("IN", bytes);

    suite::CutRecord record;
    const RecordPass expected = passRecords(
        files, [&] { return textReader(files); }, [&](suite::TextReader& in) { suite::readCutRecord(in, record); },
        [&](suite::TextWriter& out) {
          record[field::kGroup] = "new group";
          record[field::kLengthCopy] = record[field::kCutLength];
          suite::writeCutRecord(out, record);
        },
        [&](int number) { return record[number]; });

    StageRecord stage;
    const auto write = [&](suite::TextWriter& out) {
      stage.write(out, {{field::kGroup, "new group"}, {field::kLengthCopy, stage[field::kCutLength]}});
    };
    const auto text = [&](int number) { return std::string(stage[number]); };
    const RecordPass got =
        passRecords(files, [&] { return textReader(files); }, [&](suite::TextReader& in) { stage.read(in); }, write, text);
    ASSERT_EQ(got, expected) << "case " << n;
    const RecordPass ahead =
        passRecords(files, [&] { return readerAhead(files); }, [&](StageInput& in) { in.read(stage); }, write, text);
    ASSERT_EQ(ahead, expected) << "case " << n << ", read ahead";
  }
}

// Files of many pieces, read ahead on a thread where there are processors for it: the same records
// as the field rules give, with now and then one in another shape or a damaged one, which the rules
// read from there on.
TEST(StageRecordTest, ReadAheadInManyPiecesGivesWhatTheFieldRulesGive) {
  std::mt19937 random(7);
  for (int n = 0; n < 40; ++n) {
    std::string bytes;
    const int records = 100 + static_cast<int>(random() % 300);
    const unsigned odd = n % 4 == 0 ? 0 : 50 + random() % 200;  // one record in `odd` is not plain
    for (int r = 0; r < records; ++r) bytes += odd != 0 && random() % odd == 0 ? oddRecord(r, random) : plainRecord(r);
    testing_support::MemoryFileSystem files;
    files.setReadPiece(n % 3 == 0 ? 1 + random() % 5000 : SIZE_MAX);
    files.setFile("IN", bytes);

    StageRecord stage;
    const auto write = [&](suite::TextWriter& out) { stage.write(out, {{field::kGroup, "new group"}}); };
    const auto text = [&](int number) { return std::string(stage[number]); };
    const RecordPass expected =
        passRecords(files, [&] { return textReader(files); }, [&](suite::TextReader& in) { stage.read(in); }, write, text);
    const RecordPass ahead =
        passRecords(files, [&] { return readerAhead(files); }, [&](StageInput& in) { in.read(stage); }, write, text);
    ASSERT_EQ(ahead, expected) << "case " << n << ": " << records << " records, " << bytes.size() << " bytes";
  }
}

}  // namespace
}  // namespace kestul
