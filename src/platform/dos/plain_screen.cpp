// The plain transcript, the same on every host: the text lines in UTF-8 and nothing else.
#include "platform/dos/codepage737.h"
#include "platform/dos/screen.h"

namespace dos {

namespace {

class PlainScreen final : public Screen {
 public:
  explicit PlainScreen(std::FILE* out) : out_(out) {}

  void setGraphicsMode() override { resetPalette(); }
  void setForeground(int) override {}
  void printLine(std::string_view cp737Text) override {
    std::string line = cp737ToUtf8(cp737Text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out_);
  }
  void locate(int, int) override {}
  void restore() override { std::fflush(out_); }
  void flush() override { std::fflush(out_); }

 protected:
  void paletteChanged(int, Rgb6) override {}

 private:
  std::FILE* out_;
};

}  // namespace

std::unique_ptr<Screen> makePlainScreen(std::FILE* out) { return std::make_unique<PlainScreen>(out); }

std::unique_ptr<Screen> makePlainScreen() { return makePlainScreen(stdout); }

}  // namespace dos
