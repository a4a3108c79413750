/*
 * Checks the byte conversion in place and then the file stage built on it. A table of literal byte
 * strings fixes what the letters become, a count over all 256 byte values shows that nothing
 * beyond them changes, and a sweep over places shows that a byte's neighbours do not matter. The
 * last test runs the stage through real files and compares the output bytes, quotes and CR LF
 * included.
 */
#include "import/stages/character_conversion.h"

#include <gtest/gtest.h>

#include "support/stage_site.h"

namespace kestul {
namespace {

using stage_test::StageSite;

struct Conversion {
  const char* what;
  std::string from;
  std::string to;
};

// A hex escape takes in every hex digit behind it, so a letter a to f or a digit must not directly
// follow one. In the "looked up once" row DCh gives E1h, and a second lookup would turn that into
// 98h.
const Conversion kConversions[] = {
    {"capitals A B G", "\xC1\xC2\xC3", "\x80\x81\x82"},
    {"first and last of each capital run", "\xD1\xD3\xD9", "\x90\x91\x97"},
    {"first and last of the small run", "\xE1\xF1", "\x98\xA8"},
    {"sigma and final sigma", "\xF3\xF2", "\xA9\xAA"},
    {"tau to psi, omega", "\xF4\xF8\xF9", "\xAB\xAF\xE0"},
    {"small accented", "\xDC\xDD\xDE\xFA\xDF\xFC\xFD\xFB\xFE", "\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9"},
    {"capital accented", "\xA2\xB8\xB9\xBA\xBC\xBE\xBF", "\xEA\xEB\xEC\xED\xEE\xEF\xF0"},
    {"capital iota and upsilon lose the dialytika", "\xDA\xDB", "\x88\x93"},
    {"small iota and upsilon with dialytika and accent stay", "\xC0\xE0", "\xC0\xE0"},
    {"accent marks and middle dot stay", "\xA1\xB4\xB7", "\xA1\xB4\xB7"},
    {"bytes Windows-1253 leaves unassigned stay", "\xD2\xFF", "\xD2\xFF"},
    {"double quotes become blanks", "a\"b\"", "a b "},
    {"ASCII and control bytes stay", "Ab1,;\t\x01\x1B~", "Ab1,;\t\x01\x1B~"},
    {"each byte is looked up once", "\xDC\xE1", "\xE1\x98"},
    {"a line already in code page 737 is converted again", "\xA2\x98", "\xEA\x98"},
    {"empty line", "", ""},
};

TEST(ConvertCharset, MapsEachByteByTheTable) {
  for (const Conversion& c : kConversions) {
    std::string line = c.from;
    convertCharset(line);
    EXPECT_EQ(line, c.to) << c.what;
  }
}

// 24 capitals, 25 small letters with final sigma, 9 small accented, 7 capital accented and the 2
// capitals that lose their dialytika make 67.
TEST(ConvertCharset, ChangesExactlyTheGreekLettersAndTheDoubleQuote) {
  int changed = 0;
  for (int byte = 0; byte < 256; ++byte) {
    std::string line(1, static_cast<char>(byte));
    convertCharset(line);
    ASSERT_EQ(line.size(), 1u);
    // Both sides are char: where char is signed, bytes from 80h up would never equal the int.
    if (line[0] != static_cast<char>(byte)) ++changed;
  }
  EXPECT_EQ(changed, 67 + 1);
}

// Lines are converted eight bytes at a time where they can be: any byte at any place of a longer line
// becomes what it becomes alone.
TEST(ConvertCharset, AnyByteAnywhereInALongLine) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string alone(1, static_cast<char>(byte));
    convertCharset(alone);
    // 19 bytes are two blocks of eight and three left over, so every place in a block and in the
    // tail is tried.
    for (size_t at = 0; at < 19; ++at) {
      std::string line(19, 'a');
      line[at] = static_cast<char>(byte);
      convertCharset(line);
      std::string expected(19, 'a');
      expected[at] = alone[0];
      ASSERT_EQ(line, expected) << "byte " << byte << " at " << at;
    }
  }
}

TEST(ConvertOptimizationFile, WritesEveryLineAsOneQuotedField) {
  StageSite s;
  // The last line has no CR LF, yet its record gets one; the empty line becomes an empty quoted
  // field.
  s.write("simia00.tmp", std::string("\xC1\xC2 \"12\",3\r\n") + "\r\n" + "last\xF9");
  convertOptimizationFile(s.site());
  EXPECT_EQ(s.read("simia01.tmp"), std::string("\"\x80\x81  12 ,3\"\r\n") + "\"\"\r\n" + "\"last\xE0\"\r\n");
}

}  // namespace
}  // namespace kestul
