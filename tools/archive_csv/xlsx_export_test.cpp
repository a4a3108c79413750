/*
 * Checks the workbook export in two ways: single cells in memory, and whole workbooks read back
 * with openpyxl, a library independent of the writer. For the latter, records built as UTF-8
 * fields become archive bytes in a temporary folder, the program or the writer function turns them
 * into a workbook, and a Python script prints its sheets, column widths and cells as lines of
 * text. The helpers that search those lines and the expected values rely on their exact form, so a
 * change to the script's output has to be followed here. Other tests cover failed writes, damaged
 * archives and refused command lines.
 */
#include "archive_csv/xlsx_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/codepage737.h"
#include "platform/dos/files.h"
#include "support/test_support.h"

namespace archive_tools {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::record;
using testing_support::runBinary;
using testing_support::TempDir;
using testing_support::writeFile;

using Fields = std::vector<std::string>;

// A cut as an import leaves it in the archive (UTF-8 here, code page 737 in the file).
Fields sampleCut() {
  // Fields not set below stay empty: 22, 24 and 25, which is why V2, X2 and Y2 are missing from
  // the expected row. They still go into the archive, because a record is complete only with its
  // full count of fields.
  Fields fields(suite::kCutRecordFields);
  // Field numbers count from 1 and the vector from 0: the cut length, field 17 and column Q, goes
  // to fields[16].
  auto set = [&fields](int number, const char* text) { fields[static_cast<size_t>(number - 1)] = text; };
  namespace field = suite::field;
  set(field::kJob, "ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ");
  set(field::kJobReference, "ΠΡΟΣΦ. 2022/117");
  set(field::kJobNumber, "  4711");
  set(field::kColumns53To60, "11/01/22");
  set(field::kColumns61To66, "     3");
  set(field::kColumns67To72, "ΠΑΡ2");
  set(field::kColumns73To98, "Παράθυρο δίφυλλο");
  set(field::kCountCopy, "   2");
  set(field::kBarCode, "1");
  set(field::kGroup, "   1");
  set(field::kProfile, "ALU-4500");
  set(field::kProfileName, "Κάσα, διπλή");
  set(field::kColour, "RAL90");
  set(field::kColourName, "Λευκό ματ");
  set(field::kOrientation, "ΟΡΙΖΟΝΤΙΟ");
  set(field::kHundredths16, "   .45");
  set(field::kCutLength, "  1.50");
  set(field::kColumns201To203, " 90");
  set(field::kHundredths19, "  6.00");
  set(field::kNumber20, "45");
  set(field::kNumber21, "4.5");
  set(field::kBarLength, "  6.50");
  set(field::kPiece, "ΘΕΣΗ 3 ΑΡΙΣΤΕΡΑ");
  set(field::kColumns261To272, "ΙΣΟΓΕΙΟ");
  set(field::kStock, "ST-6500");
  set(field::kCount, "   2");
  set(field::kZero, " 0");
  set(field::kCutCode, "17");
  set(field::kLengthCopy, "  1.50");
  set(field::kOptimizationCode, " 001");
  return fields;
}

// Lays the records end to end, with one record() call per field after its conversion to code page
// 737. Nothing is added between one cut and the next, so an empty field must not be left out: the
// fields after it would move up by one place.
std::string archiveOf(const std::vector<Fields>& records) {
  std::string bytes;
  for (const Fields& fields : records) {
    for (const std::string& text : fields) bytes += record({dos::utf8ToCp737(text)});
  }
  return bytes;
}

// Python's repr() of a text without quotes or backslashes in it.
std::string repr(const std::string& text) { return "'" + text + "'"; }

// What openpyxl reads in the workbook (tools/archive_csv/xlsx_cells.py), one line each.
std::vector<std::string> readBack(const fs::path& workbook) {
  auto result = runBinary(PYTHON3, {XLSX_CELLS_SCRIPT, workbook.string()}, workbook.parent_path());
  // Not an ASSERT, which cannot be used in a function that returns a value. After a failure the
  // lines that were printed are still returned, so a caller has to expect an empty list.
  EXPECT_EQ(result.exitStatus, 0) << PYTHON3 << " with python3-openpyxl reads the workbooks (scripts/setup.sh)\n"
                                  << result.err;
  std::vector<std::string> lines;
  // Cuts the output at each newline. A last line without one is kept, since substr() stops at the
  // end of the text, and a newline at the very end adds no empty line: "a\nb\n" gives "a" and "b".
  for (size_t start = 0; start < result.out.size();) {
    const size_t end = result.out.find('\n', start);
    lines.push_back(result.out.substr(start, end - start));
    start = end == std::string::npos ? result.out.size() : end + 1;
  }
  return lines;
}

// Compares whole lines, so address, type, number format and value must all agree.
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The cells of the row, "A2 s General 'ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ'" and so on.
std::vector<std::string> rowOf(const std::vector<std::string>& lines, int row) {
  // Picks by row number alone: with several sheets it gathers that row from each of them, in the
  // order of the lines.
  std::vector<std::string> cells;
  for (const std::string& line : lines) {
    const size_t space = line.find(' ');
    if (space == std::string::npos || line.compare(0, 6, "sheet ") == 0 || line.compare(0, 6, "width ") == 0) continue;
    const std::string cell = line.substr(0, space);
    // Splits the address at its first digit: "AG3" gives "3". The whole number is compared, so
    // that row 2 does not take in A12 or A20.
    const size_t digits = cell.find_first_of("0123456789");
    if (digits != std::string::npos && cell.substr(digits) == std::to_string(row)) cells.push_back(line);
  }
  return cells;
}

double widthOf(const std::vector<std::string>& lines, const std::string& column) {
  for (const std::string& line : lines) {
    // The blank after the column keeps A from matching AG. The 7 counts "width " and that blank:
    // for AG the prefix has 9 characters and the number begins at index 9.
    if (line.compare(0, 7 + column.size(), "width " + column + " ") == 0) return std::stod(line.substr(7 + column.size()));
  }
  // The failure has to be recorded here, because the 0 returned would pass an upper bound such as
  // the one on column A.
  ADD_FAILURE() << "no width for column " << column;
  return 0;
}

// The column decides first and the text second: "  4711" stays text as a job number, "   2" is a
// number as a count, and "1,50" falls back to text in a length column.
TEST(XlsxCell, EachFieldBecomesTheCellOfItsKind) {
  using Type = XlsxCell::Type;
  namespace field = suite::field;
  // The number counts only in the Number cases; the 0 in the others is never compared. Text cases
  // need no expected text, as the cell must hold exactly the input.
  struct Case {
    int field;
    const char* text;
    Type type;
    double number;
  } cases[] = {
      {field::kCutLength, "  1.50", Type::Number, 1.5},
      {field::kHundredths16, "   .45", Type::Number, 0.45},
      {field::kBarLength, "  0.00", Type::Number, 0},
      {field::kCount, "   2", Type::Number, 2},
      {field::kNumber21, "4.5", Type::Number, 4.5},
      {field::kCutLength, "1,50", Type::Text, 0},  // not a number as the archive writes them
      {field::kCount, "  x", Type::Text, 0},
      {field::kOptimizationCode, " 001", Type::Text, 0},
      {field::kOptimizationCode, "+002", Type::Text, 0},
      {field::kJobNumber, "  4711", Type::Text, 0},
      {field::kCutCode, "17", Type::Text, 0},
      {field::kColumns53To60, "11/01/22", Type::Date, 0},
      {field::kColumns53To60, "31/02/22", Type::Text, 0},
      {field::kColumns53To60, "", Type::Empty, 0},
      {field::kCutLength, "", Type::Empty, 0},
      {field::kUnused22, "", Type::Empty, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " \"" + c.text + "\"");
    const XlsxCell cell = xlsxCellOf(c.field, c.text);
    EXPECT_EQ(cell.type, c.type);
    if (c.type == Type::Number) {
      EXPECT_DOUBLE_EQ(cell.number, c.number);
    }
    if (c.type == Type::Text) {
      EXPECT_EQ(cell.text, c.text);
    }
  }
  // The day comes first: 1 February, not 2 January. A leading blank and single digits are
  // accepted, and the year 22 is read as 2022.
  EXPECT_EQ(xlsxCellOf(field::kColumns53To60, " 1/2/22").date, (CalendarDate{2022, 2, 1}));
}

TEST(ArchiveXlsxProgram, AnIndependentReaderFindsTypedCells) {
  TempDir dir;
  // Differs from the first record in a date, a number and a text column, so that row 3 shows the
  // odd values under the regular ones of row 2.
  Fields second = sampleCut();
  second[suite::field::kColumns53To60 - 1] = "31/02/22";  // no day of the calendar: the text as it stands
  second[suite::field::kCutLength - 1] = "  12.5x";
  second[suite::field::kOptimizationCode - 1] = "+002";
  writeFile(dir.path() / "alakopa.dat", archiveOf({sampleCut(), second}));
  auto result = runBinary(ARCHIVE_CSV_BINARY, {"--xlsx", "--out", "cuts.xlsx", "alakopa.dat"}, dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(fs::exists(dir.path() / "cuts.xlsx.part"));

  const std::vector<std::string> lines = readBack(dir.path() / "cuts.xlsx");
  // Fatal, because front() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  // One header and two records end in row 3; 33 columns end in AG, 26 for A to Z and 7 for AA to
  // AG.
  EXPECT_EQ(lines.front(), "sheet cuts freeze=A2 filter=A1:AG3") << "one sheet, the header frozen";

  // The header: the spreadsheets' words, the same as the --excel CSV's.
  std::vector<std::string> header;
  for (const std::string& name : spreadsheetColumnNames()) header.push_back(name);
  std::vector<std::string> row1 = rowOf(lines, 1);
  // Fatal, because the checks below index row1 up to the last header position and would run past
  // its end if cells were missing.
  ASSERT_EQ(row1.size(), header.size());
  // The loop below compares with spreadsheetColumnNames() itself; these literals also catch a
  // change in that list.
  EXPECT_EQ(row1[0], "A1 s General 'job'");
  EXPECT_EQ(row1[3], "D1 s General 'job date'");
  EXPECT_EQ(row1[16], "Q1 s General 'cut length'");
  EXPECT_EQ(row1[30], "AE1 s General 'cut code'");
  // The name must stand in the cell without a line break, which repr() in Python would show as \n:
  // the two lines come from wrapping, not from the text.
  for (size_t i = 0; i < header.size(); ++i) EXPECT_NE(row1[i].find(" s General " + repr(header[i])), std::string::npos);

  const std::vector<std::string> expected = {
      "A2 s General 'ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ'",
      "B2 s General 'ΠΡΟΣΦ. 2022/117'",
      "C2 s General '  4711'",
      "D2 d dd/mm/yyyy datetime.datetime(2022, 1, 11, 0, 0)",
      "E2 s General '     3'",
      "F2 s General 'ΠΑΡ2'",
      "G2 s General 'Παράθυρο δίφυλλο'",
      "H2 n General 2",
      "I2 s General '1'",
      "J2 s General '   1'",
      "K2 s General 'ALU-4500'",
      "L2 s General 'Κάσα, διπλή'",
      "M2 s General 'RAL90'",
      "N2 s General 'Λευκό ματ'",
      "O2 s General 'ΟΡΙΖΟΝΤΙΟ'",
      "P2 n 0.00 0.45",
      "Q2 n 0.00 1.5",
      "R2 s General ' 90'",
      "S2 n 0.00 6",
      "T2 n General 45",
      "U2 n General 4.5",
      // V2 (field 22) is empty, and no cell
      "W2 n 0.00 6.5",
      // X2 and Y2 (fields 24 and 25) likewise
      "Z2 s General 'ΘΕΣΗ 3 ΑΡΙΣΤΕΡΑ'",
      "AA2 s General 'ΙΣΟΓΕΙΟ'",
      "AB2 s General 'ST-6500'",
      "AC2 n General 2",
      "AD2 s General ' 0'",
      "AE2 s General '17'",
      "AF2 n 0.00 1.5",
      "AG2 s General ' 001'",
  };
  // Comparing the whole row also proves what is absent: a line for V2, X2 or Y2 would be one too
  // many.
  EXPECT_EQ(rowOf(lines, 2), expected);
  // Texts that are not the number or date of their column are the text as it stands.
  EXPECT_TRUE(has(lines, "D3 s General '31/02/22'"));
  // The whole field has to be a number: taking 12.5 and dropping the x would lose part of the
  // record.
  EXPECT_TRUE(has(lines, "Q3 s General '  12.5x'"));
  EXPECT_TRUE(has(lines, "AG3 s General '+002'"));

  // The widths fit: the longest value, or the column's name on two lines ("export columns" / "189-194").
  EXPECT_GE(widthOf(lines, "A"), 17);   // "ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ"
  // Fails if the width is counted in bytes: the text has 17 characters, but its 16 Greek letters
  // take two bytes each in UTF-8, 33 bytes in all.
  EXPECT_LT(widthOf(lines, "A"), 22);
  // The date is measured as the cell shows it, 10 characters with the full year, not as the 8 of
  // the field.
  EXPECT_GE(widthOf(lines, "D"), 10);   // 11/01/2022
  EXPECT_GE(widthOf(lines, "P"), 14);
  // On one line the name would need 22 characters: 14, a blank and 7. The bound leaves a margin
  // over 14 but no room for that.
  EXPECT_LT(widthOf(lines, "P"), 19);
  EXPECT_GE(widthOf(lines, "AG"), 9);   // "optimization" / "code"
  EXPECT_LT(widthOf(lines, "AG"), 17);  // narrower than "optimization code" on one line
}

// Calls the writer directly to set a small limit. Five records at two to a sheet cross two
// boundaries and leave the last sheet part full: 2, 2 and 1.
TEST(ArchiveXlsx, RecordsBeyondAWorksheetGoOnTheNext) {
  TempDir dir;
  std::vector<Fields> records(5, sampleCut());
  // Numbers the records from 1 in their cut code, so that one lost, repeated or moved at a change
  // of sheet shows in column AE.
  for (size_t i = 0; i < records.size(); ++i) records[i][suite::field::kCutCode - 1] = std::to_string(i + 1);
  writeFile(dir.path() / "alakopa.dat", archiveOf(records));
  // Declared before the archive that is opened through it, and so destroyed after it.
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  ArchiveReader archive(suite::TextReader::open(*files, dir.prefix() + "alakopa.dat"));
  const ExportOutcome outcome = writeArchiveXlsx(archive, (dir.path() / "cuts.xlsx").string(), 2);
  EXPECT_EQ(outcome.records, 5);
  EXPECT_EQ(outcome.ending, RecordRead::End);

  std::vector<std::string> sheets;
  std::vector<std::string> cutCodes;
  for (const std::string& line : readBack(dir.path() / "cuts.xlsx")) {
    if (line.compare(0, 6, "sheet ") == 0) sheets.push_back(line);
    if (line.compare(0, 2, "AE") == 0) cutCodes.push_back(line);
  }
  // Rows are numbered afresh on each sheet; the third holds one record, so its filter ends in row
  // 2.
  EXPECT_EQ(sheets, (std::vector<std::string>{"sheet cuts freeze=A2 filter=A1:AG3",
                                              "sheet cuts 2 freeze=A2 filter=A1:AG3",
                                              "sheet cuts 3 freeze=A2 filter=A1:AG2"}));
  EXPECT_EQ(cutCodes, (std::vector<std::string>{"AE1 s General 'cut code'", "AE2 s General '1'", "AE3 s General '2'",
                                                "AE1 s General 'cut code'", "AE2 s General '3'", "AE3 s General '4'",
                                                "AE1 s General 'cut code'", "AE2 s General '5'"}));
}

// A file of no bytes counts as an archive without records, not as a damaged one: the status is 0
// and the filter covers row 1 alone.
TEST(ArchiveXlsxProgram, AnEmptyArchiveGivesTheHeaderAlone) {
  TempDir dir;
  writeFile(dir.path() / "alakopa.dat", "");
  auto result = runBinary(ARCHIVE_CSV_BINARY, {"--xlsx", "--out", "cuts.xlsx", "alakopa.dat"}, dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::string> lines = readBack(dir.path() / "cuts.xlsx");
  EXPECT_TRUE(has(lines, "sheet cuts freeze=A2 filter=A1:AG1"));
  EXPECT_EQ(rowOf(lines, 1).size(), static_cast<size_t>(suite::kCutRecordFields));
  EXPECT_TRUE(rowOf(lines, 2).empty());
}

// The archive's faults are told as the CSV tells them, and the whole records before them are written.
TEST(ArchiveXlsxProgram, ADamagedArchiveIsReportedAsTheCsvReportsIt) {
  TempDir dir;
  const std::string whole = archiveOf({sampleCut(), sampleCut(), sampleCut()});
  std::string broken = whole;
  for (int f = 1; f <= 7; ++f) broken += record({"x"});
  // The err text is only the beginning of the message. For the end-of-file mark it stops before
  // the offset, which is covered by the comparison with the CSV's message.
  struct Case {
    const char* name;
    std::string bytes;
    std::string err;
  } cases[] = {
      {"a record the data ends inside", broken, "alakopa.dat: record 4 is incomplete: the data ends after field 7\n"},
      {"an end-of-file mark far from the end", whole + "\x1A" + std::string(128, ' '),
       "alakopa.dat: an end-of-file mark (1Ah) at byte offset "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.path() / "alakopa.dat", c.bytes);
    // Without this the second case could read the workbook of the first and pass although nothing
    // was written. In the first round there is nothing to remove, which is no error.
    fs::remove(dir.path() / "cuts.xlsx");
    auto csv = runBinary(ARCHIVE_CSV_BINARY, {"alakopa.dat"}, dir.path());
    auto xlsx = runBinary(ARCHIVE_CSV_BINARY, {"--xlsx", "--out", "cuts.xlsx", "alakopa.dat"}, dir.path());
    // The status is 1 although a workbook is delivered, so a caller cannot take the file's
    // presence as a sign that the archive was whole.
    EXPECT_EQ(xlsx.exitStatus, 1);
    EXPECT_EQ(xlsx.exitStatus, csv.exitStatus);
    EXPECT_EQ(xlsx.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(xlsx.err, csv.err);
    const std::vector<std::string> lines = readBack(dir.path() / "cuts.xlsx");
    EXPECT_TRUE(has(lines, "sheet cuts freeze=A2 filter=A1:AG4")) << "the header and the three whole records";
    EXPECT_FALSE(fs::exists(dir.path() / "cuts.xlsx.part"));
  }
}

// A workbook that cannot be written is reported with the file; nothing is left half-written under
// its name, and a workbook that was there before stays as it was.
TEST(ArchiveXlsxProgram, AFailedWriteNamesTheFileAndLeavesNothingHalfWritten) {
  TempDir dir;
  // Big enough for the rows to outgrow a limit of 64 KB on the size of a file.
  writeFile(dir.path() / "alakopa.dat", archiveOf(std::vector<Fields>(2000, sampleCut())));
  // Plain text will do, as the file is compared byte for byte while it has to survive.
  writeFile(dir.path() / "kept.xlsx", "the workbook of yesterday");
  // Lets the .part file be written in full, so that the failure comes only at the rename.
  fs::create_directory(dir.path() / "folder.xlsx");
  const std::string binary = ARCHIVE_CSV_BINARY;
  // The program and args let a case start the exporter through a shell; out is both the argument
  // and the name whose .part must be gone.
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string out;
    std::string err;  // what the message begins with
  } cases[] = {
      {"a folder that is not there", binary, {}, "missing/cuts.xlsx",
       "archive_csv: cannot create missing/cuts.xlsx.part: No such file or directory\n"},
      {"a folder in the place of the workbook", binary, {}, "folder.xlsx",
       "archive_csv: cannot rename folder.xlsx.part to folder.xlsx: "},
#ifndef _WIN32
      // The limit without its signal: every write beyond it fails with EFBIG, as on a full disk.
      {"no room for the rows", "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\"", binary}, "kept.xlsx",
       "archive_csv: cannot write kept.xlsx.part: the rows cannot be written to a temporary file in .: File too "
       "large\n"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // In the shell case the binary already in args becomes $0 and these become $@. The exec then
    // replaces the shell, so that the status and messages are the exporter's own, while the limit
    // and the ignored signal carry over.
    for (const char* arg : {"--xlsx", "--out", c.out.c_str(), "alakopa.dat"}) args.push_back(arg);
    auto result = runBinary(c.program, args, dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    // Compares the beginning only, as the system's reason for a failed rename is left open.
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
    EXPECT_FALSE(fs::exists(dir.path() / (c.out + ".part")));
  }
  EXPECT_EQ(readFile(dir.path() / "kept.xlsx"), "the workbook of yesterday");
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder.xlsx"));
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));

  // A missing archive: nothing is made, the old workbook stays.
  auto result = runBinary(binary, {"--xlsx", "--out", "kept.xlsx", "nothing.dat"}, dir.path());
  // A missing archive has a status of its own, apart from the 1 of a workbook that cannot be
  // written.
  EXPECT_EQ(result.exitStatus, 53);
  EXPECT_NE(result.err.find("File not found"), std::string::npos) << result.err;
  EXPECT_EQ(readFile(dir.path() / "kept.xlsx"), "the workbook of yesterday");
  EXPECT_FALSE(fs::exists(dir.path() / "kept.xlsx.part"));

  // Written in full, the workbook takes the place of the old one.
  result = runBinary(binary, {"--xlsx", "--out", "kept.xlsx", "alakopa.dat"}, dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // The header and 2000 records, from the same archive that failed under the limit.
  EXPECT_TRUE(has(readBack(dir.path() / "kept.xlsx"), "sheet cuts freeze=A2 filter=A1:AG2001"));
}

TEST(ArchiveXlsxProgram, TheCommandLine) {
  TempDir dir;
  const std::string archive = archiveOf({sampleCut()});
  writeFile(dir.path() / "alakopa.dat", archive);

  auto help = runBinary(ARCHIVE_CSV_BINARY, {"--help"}, dir.path());
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("archive_csv --xlsx --out FILE.xlsx [ARCHIVE]"), std::string::npos) << help.out;

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;  // its first line
  } cases[] = {
      {"no file to write", {"--xlsx", "alakopa.dat"}, "archive_csv: --xlsx needs --out FILE\n"},
      {"two forms", {"--xlsx", "--excel", "--out", "a.xlsx", "alakopa.dat"},
       "archive_csv: --xlsx and --excel: give one of them\n"},
      {"the workbook in the place of the archive", {"--xlsx", "--out", "alakopa.dat", "alakopa.dat"},
       "archive_csv: alakopa.dat: the export would overwrite the archive alakopa.dat\n"},
      {"the workbook's first name in the place of the archive", {"--xlsx", "--out", "alakopa.dat", "alakopa.dat.part"},
       "archive_csv: alakopa.dat: the export would overwrite the archive alakopa.dat.part\n"},
      {"the CSV in the place of the archive", {"--excel", "--out", "./alakopa.dat", "alakopa.dat"},
       "archive_csv: ./alakopa.dat: the export would overwrite the archive alakopa.dat\n"},
  };
  // A real archive under the .part name: an export to alakopa.dat would first write
  // alakopa.dat.part, which one case gives as its input.
  writeFile(dir.path() / "alakopa.dat.part", archive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = runBinary(ARCHIVE_CSV_BINARY, c.args, dir.path());
    EXPECT_EQ(result.exitStatus, 2);
    // Takes the first line with its newline. Without any newline npos + 1 wraps to 0, and the
    // empty text fails the comparison.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), c.err);
    // Both files are checked after each case, since a refusal that came after the output was
    // opened could already have emptied one.
    EXPECT_EQ(readFile(dir.path() / "alakopa.dat"), archive);
    EXPECT_EQ(readFile(dir.path() / "alakopa.dat.part"), archive);
  }
}

}  // namespace
}  // namespace archive_tools
