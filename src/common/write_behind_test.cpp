#include "common/write_behind.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text_record.h"
#include "platform/dos/error.h"
#include "platform/services/processors.h"
#include "support/errors.h"
#include "support/fakes.h"
#include "support/test_support.h"

namespace suite {
namespace {

using testing_support::DiskFullFileSystem;
using testing_support::errorOf;
using testing_support::readFile;
using testing_support::TempDir;

class WriteBehindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dos::processorsAvailable() < 2) GTEST_SKIP() << "one processor: the file is written as it is";
  }
  std::string path(const char* name) { return dir.prefix() + name; }

  TempDir dir;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

// Records written in many small pieces, most of them by the thread, come out as a plain writer
// writes them.
TEST_F(WriteBehindTest, TheFileHoldsEveryPieceInTheOrderWritten) {
  std::string expected;
  {
    TextWriter plain = TextWriter::open(*files, path("plain.dat"), dos::OpenMode::Output);
    TextWriter behind(writeBehind(files->openOutput(path("behind.dat"), dos::OpenMode::Output)), 100);
    for (int i = 0; i < 5000; ++i) {
      const std::string text = std::string(static_cast<size_t>(i % 37), 'a' + i % 26) + std::to_string(i);
      plain.writeRecord({text, "x"});
      behind.writeRecord({text, "x"});
      if (i % 7 == 0) behind.writeBytes(text);
      if (i % 7 == 0) plain.writeBytes(text);
    }
    EXPECT_EQ(behind.length(), plain.length());
    plain.close();
    behind.close();
  }
  EXPECT_EQ(readFile(dir.path() / "behind.dat"), readFile(dir.path() / "plain.dat"));
}

// The disk fills in the third piece, the first that the thread writes: the next call reports it, and
// neither its bytes nor any later ones are written; a failure in the last piece is reported by close().
TEST_F(WriteBehindTest, AFailedWriteIsReportedByTheNextCallAndNothingBehindItIsWritten) {
  struct Case {
    const char* name;
    bool fourthPiece;  // a fourth piece follows the failing one, or close() does
  };
  for (const Case& c : {Case{"four.dat", true}, Case{"three.dat", false}}) {
    SCOPED_TRACE(c.name);
    DiskFullFileSystem full(*files, c.name, 250);
    std::unique_ptr<dos::OutputFile> out = writeBehind(full.openOutput(path(c.name), dos::OpenMode::Output));
    std::string piece;
    for (char digit : {'1', '2'}) {
      piece.assign(100, digit);
      out->writeTaking(piece);  // written at once
      EXPECT_TRUE(piece.empty());
    }
    piece.assign(100, '3');
    out->writeTaking(piece);  // half of it fits
    std::optional<dos::Error> error;
    if (c.fourthPiece) {
      piece.assign(100, '4');
      error = errorOf([&] { out->writeTaking(piece); });
      EXPECT_EQ(out->length(), 250u);  // reported once: the file goes on
    } else {
      error = errorOf([&] { out->close(); });
    }
    ASSERT_EQ(error, dos::ErrorCode::DiskFull);
    EXPECT_EQ(error->path(), path(c.name));
    out.reset();
    EXPECT_EQ(readFile(dir.path() / c.name), std::string(100, '1') + std::string(100, '2') + std::string(50, '3'));
  }
}

}  // namespace
}  // namespace suite
