#include "platform/dos/short_name.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(ShortName, MatchesPatternsAsDosDoes) {
  const MatchCase cases[] = {
      // "?" also matches the padding of a short name part: one to three characters.
      {"???.zip", "A.ZIP", true},
      {"???.zip", "AB.ZIP", true},
      {"???.zip", "ABC.ZIP", true},
      {"???.zip", "ABCD.ZIP", false},
      {"???.zip", "ABC.ZIPX", true},  // the extension is only three characters long
      {"???.zip", "ABC", false},
      // "*" fills the rest of its part; "*.*" takes names without extension as well.
      {"sorpa*.*", "SORPA043.EXE", true},
      {"sorpa*.*", "SORPA", true},
      {"sorpa*.*", "SORPATHM.TMP", true},
      {"sorpa*.*", "XSORPA.EXE", false},
      {"sorpa*.*", "SORP.EXE", false},
      {"*.txt", "NOTE~1.TXT", true},
      {"*.txt", "OPTIM1.TXT", true},
      {"*.txt", "OPTIM1.TX", false},
      {"*.txt", "OPTIM1", false},
      {"*.bmp", "A.BMP", true},
      {"*.bmp", "A.PNG", false},
      // Letter case is ignored on both sides.
      {"*.TXT", "optim1.txt", true},
      {"Simia00.Tmp", "SIMIA00.TMP", true},
      // Without wildcards only the same name matches; without a dot only names without extension.
      {"01.vel", "01.VEL", true},
      {"01.vel", "010.VEL", false},
      {"sorpa*", "SORPA043.EXE", false},
      {"sorpa*", "SORPA", true},
      // Characters after "*" in the same part do not count.
      {"a*z.txt", "ABC.TXT", true},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(dos::matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(ShortName, FitsShortName) {
  const struct {
    const char* name;
    bool fits;
  } cases[] = {
      {"A.TXT", true},       {"x.txt", true},         {"OPTIM123.TXT", true}, {"SORPA", true},
      {"_dwg", true},        {"OPTIM1234.TXT", false}, {"NOTE.TXTX", false},  {"a b.txt", false},
      {"a.b.c", false},      {".profile", false},     {"abc.", false},        {"", false},
      {"a+b.txt", false},    {"~$x.doc", true},
      // Letters beyond ASCII never fit, however few bytes they take.
      {"\xce\xb1.txt", false}, {"a.\xce\xb1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::fitsShortName(c.name), c.fits) << c.name;
}

TEST(ShortName, AliasesLongNamesInFolderOrder) {
  std::vector<std::string> names = {
      "Optimization 2026.txt", "NOTE.TXTX", "optim1.txt", "Optimization 2027.txt", "a b.c d", "LONG.NAME.html",
  };
  std::vector<std::string> expected = {
      "OPTIMI~1.TXT", "NOTE~1.TXT", "OPTIM1.TXT", "OPTIMI~2.TXT", "AB~1.CD", "LONGNA~1.HTM",
  };
  EXPECT_EQ(dos::shortNamesFor(names), expected);
}

// A letter DOS cannot show in a short name is one "_", however many bytes it takes: the alias is
// cut after whole characters and always valid text.
TEST(ShortName, AliasesCountWholeCharacters) {
  std::vector<std::string> names = {
      "A\xce\xa3\xcf\x87\xce\xad\xce\xb4\xce\xb9\xce\xbf 1.png",  // "AΣχέδιο 1.png"
      "\xce\xb1.txt",                                                     // "α.txt"
      "plan.\xcf\x80\xce\xbd\xce\xb3",                                 // "plan.πνγ"
      "\xe2\x82\xac\xf0\x9f\x98\x80 cost.txt",                          // euro sign, emoji
      "bad\x80\x80.txt",                                                  // stray continuation bytes
  };
  std::vector<std::string> expected = {
      "A_____~1.PNG", "_~1.TXT", "PLAN~1.___", "__COST~1.TXT", "BAD__~1.TXT",
  };
  EXPECT_EQ(dos::shortNamesFor(names), expected);
}

TEST(ShortName, AliasNeverTakesAnotherEntrysName) {
  // The 8.3 name "NOTE~1.TXT" stands in the folder already, after the long name in folder order.
  std::vector<std::string> names = {"NOTE.TXTX", "note~1.txt"};
  std::vector<std::string> expected = {"NOTE~2.TXT", "NOTE~1.TXT"};
  EXPECT_EQ(dos::shortNamesFor(names), expected);
}

TEST(ShortName, TwoHostNamesDifferingOnlyInCase) {
  std::vector<std::string> names = {"a.txt", "A.TXT"};
  std::vector<std::string> shortNames = dos::shortNamesFor(names);
  EXPECT_EQ(shortNames[0], "A.TXT");
  EXPECT_EQ(shortNames[1], "A~1.TXT");
}

TEST(ShortName, SplitsNameAndExtension) {
  EXPECT_EQ(dos::splitShortName("OPTIM1.TXT").name, "OPTIM1");
  EXPECT_EQ(dos::splitShortName("OPTIM1.TXT").extension, "TXT");
  EXPECT_EQ(dos::splitShortName("SORPA").name, "SORPA");
  EXPECT_EQ(dos::splitShortName("SORPA").extension, "");
}

}  // namespace
