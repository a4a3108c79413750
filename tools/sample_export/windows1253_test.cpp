#include "sample_export/windows1253.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace sample_export {
namespace {

TEST(Windows1253, GreekLettersAndAsciiTakeTheirBytes) {
  struct Case {
    const char* utf8;
    std::string bytes;
  } cases[] = {
      {"AZ az 09,.\"-/", "AZ az 09,.\"-/"},
      {"ΑΒΡ", "\xC1\xC2\xD1"},
      {"ΣΩ", "\xD3\xD9"},
      {"αρσςω", "\xE1\xF1\xF3\xF2\xF9"},
      {"άέήί", "\xDC\xDD\xDE\xDF"},
      {"όύώ", "\xFC\xFD\xFE"},
      {"ΆΈΉΊΌΎΏ", "\xA2\xB8\xB9\xBA\xBC\xBE\xBF"},
      {"ΪΫϊϋ", "\xDA\xDB\xFA\xFB"},
      {"ΐΰ", "\xC0\xE0"},
      {"΄΅·", "\xB4\xA1\xB7"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8ToWindows1253(c.utf8), c.bytes) << c.utf8;
}

TEST(Windows1253, RejectsWhatTheCharacterSetLacks) {
  const char* rejects[] = {
      "caf\xC3\xA9",  // é
      "\xE2\x82\xAC",  // euro sign: not a Greek letter, and not in the table
      "\xCE",          // cut-off sequence
      "\xCE\x41",      // broken sequence
      "\xFF",          // not UTF-8 at all
      "\xCE\xA2",      // U+03A2, a hole between Ρ and Σ
  };
  for (const char* text : rejects) EXPECT_THROW(utf8ToWindows1253(text), std::invalid_argument) << text;
}

}  // namespace
}  // namespace sample_export
