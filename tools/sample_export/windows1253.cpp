#include "sample_export/windows1253.h"

#include <array>
#include <stdexcept>

namespace sample_export {

namespace {

// Runs of consecutive code points that map to consecutive bytes.
struct Run {
  char32_t first;
  char32_t last;
  unsigned char firstByte;
};

constexpr std::array<Run, 9> kRuns = {{
    {0x00B7, 0x00B7, 0xB7},  // middle dot
    {0x0384, 0x0384, 0xB4},  // tonos
    {0x0385, 0x0385, 0xA1},  // dialytika tonos
    {0x0386, 0x0386, 0xA2},  // Ά
    {0x0388, 0x038A, 0xB8},  // Έ Ή Ί
    {0x038C, 0x038C, 0xBC},  // Ό
    {0x038E, 0x03A1, 0xBE},  // Ύ Ώ ΐ Α ... Ρ
    {0x03A3, 0x03CE, 0xD3},  // Σ ... Ω Ϊ Ϋ ά έ ή ί ΰ α ... ω ϊ ϋ ό ύ ώ
    {0x00A0, 0x00A0, 0xA0},  // no-break space
}};

[[noreturn]] void reject(size_t position, std::string_view what) {
  throw std::invalid_argument(std::string(what) + " at byte " + std::to_string(position + 1) +
                              " has no Windows-1253 form");
}

}  // namespace

std::string utf8ToWindows1253(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > utf8.size()) reject(i, "a byte that is not UTF-8");
    char32_t c = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) reject(i, "a byte that is not UTF-8");
      c = (c << 6) | (next & 0x3F);
    }
    bool found = false;
    for (const Run& run : kRuns) {
      if (c >= run.first && c <= run.last) {
        out += static_cast<char>(run.firstByte + (c - run.first));
        found = true;
        break;
      }
    }
    if (!found) reject(i, "a character");
    i += length;
  }
  return out;
}

}  // namespace sample_export
