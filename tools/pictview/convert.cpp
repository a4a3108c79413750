/*
 * Decodes an image held in memory to three bytes per pixel and encodes those as a BMP, both with
 * stb. Each failure returns early with an error text, so a caller tests the error before using the
 * bytes.
 */
#include "convert.h"

#include <climits>
#include <memory>

#include <stb_image.h>
#include <stb_image_write.h>

namespace pictview {

namespace {

constexpr int kRgb = 3;

// Appends, since stb may hand over the file in several pieces.
void appendTo(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Pixels allocated by stb must go back through its own free function.
struct PixelsFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

Conversion convertToBmp(std::string_view imageBytes) {
  Conversion result;
  if (imageBytes.empty()) {
    result.error = "empty file";
    return result;
  }
  // stb takes the length as an int.
  if (imageBytes.size() > static_cast<size_t>(INT_MAX)) {
    result.error = "file too large";
    return result;
  }
  int width = 0;
  int height = 0;
  int channelsInFile = 0;
  std::unique_ptr<stbi_uc, PixelsFree> pixels(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(imageBytes.data()), static_cast<int>(imageBytes.size()),
                            &width, &height, &channelsInFile, kRgb));
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    result.error = reason != nullptr ? reason : "cannot decode";
    return result;
  }
  // The BMP header holds the file size in 32 bits, and stb's writer computes it in an int.
  const unsigned long long rowBytes = (static_cast<unsigned long long>(width) * kRgb + 3) / 4 * 4;
  // Rows are padded to multiples of four bytes: 5 pixels make 15 bytes and take 16. The headers
  // take 54.
  if (rowBytes * static_cast<unsigned long long>(height) + 54 > static_cast<unsigned long long>(INT_MAX)) {
    result.error = "image too large for a BMP";
    return result;
  }
  if (stbi_write_bmp_to_func(appendTo, &result.bmp, width, height, kRgb, pixels.get()) == 0) {
    // Drops pieces already appended, so that an error never comes with bytes.
    result.bmp.clear();
    result.error = "cannot encode the BMP";
  }
  return result;
}

}  // namespace pictview
