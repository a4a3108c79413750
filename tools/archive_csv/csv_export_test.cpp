/*
 * Checks the CSV export at two levels: the functions are called directly, and the built program is
 * run as a process whose exit status, error text and files are examined. Most tests start from the
 * same two sample records, which archiveOf turns into archive bytes. parseCsv reads the export
 * back, so that what went in can be compared field by field with what came out.
 */
#include "archive_csv/csv_export.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/codepage737.h"
#include "platform/dos/files.h"
#include "support/test_support.h"

namespace archive_tools {
namespace {

using testing_support::readFile;
using testing_support::record;
using testing_support::runBinary;
using testing_support::TempDir;
using testing_support::TempInstallation;
using testing_support::writeFile;

namespace fs = std::filesystem;

using Row = std::vector<std::string>;

// A reader of RFC 4180 rows, to check what the export writes.
std::vector<Row> parseCsv(const std::string& text, char separator = ',') {
  // One pass over the bytes, with a single state: inside quotes or not. Inside them separators and
  // line ends are plain text, so "a;b" in quotes stays one field even when ';' is the separator.
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Two quotes in a row inside a quoted field stand for one. The second is skipped, or it
      // would be taken for the end of the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // Only CR LF together ends a row; a CR or LF alone outside quotes falls to the last branch
      // and becomes part of the field.
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
  }
  // Anything left over belongs to a row that was never ended. It is reported here and is not among
  // the rows returned.
  EXPECT_TRUE(row.empty() && field.empty()) << "the last row has no CR LF";
  return rows;
}

// Two archive records in UTF-8: Greek texts, a comma, blanks that count, a CR LF inside a field.
std::vector<Row> sampleRecords() {
  // Each field first gets a text of its own, such as r2f17 for field 17 of the second record, so
  // that a value in the wrong column fails the comparison. The special texts then replace some of
  // them. The indexes count from 0, so index 16 is field 17.
  std::vector<Row> records(2, Row(suite::kCutRecordFields));
  for (size_t r = 0; r < 2; ++r) {
    for (size_t f = 0; f < records[r].size(); ++f) records[r][f] = "r" + std::to_string(r + 1) + "f" + std::to_string(f + 1);
  }
  records[0][0] = "ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ";
  records[0][11] = "Ταμπλάς, διπλός";
  records[0][14] = "ΟΡΙΖΟΝΤΙΟ";
  records[0][32] = " 001";
  records[1][0] = "Μονοκατοικία Ύδρας";
  // This CR LF makes one CSV row run over two lines, so rows cannot be counted by line ends.
  records[1][13] = "Λευκό\r\nματ";
  // Stands in a number column: the plain form must keep the blanks and the point, the spreadsheet
  // form gives "1,50".
  records[1][16] = "  1.50";
  // An empty field has to come back as an empty field, without moving those after it.
  records[1][21] = "";
  records[1][32] = "+002";
  return records;
}

// The records as the registration appends them: one field per line, code page 737.
std::string archiveOf(const std::vector<Row>& records) {
  std::string bytes;
  for (const Row& fields : records) {
    // The reverse of the conversion in the export: the samples can come back unchanged only if
    // code page 737 has all their characters.
    for (const std::string& text : fields) bytes += record({dos::utf8ToCp737(text)});
  }
  return bytes;
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  struct Case {
    const char* text;
    const char* csv;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {" 001", " 001"},
      {"a,b", "\"a,b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},
      {"\"", "\"\"\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(csvField(c.text), c.csv) << c.text;
  // With ';' between the fields, a ';' needs the quotes and a comma (the Greek decimal sign) does not.
  EXPECT_EQ(csvField("a;b", ';'), "\"a;b\"");
  // The same text with the default comma as separator would be quoted.
  EXPECT_EQ(csvField("1,5", ';'), "1,5");
}

TEST(CsvColumnNames, NameEveryFieldOnce) {
  const auto& names = csvColumnNames();
  EXPECT_EQ(names.front(), "job");
  EXPECT_EQ(names[3], "f04");
  // Field numbers count from 1 and the array from 0, hence the - 1.
  EXPECT_EQ(names[suite::field::kCutLength - 1], "cut_length");
  EXPECT_EQ(names.back(), "optimization_code");
  // A set drops duplicates, so equal sizes mean that no name occurs twice.
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size());
}

TEST(CsvColumnNames, TheSpreadsheetNamesEveryFieldInWords) {
  const auto& names = spreadsheetColumnNames();
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size());
  for (const std::string& name : names) {
    // Three characters beginning with f is the pattern of short names such as "f04", which say
    // nothing to a reader of the sheet.
    EXPECT_FALSE(name.size() == 3 && name[0] == 'f') << name;
    // A ';' in a name would force quotes into the header of the spreadsheet form.
    EXPECT_EQ(name.find(';'), std::string::npos) << name;
  }
  EXPECT_EQ(names[1], "job reference");
  EXPECT_EQ(names[3], "job date");
  EXPECT_EQ(names[4], "export columns 61-66");
  EXPECT_EQ(names[suite::field::kCutCode - 1], "cut code");
  EXPECT_EQ(names[suite::field::kStock - 1], "stock bar");
}

TEST(ArchiveCsv, FieldsComeBackFromTheCsv) {
  TempDir dir;
  writeFile(dir.path() / "alakopa.dat", archiveOf(sampleRecords()));
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  ArchiveReader archive(suite::TextReader::open(*files, dir.prefix() + "alakopa.dat"));
  std::ostringstream out;
  CsvOutcome outcome = writeArchiveCsv(archive, out);
  EXPECT_EQ(outcome.records, 2);
  EXPECT_EQ(outcome.ending, RecordRead::End);

  std::vector<Row> rows = parseCsv(out.str());
  // ASSERT rather than EXPECT, because the lines below index the rows and would read past the end
  // if some were missing.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], Row(csvColumnNames().begin(), csvColumnNames().end()));
  EXPECT_EQ(rows[1], sampleRecords()[0]);
  EXPECT_EQ(rows[2], sampleRecords()[1]);
  EXPECT_NE(out.str().find("\"Ταμπλάς, διπλός\""), std::string::npos);
}

TEST(ArchiveCsvProgram, FindsTheArchiveThroughPathDat) {
  TempInstallation installation;
  writeFile(installation.dat() / "alakopa.dat", archiveOf(sampleRecords()));
  // No archive is named and the program starts in the work folder, while the file lies in the dat
  // folder, so it has to find the file by itself.
  auto result = runBinary(ARCHIVE_CSV_BINARY, {}, installation.work());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(parseCsv(result.out).size(), 3u);

  result = runBinary(ARCHIVE_CSV_BINARY, {"--out", "cuts.csv"}, installation.work());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // With --out the rows go to the file and standard output stays empty.
  EXPECT_EQ(result.out, "");
  std::vector<Row> rows = parseCsv(readFile(installation.work() / "cuts.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2], sampleRecords()[1]);
}

TEST(ArchiveCsvProgram, ReportsTheRecordWhereTheArchiveBreaks) {
  TempDir dir;
  std::vector<Row> records = sampleRecords();
  std::string bytes = archiveOf(records) + archiveOf(records) + archiveOf(records) + archiveOf(records) +
                      archiveOf(records) + archiveOf({records[0]});  // 11 whole records
  // Seven fields of a twelfth record, which the message must report as the last field read.
  for (int f = 1; f <= 7; ++f) bytes += record({"x"});
  writeFile(dir.path() / "alakopa.dat", bytes);

  auto result = runBinary(ARCHIVE_CSV_BINARY, {"alakopa.dat"}, dir.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "alakopa.dat: record 12 is incomplete: the data ends after field 7\n");
  std::vector<Row> rows = parseCsv(result.out);
  // The rows before the break are still written, although the exit status is 1.
  ASSERT_EQ(rows.size(), 12u) << "the header and the 11 whole records";
  // Row 0 is the header, so row 11 is the eleventh record: the first sample, appended once more
  // after five pairs.
  EXPECT_EQ(rows[11], records[0]);
}

TEST(ArchiveCsvProgram, ForExcelWritesAByteOrderMarkSemicolonsAndNamedColumns) {
  TempDir dir;
  std::vector<Row> records = sampleRecords();
  // Has to be quoted in the spreadsheet form, but not in the plain one, where ';' is ordinary
  // text.
  records[1][2] = "a;b";
  records[1][7] = "   2";   // the count's copy
  // A number without a digit before its point: the spreadsheet form adds the zero and gives
  // "0,45".
  records[1][15] = "   .45";
  records[1][19] = "45";
  records[1][28] = "   2";  // the count
  records[1][31] = "  1.50";
  writeFile(dir.path() / "alakopa.dat", archiveOf(records));
  auto result = runBinary(ARCHIVE_CSV_BINARY, {"--excel", "--out", "cuts.csv", "alakopa.dat"}, dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string bytes = readFile(dir.path() / "cuts.csv");
  ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(3, 19), "job;job reference;j");
  // The three bytes of the mark are cut off first; otherwise they would stick to the first name,
  // "job".
  std::vector<Row> rows = parseCsv(bytes.substr(3), ';');
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], Row(spreadsheetColumnNames().begin(), spreadsheetColumnNames().end()));
  // The number columns of this record hold texts such as r1f17, which are not numbers and must
  // pass unchanged.
  EXPECT_EQ(rows[1], records[0]);
  // The lengths and counts as a Greek spreadsheet reads numbers; the codes and texts as they stand.
  Row expected = records[1];
  expected[7] = "2";
  expected[15] = "0,45";
  expected[16] = "1,50";
  expected[28] = "2";
  expected[31] = "1,50";
  EXPECT_EQ(rows[2], expected);
  // The last field is not treated as a number: its blank stays, unlike the one in the lengths and
  // counts.
  EXPECT_EQ(rows[1][32], " 001");
  EXPECT_NE(bytes.find("Ταμπλάς, διπλός;"), std::string::npos) << "a comma needs no quotes";
  EXPECT_NE(bytes.find("\"a;b\""), std::string::npos);
  EXPECT_NE(bytes.find(";0,45;1,50;"), std::string::npos) << "a decimal comma needs no quotes";

  // Without the option: the plain CSV as before, its header unchanged.
  result = runBinary(ARCHIVE_CSV_BINARY, {"alakopa.dat"}, dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, 4), "job,");
  EXPECT_EQ(parseCsv(result.out)[0], Row(csvColumnNames().begin(), csvColumnNames().end()));
  EXPECT_EQ(parseCsv(result.out)[2], records[1]) << "the plain CSV keeps the numbers' blanks and points";
}

// The byte 1Ah ends the data: the records before it are written, and a mark further than 128 bytes
// from the end, behind which the import would append where nothing reads, is reported.
TEST(ArchiveCsvProgram, ReportsAStrayEndOfFileMark) {
  TempDir dir;
  const std::string whole = archiveOf(sampleRecords());
  // The distance from the end includes the mark itself. The mark and 127 blanks make 128 bytes and
  // are accepted; one blank more makes 129, and the program reports the mark. The expected message
  // gives the mark's offset, which equals the size of the data before it, and the size of the
  // whole file.
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::string err;
  } cases[] = {
      {"a mark at the end", whole + "\x1A", 0, ""},
      {"a mark among the last 128 bytes", whole + "\x1A" + std::string(127, ' '), 0, ""},
      {"a mark 129 bytes from the end", whole + "\x1A" + std::string(128, ' '), 1,
       "alakopa.dat: an end-of-file mark (1Ah) at byte offset " + std::to_string(whole.size()) + " of " +
           std::to_string(whole.size() + 129) +
           " ends its data; the bytes behind it are not read, and the import appends nothing to it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.path() / "alakopa.dat", c.bytes);
    auto result = runBinary(ARCHIVE_CSV_BINARY, {"alakopa.dat"}, dir.path());
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err, c.err);
    // The mark changes only the status and the message: the header and both records are written in
    // each case.
    EXPECT_EQ(parseCsv(result.out).size(), 3u);
  }
}

TEST(ArchiveCsvProgram, RefusesToWriteOverTheArchive) {
  TempDir dir;
  const std::string archive = archiveOf(sampleRecords());
  writeFile(dir.path() / "alakopa.dat", archive);
  // The second spelling names the same file, so comparing the two names as text would not catch
  // it.
  for (const char* out : {"alakopa.dat", "./alakopa.dat"}) {
    SCOPED_TRACE(out);
    auto result = runBinary(ARCHIVE_CSV_BINARY, {"--out", out, "alakopa.dat"}, dir.path());
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, std::string("archive_csv: ") + out + ": the export would overwrite the archive alakopa.dat\n");
    // A refusal that came after the output was opened would already have emptied the archive.
    EXPECT_EQ(readFile(dir.path() / "alakopa.dat"), archive);
  }
}

// The CSV is written beside its name and moved over it once whole: a failed export leaves the older
// file as it was, and nothing half-written.
TEST(ArchiveCsvProgram, AFailedWriteLeavesTheOlderFileAsItWas) {
  TempDir dir;
  std::string archive;
  // The size matters for the case with the limit: ulimit -f counts blocks of 512 or 1024 bytes
  // depending on the shell, so 64 of them are at most 64 KB and the rows cannot fit.
  for (int i = 0; i < 300; ++i) archive += archiveOf(sampleRecords());  // well over 64 KB of CSV
  writeFile(dir.path() / "alakopa.dat", archive);
  writeFile(dir.path() / "kept.csv", "the export of yesterday");
  // A file cannot be renamed over a folder, so this case fails only after the CSV has been written
  // in full.
  fs::create_directory(dir.path() / "folder.csv");
  // The program is part of the case because the limit has to be set by a shell, which then
  // replaces itself with the export.
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string out;
    std::string err;  // what the message begins with
  } cases[] = {
      {"a folder in the place of the file", ARCHIVE_CSV_BINARY, {}, "folder.csv",
       "archive_csv: cannot rename folder.csv.part to folder.csv: "},
#ifndef _WIN32
      // The limit without its signal: every write beyond it fails with EFBIG, as on a full disk.
      {"no room for the rows", "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\"", ARCHIVE_CSV_BINARY},
       "kept.csv", "archive_csv: cannot write kept.csv.part\n"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // These come after the case's own arguments. In the shell case the binary's path is $0, and
    // what follows it reaches the export through "$@".
    for (const char* arg : {"--out", c.out.c_str(), "alakopa.dat"}) args.push_back(arg);
    auto result = runBinary(c.program, args, dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    // Only the beginning is compared, since the system's own error text may follow it.
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
    // Neither failure may leave the partial file behind.
    EXPECT_FALSE(fs::exists(dir.path() / (c.out + ".part")));
  }
  EXPECT_EQ(readFile(dir.path() / "kept.csv"), "the export of yesterday");
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder.csv"));

  // Written in full, the CSV takes the place of the old one.
  auto result = runBinary(ARCHIVE_CSV_BINARY, {"--out", "kept.csv", "alakopa.dat"}, dir.path());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(readFile(dir.path() / "kept.csv").substr(0, 4), "job,");
  EXPECT_FALSE(fs::exists(dir.path() / "kept.csv.part"));
}

TEST(ArchiveCsvProgram, AMissingArchiveIsFileNotFound) {
  TempDir dir;
  auto result = runBinary(ARCHIVE_CSV_BINARY, {"alakopa.dat"}, dir.path());
  // The status tells the failures apart: 53 here, 1 for a broken archive or a failed write, 2 for
  // a command line that is refused.
  EXPECT_EQ(result.exitStatus, 53);
  EXPECT_NE(result.err.find("File not found"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");

  // Two archive names are one too many.
  auto usage = runBinary(ARCHIVE_CSV_BINARY, {"a", "b"}, dir.path());
  EXPECT_EQ(usage.exitStatus, 2);
}

}  // namespace
}  // namespace archive_tools
