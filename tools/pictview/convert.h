// Turning one drawing into the BMP form that every reader accepts.
//
// The input is the whole file as bytes: a PNG or a BMP (whatever the stb decoder reads). The output is
// an uncompressed 24-bit BMP of the same width, height and colours; an alpha channel is dropped, not
// blended. Nothing here touches the disk.
#pragma once

#include <string>
#include <string_view>

namespace pictview {

struct Conversion {
  std::string bmp;    // the BMP file's bytes; empty when the drawing could not be converted
  std::string error;  // why it could not ("unknown image type", "corrupt PNG"); empty on success
};

// Never throws for a bad drawing: an empty, truncated or foreign file comes back as an error text.
Conversion convertToBmp(std::string_view imageBytes);

}  // namespace pictview
