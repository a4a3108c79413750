/*
 * Tests the sample export generator in two ways: by calling generateExport and seriesMember
 * directly, and by running the program and comparing its files with what those functions return.
 * linesOf splits the bytes and checks the line format on the way, and columns picks fields by
 * their positions counted from 1. The expectations concern layout, grouping into bars and encoding
 * rather than fixed bytes, so the seeds serve as examples. The dense shape is checked line by line
 * against the sample shape of the same seed.
 */
#include "sample_export/generator.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "sample_export/windows1253.h"
#include "support/test_support.h"

namespace sample_export {
namespace {

using testing_support::readFile;
using testing_support::runBinary;
using testing_support::TempDir;

// The lines of a file, each without its CR LF; fails the test when a line is not 296 bytes + CR LF.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "line " << lines.size() + 1 << " has no CR LF";
    // Without a CR LF there is no next start, so the loop has to end here; the remaining bytes are
    // not returned as a line.
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(lines.back().size(), kLineLength) << "line " << lines.size();
    // The split happens at the first CR LF, so this finds a CR or LF standing alone inside a line.
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << "line " << lines.size();
    start = end + 2;
  }
  return lines;
}

// Both ends are included: columns 41 to 46 become substr(40, 6).
std::string columns(const std::string& line, size_t first, size_t last) { return line.substr(first - 1, last - first + 1); }

// std::stoi skips leading blanks and ignores what follows the digits, but throws on a field of
// blanks only.
int number(const std::string& text) { return std::stoi(text); }

// The shape stays Sample and the job number 0, so the number is drawn from the seed.
ExportOptions options(uint32_t seed, int lines, std::string job = "") {
  ExportOptions made;
  made.seed = seed;
  made.lines = lines;
  made.job = std::move(job);
  return made;
}

TEST(SampleExport, SameOptionsGiveTheSameBytesAndAnotherSeedOthers) {
  ExportOptions seven = options(7, 60);
  std::string first = generateExport(seven);
  EXPECT_EQ(generateExport(seven), first);
  seven.seed = 8;
  EXPECT_NE(generateExport(seven), first);
}

TEST(SampleExport, LinesFollowTheColumnLayout) {
  for (uint32_t seed : {1u, 2u, 3u, 42u, 1000u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<std::string> lines = linesOf(generateExport(options(seed, 80)));
    ASSERT_EQ(lines.size(), 80u);
    for (const std::string& line : lines) {
      std::string orientation = columns(line, 179, 188);
      // VERTICAL is two letters shorter than its ten columns, hence the blanks.
      EXPECT_TRUE(orientation == "HORIZONTAL" || orientation == "VERTICAL  ") << orientation;
      // The first pair is written out to give the list its element type; the plain braces after it
      // could not.
      for (auto [first, last] : {std::pair{189, 194}, {195, 200}, {201, 203}, {204, 209}, {210, 213}, {214, 217},
                                 {219, 224}}) {
        EXPECT_EQ(columns(line, first, last).find_first_not_of("0123456789"), std::string::npos)
            << "columns " << first << "-" << last << " of: " << line;
      }
      for (auto [first, last] : {std::pair{47, 52}, {99, 110}, {218, 218}, {225, 230}}) {
        EXPECT_EQ(columns(line, first, last), std::string(last - first + 1, ' '));
      }
      std::string count = line.substr(kLineLength - 4);
      EXPECT_GE(std::stoi(count), 1) << count;
      // Checks right alignment: in "   2" the first digit is at index 3, which is the width 4 less
      // one digit.
      EXPECT_EQ(count.find_first_not_of(' '), count.size() - std::to_string(std::stoi(count)).size()) << count;
      EXPECT_EQ(columns(line, 204, 209), columns(line, 219, 224));
      // The piece is what remains of the cut after machining, so it cannot be longer.
      EXPECT_LE(number(columns(line, 189, 194)), number(columns(line, 195, 200)));
    }
  }
}

TEST(SampleExport, GivesEveryStageSomethingToGroup) {
  std::vector<std::string> lines = linesOf(generateExport(options(5, 60)));
  std::set<std::string> barNumbers, profiles, colours, orientations;
  int barChanges = 0;
  int sharedWithPrevious = 0;
  std::map<std::string, long> barLoad;  // cut length of the current bar, with the saw's kerf
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    barNumbers.insert(columns(line, 111, 114));
    profiles.insert(columns(line, 115, 129));
    colours.insert(columns(line, 147, 152));
    orientations.insert(columns(line, 179, 188));
    // Number and profile code (111-129) plus colour code (147-152) name a bar. The number alone
    // would not do, as each profile and colour counts from 1.
    std::string bar = columns(line, 111, 129) + columns(line, 147, 152);
    bool sameBar = i > 0 && bar == columns(lines[i - 1], 111, 129) + columns(lines[i - 1], 147, 152);
    if (sameBar) {
      ++sharedWithPrevious;
      EXPECT_EQ(line.substr(kLineLength - 4), lines[i - 1].substr(kLineLength - 4)) << "one count per bar";
    } else {
      ++barChanges;
      // A new bar starts its sum at zero; the lines of one bar follow each other directly, so no
      // earlier sum is needed again.
      barLoad[bar] = 0;
    }
    // Adds up the cut lengths of the lines. The generator also holds back the bar ends and a kerf
    // per cut, so the sum stays below the bar length.
    barLoad[bar] += number(columns(line, 195, 200));
    EXPECT_LE(barLoad[bar], number(columns(line, 219, 224))) << "a bar cannot give more than its length";
  }
  EXPECT_GT(barNumbers.size(), 1u);
  EXPECT_GT(profiles.size(), 1u);
  EXPECT_GT(colours.size(), 1u);
  EXPECT_EQ(orientations.size(), 2u);
  EXPECT_GT(barChanges, 3);
  // The two counters add up to the 60 lines, so this asks for more than two cuts per bar on
  // average.
  EXPECT_GT(sharedWithPrevious, barChanges) << "bars carry several cuts each";
}

TEST(SampleExport, GreekTextsAreInWindows1253) {
  std::string bytes = generateExport(options(3, 20, "Κατοικία Ύδρας, ΑΒ"));
  std::vector<std::string> lines = linesOf(bytes);
  ASSERT_FALSE(lines.empty());
  std::string job = utf8ToWindows1253("Κατοικία Ύδρας, ΑΒ");
  // The name has 18 letters and signs, so two blanks must follow it.
  EXPECT_EQ(columns(lines[0], 1, 20), job + std::string(20 - job.size(), ' '));
  // Small Greek letters of the descriptions, and none of the bytes 80h-9Fh that UTF-8 Greek would bring.
  EXPECT_NE(lines[0].find_first_of(utf8ToWindows1253("αειουάέίόύ")), std::string::npos);
  // In UTF-8 a Greek letter takes two bytes, the second between 80h and BFh, so unconverted text
  // would soon show up here. ASSERT stops at the first such byte instead of reporting each one.
  for (char byte : bytes) {
    unsigned char c = static_cast<unsigned char>(byte);
    ASSERT_FALSE(c >= 0x80 && c <= 0x9F) << "byte " << int(c);
  }
}

TEST(SampleExport, LongJobNamesAreCutToTheirColumns) {
  std::vector<std::string> lines =
      linesOf(generateExport(options(3, 2, "ΠΟΛΥΚΑΤΟΙΚΙΑ ΠΑΡΑΛΙΑΚΗΣ ΟΔΟΥ")));
  ASSERT_EQ(lines.size(), 2u);
  // Twenty characters remain. Had the cut been made in UTF-8, where each Greek letter takes two
  // bytes, far fewer would.
  EXPECT_EQ(columns(lines[0], 1, 20), utf8ToWindows1253("ΠΟΛΥΚΑΤΟΙΚΙΑ ΠΑΡΑΛΙΑ"));
}

// The dense shape: the same bars and cuts as the sample shape, every text column Greek to its last
// byte, and the number columns in many forms.
TEST(SampleExport, DenseShapeKeepsTheBarsAndFillsEveryColumn) {
  ExportOptions sample = options(6, 200);
  ExportOptions dense = sample;
  dense.shape = Shape::Dense;
  const std::vector<std::string> plain = linesOf(generateExport(sample));
  const std::vector<std::string> full = linesOf(generateExport(dense));
  ASSERT_EQ(full.size(), plain.size());
  // Two separate calls, so the dense texts have to come from the seed as well.
  EXPECT_EQ(generateExport(dense), generateExport(dense));
  std::set<std::string> forms;
  for (size_t i = 0; i < full.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const std::string& line = full[i];
    // The orientation (179-188) is missing from this list because only some lines get a Greek text
    // there, and the job number (41-46) because it stays a number.
    for (auto [first, last] : {std::pair{1, 20}, {21, 40}, {47, 52}, {53, 60}, {73, 98}, {99, 110}, {115, 129},
                               {130, 146}, {147, 152}, {153, 178}, {231, 260}, {261, 272}, {273, 292}}) {
      const std::string text = columns(line, first, last);
      EXPECT_NE(text.front(), ' ') << text;
      EXPECT_NE(text.back(), ' ') << text;
      // A2h is Ά, the lowest Greek letter in Windows-1253, so a digit or Latin letter at the front
      // fails.
      EXPECT_GE(static_cast<unsigned char>(text.front()), 0xA2) << text;
    }
    for (auto [first, last] : {std::pair{189, 194}, {195, 200}, {204, 209}, {210, 213}, {214, 217}, {219, 224}})
      forms.insert(columns(line, first, last).find_first_not_of("0123456789") == std::string::npos ? "digits"
                                                                                                 : columns(line, first, last));
    // A cut shares its bar with the line before exactly when it does in the sample shape, and keeps
    // the bar's number and count.
    if (i > 0) {
      // Compares each line with its predecessor in both files. The codes differ between the
      // shapes, so only the places where a bar begins can be compared, not the texts.
      const bool sameBar = columns(plain[i], 111, 129) + columns(plain[i], 147, 152) ==
                           columns(plain[i - 1], 111, 129) + columns(plain[i - 1], 147, 152);
      EXPECT_EQ(columns(line, 111, 129) + columns(line, 147, 152) ==
                    columns(full[i - 1], 111, 129) + columns(full[i - 1], 147, 152),
                sameBar);
      if (sameBar) {
        EXPECT_EQ(line.substr(kLineLength - 4), full[i - 1].substr(kLineLength - 4));
      }
    }
    // The count may be written "0002", "2   " or "   2"; std::stoi reads 2 from each.
    EXPECT_EQ(std::stoi(line.substr(kLineLength - 4)), std::stoi(plain[i].substr(kLineLength - 4)));
  }
  // Fields of digits only count as a single entry, so the others must supply about thirty
  // different texts.
  EXPECT_GT(forms.size(), 30u) << "the number columns in many forms";
}

TEST(SampleExport, RefusesWhatItCannotWrite) {
  EXPECT_THROW(generateExport(options(1, 0)), std::invalid_argument);
  // The two escaped bytes are é in UTF-8, a letter that Windows-1253 does not have.
  EXPECT_THROW(generateExport(options(1, 5, "Caf\xC3\xA9")), std::invalid_argument);
}

TEST(SampleExport, SeriesMembersAreDifferentJobs) {
  ExportOptions first = options(11, 10);
  std::set<std::string> jobs;
  for (int index = 1; index <= 3; ++index) {
    std::vector<std::string> lines = linesOf(generateExport(seriesMember(first, index)));
    ASSERT_FALSE(lines.empty());
    // Columns 1 to 46 cover job name, job reference and job number.
    jobs.insert(columns(lines[0], 1, 46));
  }
  EXPECT_EQ(jobs.size(), 3u);
  // The first member keeps the seed it was given; only later ones move on.
  EXPECT_EQ(seriesMember(first, 1).seed, 11u);
}

TEST(SampleExportProgram, WritesASeriesIntoAFolder) {
  TempDir dir;
  // The test does not create "demo", so the program has to.
  auto result = runBinary(SAMPLE_EXPORT_BINARY, {"--seed", "4", "--lines", "30", "--count", "3", "--dir", "demo"},
                          dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  for (int index = 1; index <= 3; ++index) {
    // The files are numbered from 1 like the index of seriesMember, and file by file the bytes
    // must equal what the function gives for the same options.
    EXPECT_EQ(readFile(dir.path() / "demo" / ("OPT" + std::to_string(index) + ".TXT")),
              generateExport(seriesMember(options(4, 30), index)));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "demo" / "OPT4.TXT"));
}

TEST(SampleExportProgram, WritesOneFileAndRejectsBadArguments) {
  TempDir dir;
  auto result = runBinary(SAMPLE_EXPORT_BINARY, {"--seed", "9", "--job", "ΑΠΟΘΗΚΗ", "--out", "x.txt"}, dir.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // The command names no line count, so 40 here is the default of ExportOptions.
  EXPECT_EQ(readFile(dir.path() / "x.txt"), generateExport(options(9, 40, "ΑΠΟΘΗΚΗ")));

  // In turn: no arguments, zero lines, a seed that is no number, two files for one output name,
  // and an unknown option. Each must end with status 2 and the usage text.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"--lines", "0", "--out", "y"}, {"--seed", "x"},
                                        {"--count", "2", "--out", "y"}, {"--frobnicate", "1", "--out", "y"}}) {
    auto bad = runBinary(SAMPLE_EXPORT_BINARY, args, dir.path());
    EXPECT_EQ(bad.exitStatus, 2) << bad.err;
    EXPECT_NE(bad.err.find("usage:"), std::string::npos);
  }
}

}  // namespace
}  // namespace sample_export
