#include "import/stages/field_normalisation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "common/number_text.h"
#include "support/stage_site.h"

namespace kestul {
namespace {

namespace field = suite::field;
using stage_test::StageSite;

// A line of `length` blanks with each text put at its first column (counted from 1).
std::string exportLine(std::initializer_list<std::pair<size_t, std::string_view>> columns, size_t length = 296) {
  std::string line(length, ' ');
  for (const auto& [first, text] : columns) {
    if (line.size() < first - 1 + text.size()) line.resize(first - 1 + text.size(), ' ');
    line.replace(first - 1, text.size(), text);
  }
  return line;
}

// Runs the stage on these export lines and gives back the records it wrote.
std::vector<suite::CutRecord> normalise(StageSite& s, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += "\"" + line + "\"\r\n";
  s.write("simia01.tmp", bytes);
  normaliseFields(s.site());
  return s.readRecords("simia02.tmp");
}

suite::CutRecord normaliseOne(const std::string& line) {
  StageSite s;
  std::vector<suite::CutRecord> records = normalise(s, {line});
  EXPECT_EQ(records.size(), 1u);
  return records.empty() ? suite::CutRecord() : records[0];
}

TEST(TwoDecimals, CutsToTwoDecimals) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {" 12.34", "12.34"}, {" 1.5", "1.50"},   {" 1", "1.00"},         {" .45", ".45"},
      {" .05", ".05"},     {" 0", "0.00"},     {"", "0.00"},           {" 650", "650.00"},
      {" 1234.56", "1234.56"},                 {" .29", ".29"},        {" .12345", ".12"},
      {" .999", ".99"},    {"-1.5", "1.50"},   {"-.05", ".05"},        {" 1000", "1000.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(twoDecimals(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TwoDecimals, BeyondSinglePrecisionIsOverflow) {
  EXPECT_EQ(stage_test::errorOf([] { twoDecimals("1D+38"); }), dos::ErrorCode::Overflow);
}

// The columns of digits are converted by integer arithmetic: to exactly the texts of the number rules,
// for every value the columns can hold, in every form of digits, blanks and sign.
TEST(NumberColumn, DigitsGiveTheNumberRulesTextForEveryValue) {
  const auto byRules = [](const std::string& columns, bool hundredths) {
    const double value = suite::numericValue(columns);
    return hundredths ? twoDecimals(suite::numberText(value / 100)) : suite::numberText(value);
  };
  char text[16];
  for (int v = 0; v <= 999999; ++v) {
    std::snprintf(text, sizeof text, "%06d", v);
    ASSERT_EQ(numberColumn(text, true), byRules(text, true)) << text;
    if (v % 7 == 0) {
      std::snprintf(text, sizeof text, "%6d", v);
      ASSERT_EQ(numberColumn(text, true), byRules(text, true)) << text;
    }
    if (v < 100000 && v % 3 == 0) {
      std::snprintf(text, sizeof text, "-%05d", v);
      ASSERT_EQ(numberColumn(text, true), byRules(text, true)) << text;
    }
  }
  for (int v = 0; v <= 9999; ++v) {
    std::snprintf(text, sizeof text, "%04d", v);
    ASSERT_EQ(numberColumn(text, false), byRules(text, false)) << text;
    std::snprintf(text, sizeof text, "%-4d", v);
    ASSERT_EQ(numberColumn(text, false), byRules(text, false)) << text;
  }
  for (const char* columns : {"", "      ", "-00000", "+12345", " 12 34", "- 45", "1\t2\r\n3", "+-12", "12.345", "1.2E3",
                              "12,5", "1D2", "--1", "0045", "  90", "-045", "9999999", "x"}) {
    EXPECT_EQ(numberColumn(columns, true), byRules(columns, true)) << columns;
    EXPECT_EQ(numberColumn(columns, false), byRules(columns, false)) << columns;
  }
}

TEST(NormaliseFields, HundredthsColumnsBecomeTwoDecimalTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"001234", " 12.34"}, {"000150", "  1.50"}, {"000100", "  1.00"}, {"000045", "   .45"},
      {"000005", "   .05"}, {"000000", "  0.00"}, {"      ", "  0.00"}, {"065000", "650.00"},
      {"123456", "234.56"}, {"-00150", "  1.50"}, {"12.345", "   .12"}, {" 12 34", " 12.34"},
      {"abcdef", "  0.00"},
  };
  for (const auto& [columns, expected] : cases) {
    suite::CutRecord record =
        normaliseOne(exportLine({{189, columns}, {195, columns}, {204, columns}, {219, columns}}));
    for (int number : {field::kHundredths16, field::kCutLength, field::kHundredths19, field::kBarLength})
      EXPECT_EQ(record[number], expected) << "columns \"" << columns << "\", field " << number;
  }
}

TEST(NormaliseFields, NumberColumnsBecomePlainNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"0045", "45"}, {"  90", "90"}, {"1234", "1234"}, {"    ", "0"}, {"-045", "45"},
  };
  for (const auto& [columns, expected] : cases) {
    suite::CutRecord record = normaliseOne(exportLine({{210, columns}, {214, columns}}));
    EXPECT_EQ(record[field::kNumber20], expected) << columns;
    EXPECT_EQ(record[field::kNumber21], expected) << columns;
  }
}

TEST(NormaliseFields, OrientationWordsAreCodePage737) {
  EXPECT_EQ(horizontalWord(), "\x8E\x90\x88\x85\x8E\x8C\x92\x88\x8E");
  EXPECT_EQ(verticalWord(), "\x89\x80\x87\x84\x92\x8E");
}

TEST(NormaliseFields, OrientationIsTestedOnTheUntrimmedColumns) {
  const std::pair<const char*, std::string> cases[] = {
      {"HORIZONTAL", horizontalWord()}, {"HORIZ", horizontalWord()}, {"VERTICAL  ", verticalWord()},
      {" HORIZ    ", "HORIZ"},          {"Horiz     ", "Horiz"},     {"DIAGONAL  ", "DIAGONAL"},
  };
  for (const auto& [columns, expected] : cases)
    EXPECT_EQ(normaliseOne(exportLine({{179, columns}}))[field::kOrientation], expected) << columns;
}

TEST(NormaliseFields, CutsAFullLineIntoTheRecordLines) {
  std::string line = exportLine({
      {1, "  JOB ONE"},   {21, "REF,A"},          {41, "  1234"}, {47, "XXXXXX"}, {53, "   W1"},
      {61, "    12"},     {67, " S60"},           {73, "WINDOW LEFT"},            {99, "YYYYYYYYYYYY"},
      {111, "  11"},      {115, "PR100"},         {130, "PROFILE NAME"},          {147, "RAL"},
      {153, "WHITE"},     {179, "HORIZONTAL"},    {189, "000150"}, {195, "001234"}, {201, " 45"},
      {204, "000045"},    {210, "0045"},          {214, "  90"},  {218, "Z"},     {219, "065000"},
      {225, "QQQQQQ"},    {231, "PIECE 7"},       {261, "NOTE"},  {273, "STOCK-6000"}, {293, "   2"},
  });
  ASSERT_EQ(line.size(), 296u);
  StageSite s;
  s.write("simia01.tmp", "\"" + line + "\"\r\n");
  normaliseFields(s.site());
  EXPECT_EQ(s.read("simia02.tmp"),
            "\"JOB ONE\",\"REF,A\",\"  1234\",\"   W1   \",\"    12\",\"S60\",\"WINDOW LEFT\"\r\n"
            "\"   2\",\"\",\"  11\",\"PR100\",\"PROFILE NAME\",\"RAL\",\"WHITE\"\r\n"
            "\"\x8E\x90\x88\x85\x8E\x8C\x92\x88\x8E\",\"  1.50\",\" 12.34\",\" 45\",\"   .45\",\"45\",\"90\"\r\n"
            "\"\",\"650.00\",\"\",\"\",\"PIECE 7\",\"NOTE\",\"STOCK-6000\"\r\n"
            "\"   2\",\" 0\",\"\",\"\",\"\"\r\n");
}

// An export line with every column filled to its full width and no two neighbouring bytes alike, so
// that a column edge off by one byte changes the field it cuts. The number columns hold digits, every
// one of their bytes significant, and digits stand after them, so that a number column one byte too
// wide reads one more. The first digit of the hundredths is cut off by the alignment in 6, but a zero
// after it would then be taken as the first; blanks inside a number are skipped, so the plain numbers
// keep their digits whichever byte is lost.
std::string fullWidthLine() {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string line;
  for (size_t i = 0; i < 296; ++i) line += alphabet[i % alphabet.size()];
  return exportLine({{1, line}, {189, "100234"}, {195, "200345"}, {201, "789"}, {204, "300456"}, {210, "1 23"},
                     {214, "5 67"}, {218, "9"}, {219, "400567"}, {225, "9"}});
}

// Every field of the full line, by the columns of cut_record.md.
TEST(NormaliseFields, EveryColumnIsCutAtBothEdges) {
  const std::string line = fullWidthLine();
  ASSERT_EQ(line.size(), 296u);
  auto columns = [&](size_t first, size_t last) { return line.substr(first - 1, last - first + 1); };
  const std::pair<int, std::string> expected[] = {
      {field::kJob, columns(1, 20)},
      {field::kJobReference, columns(21, 40)},
      {field::kJobNumber, columns(41, 46)},
      {field::kColumns53To60, columns(53, 60)},
      {field::kColumns61To66, columns(61, 66)},
      {field::kColumns67To72, columns(67, 72)},
      {field::kColumns73To98, columns(73, 98)},
      {field::kCountCopy, columns(293, 296)},
      {field::kBarCode, ""},
      {field::kGroup, columns(111, 114)},
      {field::kProfile, columns(115, 129)},
      {field::kProfileName, columns(130, 146)},
      {field::kColour, columns(147, 152)},
      {field::kColourName, columns(153, 178)},
      {field::kOrientation, columns(179, 188)},
      {field::kHundredths16, "002.34"},
      {field::kCutLength, "003.45"},
      {field::kColumns201To203, columns(201, 203)},
      {field::kHundredths19, "004.56"},
      {field::kNumber20, "123"},
      {field::kNumber21, "567"},
      {field::kUnused22, ""},
      {field::kBarLength, "005.67"},
      {field::kUnused24, ""},
      {field::kUnused25, ""},
      {field::kPiece, columns(231, 260)},
      {field::kColumns261To272, columns(261, 272)},
      {field::kStock, columns(273, 292)},
      {field::kCount, columns(293, 296)},
      {field::kZero, " 0"},
      {field::kCutCode, ""},
      {field::kLengthCopy, ""},
      {field::kOptimizationCode, ""},
  };
  ASSERT_EQ(std::size(expected), size_t{suite::kCutRecordFields});
  suite::CutRecord record = normaliseOne(line);
  for (int number = 1; number <= suite::kCutRecordFields; ++number) {
    EXPECT_EQ(expected[number - 1].first, number);
    EXPECT_EQ(record[number], expected[number - 1].second) << "field " << number;
  }
}

// A right-aligned field keeps only its last bytes, so a column one byte too wide on the left shows
// only in a line that ends inside it: here two bytes into each such column.
TEST(NormaliseFields, RightAlignedColumnsCutShortShowTheirLeftEdge) {
  const std::string line = fullWidthLine();
  const struct {
    int field;
    size_t first;
    std::string expected;
  } cases[] = {
      {field::kJobNumber, 41, "    " + line.substr(40, 2)},
      {field::kColumns53To60, 53, "      " + line.substr(52, 2)},
      {field::kColumns61To66, 61, "    " + line.substr(60, 2)},
      {field::kGroup, 111, "  " + line.substr(110, 2)},
      {field::kHundredths16, 189, "   .10"},
      {field::kCutLength, 195, "   .20"},
      {field::kColumns201To203, 201, " " + line.substr(200, 2)},
      {field::kHundredths19, 204, "   .30"},
      {field::kBarLength, 219, "   .40"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(normaliseOne(line.substr(0, c.first + 1))[c.field], c.expected) << "field " << c.field;
}

TEST(NormaliseFields, EmptyLineGivesBlankAndZeroFields) {
  StageSite s;
  s.write("simia01.tmp", "\"\"\r\n");
  normaliseFields(s.site());
  EXPECT_EQ(s.read("simia02.tmp"),
            "\"\",\"\",\"      \",\"        \",\"      \",\"\",\"\"\r\n"
            "\"    \",\"\",\"    \",\"\",\"\",\"\",\"\"\r\n"
            "\"\",\"  0.00\",\"  0.00\",\"   \",\"  0.00\",\"0\",\"0\"\r\n"
            "\"\",\"  0.00\",\"\",\"\",\"\",\"\",\"\"\r\n"
            "\"    \",\" 0\",\"\",\"\",\"\"\r\n");
}

TEST(NormaliseFields, CountIsTheLastFourBytesWhereverTheLineEnds) {
  const std::pair<std::string, const char*> cases[] = {
      {exportLine({{293, "  17"}}, 296), "  17"},
      {exportLine({{297, "0099"}}, 300), "0099"},  // columns 293-296 are then not used
      {exportLine({{200, "12"}}, 201), "  12"},    // a short line: its own last bytes
      {exportLine({}, 292), "    "},
      {"7", "   7"},
  };
  for (const auto& [line, expected] : cases) {
    suite::CutRecord record = normaliseOne(line);
    EXPECT_EQ(record[field::kCount], expected) << line.size();
    EXPECT_EQ(record[field::kCountCopy], expected) << line.size();
  }
}

// Neighbouring lines often hold the same number columns; each line's numbers are its own all the same:
// one column that changes alone, columns that come back to earlier values, two that swap, one that
// differs only in a middle digit. Every record equals its line normalised on its own.
TEST(NormaliseFields, EachLineHasItsOwnNumbersWhateverItsNeighboursHeld) {
  // The converted columns: 189, 195, 204, 219 in hundredths, 210 and 214 plain numbers.
  const std::array<const char*, 6> rows[] = {
      {"001234", "001234", "001234", "0045", "0045", "001234"},
      {"001234", "000150", "001234", "0045", "0045", "001234"},
      {"000150", "000150", "001234", "0045", "0045", "001234"},
      {"001234", "001234", "001234", "0045", "0045", "001234"},
      {"001234", "001234", "001234", "0090", "0045", "001234"},
      {"001234", "001234", "001234", "0045", "0090", "001234"},
      {"001234", "001234", "001234", "0045", "0090", "001334"},
      {"001234", "001234", "065000", "0045", "0090", "001334"},
      {"001234", "001234", "065000", "0045", "0090", "001334"},
  };
  std::vector<std::string> lines;
  for (const auto& row : rows)
    lines.push_back(exportLine({{189, row[0]}, {195, row[1]}, {204, row[2]}, {210, row[3]}, {214, row[4]}, {219, row[5]}}));
  StageSite s;
  std::vector<suite::CutRecord> records = normalise(s, lines);
  ASSERT_EQ(records.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(records[i].fields(), normaliseOne(lines[i]).fields()) << "line " << i + 1;
}

// Many values, each coming back now and then, in forms that the integer path takes and forms that
// only the number rules read: some fall on the same place of the stage's table of texts as others.
TEST(NormaliseFields, ValuesThatComeBackGiveTheTextsOfTheirOwnLines) {
  const char* forms[] = {"%06d", "%6d", "%-6d", "%d.5", "%dE1", "-%05d", ".%de1", "%d,5x"};
  std::vector<std::string> lines;
  char text[6][16];
  for (int i = 0; i < 400; ++i) {
    for (int j = 0; j < 6; ++j) {
      const int value = (i * 7919 + j * 104729) % 300 * 37;
      std::snprintf(text[j], sizeof text[j], forms[(i + j) % std::size(forms)], value);
    }
    lines.push_back(exportLine({{189, std::string_view(text[0]).substr(0, 6)}, {195, std::string_view(text[1]).substr(0, 6)},
                                {204, std::string_view(text[2]).substr(0, 6)}, {210, std::string_view(text[3]).substr(0, 4)},
                                {214, std::string_view(text[4]).substr(0, 4)}, {219, std::string_view(text[5]).substr(0, 6)}}));
  }
  StageSite s;
  std::vector<suite::CutRecord> records = normalise(s, lines);
  ASSERT_EQ(records.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    ASSERT_EQ(records[i].fields(), normaliseOne(lines[i]).fields()) << "line " << i + 1 << ": " << lines[i];
}

TEST(NormaliseFields, OneRecordForEveryLineInOrder) {
  StageSite s;
  std::vector<suite::CutRecord> records = normalise(s, {"FIRST", "", "THIRD"});
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0][field::kJob], "FIRST");
  EXPECT_EQ(records[1][field::kJob], "");
  EXPECT_EQ(records[2][field::kJob], "THIRD");
}

}  // namespace
}  // namespace kestul
