#include "common/text_record.h"

#include <gtest/gtest.h>

#include "platform/dos/error.h"
#include "support/errors.h"
#include "support/test_support.h"

namespace suite {
namespace {

using testing_support::errorOf;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

class TextRecordTest : public ::testing::Test {
 protected:
  std::string path(const char* name) { return dir.prefix() + name; }
  TextReader reader(const std::string& bytes) {
    writeFile(dir.path() / "in.dat", bytes);
    return TextReader::open(*files, path("in.dat"));
  }
  std::vector<std::string> allFields(const std::string& bytes) {
    TextReader in = reader(bytes);
    std::vector<std::string> fields;
    while (!in.atEnd()) fields.push_back(in.readField());
    return fields;
  }

  TempDir dir;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

TEST_F(TextRecordTest, WritesQuotedFieldsSeparatedByCommasEndingInCrLf) {
  {
    TextWriter out = TextWriter::open(*files, path("out.dat"), dos::OpenMode::Output);
    out.writeRecord({"kodtem", "  12", ""});
    out.close();
  }
  EXPECT_EQ(readFile(dir.path() / "out.dat"), std::string("\"kodtem\",\"  12\",\"\"\r\n"));
}

TEST_F(TextRecordTest, RecordsReadBackFieldForFieldWhateverTheLineSplit) {
  std::vector<std::string> texts;
  for (int i = 0; i < 21; ++i) texts.push_back(i % 3 == 0 ? "  " + std::to_string(i) + " " : std::to_string(i));
  texts[4] = "";
  texts[5] = "a,b";
  {
    TextWriter out = TextWriter::open(*files, path("out.dat"), dos::OpenMode::Output);
    for (int line = 0; line < 3; ++line)
      out.writeRecord(std::span<const std::string>(texts).subspan(static_cast<size_t>(line * 7), 7));
    out.close();
  }
  TextReader in = TextReader::open(*files, path("out.dat"));
  // Five fields first: a reader that wants 5 while the line holds 7 leaves 2 for the next read.
  std::vector<std::string> got;
  while (!in.atEnd()) got.push_back(in.readField());
  EXPECT_EQ(got, texts);
}

TEST_F(TextRecordTest, FieldRulesTable) {
  struct Case {
    std::string bytes;
    std::vector<std::string> fields;
  } cases[] = {
      {"\"\"\r\n", {""}},
      {"\"   \"\r\n", {"   "}},                          // blanks kept when quoted
      {"   \r\n", {""}},                                 // and lost when not
      {"\"a,b\"\r\n", {"a,b"}},
      {"  \"x\"  ,\"y\"\r\n", {"x", "y"}},               // blanks around a quoted field
      {"a , b\r\n", {"a", "b"}},                          // unquoted: trimmed
      {"\t a\t,b\r\n", {"a\t", "b"}},                     // leading tabs go, trailing tabs stay
      {"a\nb,c\r\n", {"ab", "c"}},                        // LF dropped inside an unquoted field
      {"a\n\rb,c\r\n", {"ab", "c"}},                      // and a CR right after it too
      {"\"a\r\nb\"\r\n", {"a\r\nb"}},                     // line ends inside quotes are text
      {std::string("\"a\0b\"\r\n", 7), {"ab"}},
      {"\"a\"b\r\n", {"a", "b"}},                         // a byte after the closing quote starts a field
      {"\"open", {"open"}},                               // the end of the data ends the text
      {"x\x1A\"never\"", {"x"}},                          // 1Ah ends the data
      {"\"a\"\n\"b\"\r\n", {"a", "\"b\""}},              // LF after a quote is not a line end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allFields(c.bytes), c.fields) << testing::PrintToString(c.bytes);
  }
}

TEST_F(TextRecordTest, ReadingPastTheEndIsInputPastEndOfFile) {
  for (std::string bytes : {std::string(), std::string("   "), std::string("\x1A" "abc")}) {
    TextReader in = reader(bytes);
    EXPECT_EQ(in.atEnd(), bytes != "   ");
    const auto error = errorOf([&] { in.readField(); });
    ASSERT_EQ(error, dos::ErrorCode::InputPastEndOfFile) << testing::PrintToString(bytes);
    EXPECT_EQ(error->path(), path("in.dat"));
  }
  TextReader in = reader("");
  EXPECT_THROW(in.readLine(), dos::Error);
}

TEST_F(TextRecordTest, LineRulesTable) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a,\"b\"\r\nc\r\n", {"a,\"b\"", "c"}},
      {"one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},  // LF alone does not end a line
      {"a\n\rb\r\n", {"a\n\rb"}},                    // nor a CR right after an LF
      {"a\rb", {"a", "b"}},
      {"  x  \r\n", {"  x  "}},
      {"\r\n\r\n", {"", ""}},
      {std::string("a\0b\r\n", 5), {"ab"}},
      {"last", {"last"}},
      {"a\r\nb\nc\r\nd\re\r\n", {"a", "b\nc", "d", "e"}},
      {std::string("a\r\nb\0\r\nc\r", 9), {"a", "b", "c"}},
  };
  // Both ways of reading a line: as a string, and as a view of the buffer where it can be one.
  for (bool view : {false, true}) {
    for (const Case& c : cases) {
      TextReader in = reader(c.bytes);
      std::vector<std::string> lines;
      std::string scratch;
      while (!in.atEnd()) lines.emplace_back(view ? in.readLine(scratch) : std::string_view(in.readLine()));
      EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes) << (view ? " as views" : "");
    }
  }
}

TEST_F(TextRecordTest, LongLineWithCommasIsOneField) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += (i % 7 == 0) ? ',' : static_cast<char>('a' + i % 26);
  {
    TextWriter out = TextWriter::open(*files, path("out.dat"), dos::OpenMode::Output);
    out.writeRecord({line});
    out.close();
  }
  TextReader in = TextReader::open(*files, path("out.dat"));
  EXPECT_EQ(in.readField(), line);
  EXPECT_TRUE(in.atEnd());
}

TEST_F(TextRecordTest, FieldsSpanningTheReadBuffer) {
  // Fields larger than the reader's buffer, and many small ones, read back unchanged.
  std::string big(200000, 'x');
  std::string bytes = "\"" + big + "\"\r\n";
  for (int i = 0; i < 20000; ++i) bytes += "\"" + std::to_string(i) + "\"\r\n";
  TextReader in = reader(bytes);
  EXPECT_EQ(in.readField(), big);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(in.readField(), std::to_string(i));
  EXPECT_TRUE(in.atEnd());
}

TEST_F(TextRecordTest, AppendWritesBehindTheContentsOverwritingAnEndMark) {
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {
      {"", "\"n\"\r\n"},
      {"\"a\"\r\n", "\"a\"\r\n\"n\"\r\n"},
      {"\"a\"\r\n\x1A", "\"a\"\r\n\"n\"\r\n"},
      {"\"a\"\r\n\x1A\x1A junk", "\"a\"\r\n\"n\"\r\n"},
      // A mark further back than the last 128 bytes is not looked for.
      {"\x1A" + std::string(200, 'z'), "\x1A" + std::string(200, 'z') + "\"n\"\r\n"},
  };
  for (const Case& c : cases) {
    writeFile(dir.path() / "app.dat", c.before);
    TextWriter out = TextWriter::open(*files, path("app.dat"), dos::OpenMode::Append);
    out.writeRecord({"n"});
    out.close();
    EXPECT_EQ(readFile(dir.path() / "app.dat"), c.after) << testing::PrintToString(c.before);
  }
  // A missing file is created.
  TextWriter out = TextWriter::open(*files, path("new.dat"), dos::OpenMode::Append);
  out.writeRecord({"n"});
  out.close();
  EXPECT_EQ(readFile(dir.path() / "new.dat"), "\"n\"\r\n");
}

TEST_F(TextRecordTest, MissingFileIsFileNotFound) {
  const auto error = errorOf([&] { TextReader::open(*files, path("none.dat")); });
  ASSERT_EQ(error, dos::ErrorCode::FileNotFound);
  EXPECT_EQ(std::string(error->what()), "File not found: " + path("none.dat"));
}

}  // namespace
}  // namespace suite
