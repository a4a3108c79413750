// sample_drawings: writes a few small drawings of window frames, the kind that travel on the stick
// beside the optimizations. The same arguments give the same pictures.
//
//   sample_drawings --dir FOLDER [--count N] [--format png|bmp] [--prefix NAME]
//
// Files are named <prefix>1.png, <prefix>2.png, ... (prefix "win" by default).
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A white sheet with a frame of `panes` panes drawn in a dark blue, the sash bars a little lighter.
std::vector<unsigned char> frameDrawing(int width, int height, int panes) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 3), 255);
  auto put = [&](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    size_t at = static_cast<size_t>((y * width + x) * 3);
    pixels[at] = r;
    pixels[at + 1] = g;
    pixels[at + 2] = b;
  };
  const int margin = 8, thick = 4;
  for (int y = margin; y < height - margin; ++y)
    for (int x = margin; x < width - margin; ++x) {
      bool outer = x < margin + thick || x >= width - margin - thick || y < margin + thick || y >= height - margin - thick;
      int paneWidth = (width - 2 * margin) / panes;
      bool sash = false;
      for (int p = 1; p < panes; ++p) sash = sash || (x >= margin + p * paneWidth - 1 && x <= margin + p * paneWidth + 1);
      if (outer) put(x, y, 20, 40, 120);
      else if (sash) put(x, y, 60, 90, 170);
    }
  return pixels;
}

constexpr const char* kUsage =
    "usage: sample_drawings --dir FOLDER [--count N] [--format png|bmp] [--prefix NAME]\n"
    "\n"
    "Writes a few small drawings of window frames into FOLDER, the kind that travel on the stick beside\n"
    "the optimizations. The same arguments always give the same pictures.\n"
    "\n"
    "  --dir FOLDER     the folder to write into (it must exist)\n"
    "  --count N        how many drawings (default 2)\n"
    "  --format FORMAT  png or bmp (default png)\n"
    "  --prefix NAME    the files are NAME1.png, NAME2.png, ... (default win)\n"
    "  -h, --help       show this help\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, format = "png", prefix = "win";
  int count = 2;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (arg == "--dir") dir = value;
    else if (arg == "--count") count = std::atoi(value.c_str());
    else if (arg == "--format") format = value;
    else if (arg == "--prefix") prefix = value;
    else return usage();
  }
  if (dir.empty() || count < 1 || (format != "png" && format != "bmp")) return usage();
  for (int n = 1; n <= count; ++n) {
    const int width = 96 + 16 * n, height = 120;
    std::vector<unsigned char> pixels = frameDrawing(width, height, 1 + n % 3);
    std::string path = dir + "/" + prefix + std::to_string(n) + "." + format;
    int ok = format == "png" ? stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3)
                             : stbi_write_bmp(path.c_str(), width, height, 3, pixels.data());
    if (!ok) {
      std::fprintf(stderr, "sample_drawings: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
