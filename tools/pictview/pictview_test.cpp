/*
 * Checks the conversion of PNG and BMP drawings to 24-bit BMP, first through
 * pictview::convertToBmp on bytes in memory, then by running the program on real folders. Pictures
 * are computed by testImage, encoded by png or bmp and, once converted, decoded by expectBmpOf and
 * compared with the colours they started from. The program tests share a fixture that lays out a
 * temporary folder as drives A: and C:. A test writes drawings into stick(), calls run(), then
 * looks at the exit status, the printed lines and the files in out().
 */
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "convert.h"
#include "support/test_support.h"

namespace {

using testing_support::readFile;
using testing_support::RunResult;
using testing_support::runBinary;
using testing_support::TempDir;
using testing_support::writeFile;
namespace fs = std::filesystem;

// Pixels lie row by row without gaps, the channels of one pixel side by side, so pixel (x, y)
// starts at (y * width + x) * channels. The encoders and rgbOf rely on that layout.
struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> pixels;
};

// Every pixel differs from its neighbours, and the alpha varies, so a swapped channel, a flipped row
// or a blend with the background all show.
Image testImage(int width, int height, int channels) {
  Image image{width, height, channels, {}};
  // The cast keeps the low eight bits of the sum: x = 6, y = 4, c = 2 gives 222 + 364 + 106 = 692,
  // stored as 180. The nesting of row, column and channel produces the layout that Image needs.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) image.pixels.push_back(static_cast<unsigned char>(x * 37 + y * 91 + c * 53));
  return image;
}

// The write callback for stb: context is the string that png or bmp passes in. It appends, so the
// result is the same whether the encoder delivers its bytes in one call or in several.
void appendTo(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string png(const Image& image) {
  std::string bytes;
  // The last argument is the distance between row starts in bytes; it equals the plain row size
  // because Image has no padding.
  stbi_write_png_to_func(appendTo, &bytes, image.width, image.height, image.channels, image.pixels.data(),
                         image.width * image.channels);
  return bytes;
}

std::string bmp(const Image& image) {
  std::string bytes;
  stbi_write_bmp_to_func(appendTo, &bytes, image.width, image.height, image.channels, image.pixels.data());
  return bytes;
}

// The colour part of an image: what a 24-bit BMP of it must hold.
std::vector<unsigned char> rgbOf(const Image& image) {
  std::vector<unsigned char> rgb;
  // Steps a whole pixel at a time but copies three bytes, so a fourth channel is dropped and the
  // colours stay as they are, not blended. It needs images of at least three channels.
  for (size_t i = 0; i < image.pixels.size(); i += static_cast<size_t>(image.channels))
    rgb.insert(rgb.end(), image.pixels.begin() + static_cast<long>(i), image.pixels.begin() + static_cast<long>(i) + 3);
  return rgb;
}

uint32_t littleEndian(const std::string& bytes, size_t at, size_t size) {
  uint32_t value = 0;
  // The inner cast to unsigned char comes first because a plain char of 80h or more may be
  // negative and would spread its sign over the upper bytes. The bytes 18h 00h give 24.
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// Checks that `bytes` is an uncompressed 24-bit BMP holding exactly the colours of `original`.
void expectBmpOf(const std::string& bytes, const Image& original) {
  // 54 bytes are the 14 of the BMP file header and the 40 of the info header, so the field reads
  // below stay inside the string. A failed ASSERT leaves only this helper; the calling test runs
  // on.
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(littleEndian(bytes, 28, 2), 24u) << "bits per pixel";
  EXPECT_EQ(littleEndian(bytes, 30, 4), 0u) << "compression";
  int width = 0, height = 0, channels = 0;
  // The final 3 asks for three bytes per pixel in the result, while channels still receives the
  // count found in the file. That is why the check for 3 further down says something about the
  // file itself.
  stbi_uc* decoded = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                           static_cast<int>(bytes.size()), &width, &height, &channels, 3);
  ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
  // The pixels are copied before the decoder's buffer is freed, so the comparisons can use them
  // afterwards.
  std::vector<unsigned char> rgb(decoded, decoded + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  stbi_image_free(decoded);
  EXPECT_EQ(width, original.width);
  EXPECT_EQ(height, original.height);
  EXPECT_EQ(channels, 3);
  EXPECT_EQ(rgb, rgbOf(original));
}

// --- one drawing, bytes in and bytes out ---

TEST(ConvertToBmp, KeepsTheColoursOfEveryKindOfInput) {
  struct Case {
    const char* name;
    Image image;
    std::string bytes;
  };
  Image rgb = testImage(7, 5, 3);  // 7 pixels make 21 bytes a row: the BMP rows need padding
  Image rgba = testImage(4, 3, 4);
  Image bmpRgb = testImage(5, 2, 3);
  Image bmpRgba = testImage(3, 3, 4);
  // The two images with alpha are compared through rgbOf like the others: the converter has to
  // drop the alpha and leave the colours unblended.
  const Case cases[] = {
      {"24-bit PNG", rgb, png(rgb)},
      {"PNG with alpha", rgba, png(rgba)},
      {"24-bit BMP", bmpRgb, bmp(bmpRgb)},
      {"32-bit BMP", bmpRgba, bmp(bmpRgba)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pictview::Conversion conversion = pictview::convertToBmp(c.bytes);
    EXPECT_EQ(conversion.error, "");
    expectBmpOf(conversion.bmp, c.image);
  }
}

TEST(ConvertToBmp, RejectsWhatIsNoDrawing) {
  const std::string whole = png(testImage(8, 8, 3));
  // The 40 bytes of the cut PNG hold its signature and header chunk (8 + 25 bytes) and break off
  // in the next chunk, so the start looks valid. The last entry has the BMP signature but only
  // zeros for its header fields.
  const std::string rejects[] = {"", "not a picture at all\r\n", whole.substr(0, 40), "BM" + std::string(60, '\0')};
  for (const std::string& bytes : rejects) {
    // PrintToString escapes unprintable bytes, and 16 of them are enough to tell the inputs apart.
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 16)));
    pictview::Conversion conversion = pictview::convertToBmp(bytes);
    EXPECT_NE(conversion.error, "");
    EXPECT_EQ(conversion.bmp, "");
  }
}

// --- the program, run as the import program runs it ---

class PictviewRun : public testing::Test {
 protected:
  // googletest builds a new fixture for each test, so both folders start out empty.
  PictviewRun() {
    fs::create_directories(stick());
    fs::create_directories(out());
  }
  fs::path stick() const { return dir_.path() / "stick"; }
  // run() maps C: to the root of the temporary folder, so this is what the program is given as
  // C:\inst\_tmp.
  fs::path out() const { return dir_.path() / "inst" / "_tmp"; }

  // A: is the stick and C: the folder above the installation, as on the workshop's machine.
  RunResult run(const std::vector<std::string>& args) {
    return runBinary(PICTVIEW_BINARY, args, dir_.path(),
                     {{"DOS_DRIVE_A", stick().string()}, {"DOS_DRIVE_C", dir_.path().string()}});
  }

  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    // Stops at the last newline; text after it becomes a line of its own, and a final newline adds
    // no empty one. "a\nb" and "a\nb\n" both give two lines.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      result.push_back(text.substr(start, end - start));
    if (start < text.size()) result.push_back(text.substr(start));
    return result;
  }

  std::vector<std::string> outputNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out())) names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before tests compare them.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempDir dir_;
};

// The pattern matches without regard to case, the text file, the BMP and the folder leave no trace
// in the output, and one unreadable drawing does not stop the others.
TEST_F(PictviewRun, ConvertsEveryMatchingDrawingAndSkipsABrokenOne) {
  Image door = testImage(6, 4, 3);
  Image window = testImage(3, 5, 4);
  Image front = testImage(2, 2, 3);
  writeFile(stick() / "DOOR.PNG", png(door));
  writeFile(stick() / "window.png", png(window));
  writeFile(stick() / "Front door.png", png(front));  // a long name, seen by DOS as FRONTD~1.PNG
  writeFile(stick() / "BROKEN.PNG", "this is no PNG");
  writeFile(stick() / "cut.txt", "not a drawing");
  writeFile(stick() / "plan.bmp", bmp(door));
  fs::create_directories(stick() / "old.png");  // a folder, not a drawing

  RunResult result = run({"A:\\*.png", "-w", "--o", "C:\\inst\\_tmp\\"});

  // One failed drawing makes the status 1 although three were written. Its message belongs to
  // standard output, so standard error stays empty.
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "");
  std::vector<std::string> shown = lines(result.out);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], "pictview (stand-in for the suite's drawing converter): converting A:\\*.png");
  // The heading must come first, but the order of the files is left open. After sorting, the
  // indented result lines precede the message, since a blank sorts before "p".
  std::vector<std::string> rest(shown.begin() + 1, shown.end());
  std::sort(rest.begin(), rest.end());
  ASSERT_EQ(rest.size(), 4u) << result.out;
  EXPECT_EQ(rest[0], "  DOOR.PNG -> C:\\inst\\_tmp\\DOOR.bmp");
  EXPECT_EQ(rest[1], "  Front door.png -> C:\\inst\\_tmp\\Front door.bmp");
  EXPECT_EQ(rest[2], "  window.png -> C:\\inst\\_tmp\\window.bmp");
  EXPECT_TRUE(rest[3].starts_with("pictview: cannot convert A:\\BROKEN.PNG: ")) << rest[3];

  EXPECT_EQ(outputNames(), (std::vector<std::string>{"DOOR.bmp", "Front door.bmp", "window.bmp"}));
  expectBmpOf(readFile(out() / "DOOR.bmp"), door);
  expectBmpOf(readFile(out() / "window.bmp"), window);
  expectBmpOf(readFile(out() / "Front door.bmp"), front);
}

TEST_F(PictviewRun, ConvertsBmpDrawings) {
  Image plan = testImage(5, 3, 4);
  writeFile(stick() / "plan.bmp", bmp(plan));
  writeFile(stick() / "door.png", png(plan));

  // Lower-case drive letter, forward slash and upper-case extension together must still find
  // plan.bmp on the stick, and must leave door.png alone.
  RunResult result = run({"a:/*.BMP", "-w", "--o", "C:\\inst\\_tmp\\"});

  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_EQ(outputNames(), std::vector<std::string>{"plan.bmp"});
  expectBmpOf(readFile(out() / "plan.bmp"), plan);
}

TEST_F(PictviewRun, SaysSoWhenNothingMatches) {
  writeFile(stick() / "door.bmp", bmp(testImage(2, 2, 3)));

  RunResult result = run({"A:\\*.png", "-w", "--o", "C:\\inst\\_tmp\\"});

  // Finding nothing counts as success; the two lines are the heading and the message.
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(lines(result.out).size(), 2u) << result.out;
  EXPECT_EQ(lines(result.out).back(), "pictview: no file matches A:\\*.png");
  EXPECT_TRUE(outputNames().empty());
}

TEST_F(PictviewRun, TakesTheOutputFolderWithOrWithoutTrailingSeparator) {
  Image door = testImage(3, 2, 3);
  writeFile(stick() / "door.png", png(door));
  struct Case {
    std::string folder;
    std::string written;
  };
  // The reported path repeats the folder as it was typed and adds a separator only where one is
  // missing, in the style of the given path: a backslash after C:\INST\_TMP, a slash after
  // c:/inst/_tmp.
  const Case cases[] = {
      {"C:\\inst\\_tmp\\", "C:\\inst\\_tmp\\door.bmp"},
      {"C:\\INST\\_TMP", "C:\\INST\\_TMP\\door.bmp"},
      {"c:/inst/_tmp", "c:/inst/_tmp/door.bmp"},
#ifndef _WIN32
      // A host path; on Windows it begins with a drive letter of its own, which the mapped C: takes.
      {out().string(), out().string() + "/door.bmp"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // Removes the result of the previous case, so that each run has to write the file itself. On
    // the first pass there is nothing to remove, which is no error.
    fs::remove(out() / "door.bmp");
    RunResult result = run({"A:\\*.png", "-w", "--o", c.folder});
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(lines(result.out).back(), "  door.png -> " + c.written);
    EXPECT_EQ(outputNames(), std::vector<std::string>{"door.bmp"});
  }
}

TEST_F(PictviewRun, ReportsAMissingFolderOnceAndGoesOn) {
  writeFile(stick() / "door.png", png(testImage(2, 2, 3)));
  struct Case {
    std::vector<std::string> args;
    std::string report;
  };
  // The cases are a missing output folder, a drive that run() does not map, and a missing input
  // folder. Each must give one message after the heading and status 1.
  const Case cases[] = {
      {{"A:\\*.png", "-w", "--o", "C:\\inst\\_dwg\\"}, "pictview: output folder not found: C:\\inst\\_dwg\\"},
      {{"A:\\*.png", "-w", "--o", "Q:\\"}, "pictview: output folder not found: Q:\\"},
      {{"A:\\NONE\\*.png", "-w", "--o", "C:\\inst\\_tmp\\"},
       "pictview: cannot read the folder of A:\\NONE\\*.png: Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[3]);
    RunResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(lines(result.out).size(), 2u) << result.out;
    EXPECT_EQ(lines(result.out).back(), c.report);
  }
  EXPECT_TRUE(outputNames().empty());
}

TEST_F(PictviewRun, RejectsAnyOtherCommandLine) {
  // The arguments must come as pattern, -w, --o and folder, in that order and with nothing after
  // them. A pattern that names only a folder is refused as well.
  const std::vector<std::string> rejects[] = {
      {},
      {"A:\\*.png"},
      {"A:\\*.png", "-w", "--o"},
      {"A:\\*.png", "--o", "-w", "C:\\inst\\_tmp\\"},
      {"A:\\*.png", "-w", "--o", "C:\\inst\\_tmp\\", "extra"},
      {"A:\\", "-w", "--o", "C:\\inst\\_tmp\\"},
      {"A:\\*.png", "-w", "--o", ""},
  };
  for (const auto& args : rejects) {
    SCOPED_TRACE(testing::PrintToString(args));
    RunResult result = run(args);
    EXPECT_EQ(result.exitStatus, 2);
    // A refused command line prints no heading: the usage text goes to standard error, and status
    // 2 sets it apart from a failed conversion.
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("usage: pictview ")) << result.err;
  }
}

}  // namespace
