// Placeholder until the terminal and transcript backends land.
#include <cstdio>
#include "platform/codepage737.h"
#include "platform/screen.h"
namespace dos {
namespace {
class PlainScreen final : public Screen {
 public:
  void setGraphicsMode() override { resetPalette(); }
  void setForeground(int) override {}
  void printLine(std::string_view text) override { std::printf("%s\n", cp737ToUtf8(text).c_str()); }
  void locate(int, int) override {}
  void restore() override {}
  void flush() override { std::fflush(stdout); }
 protected:
  void paletteChanged(int, Rgb6) override {}
};
}  // namespace
std::unique_ptr<Screen> makeScreen() { return std::make_unique<PlainScreen>(); }
std::unique_ptr<Screen> makePlainScreen() { return std::make_unique<PlainScreen>(); }
}  // namespace dos
