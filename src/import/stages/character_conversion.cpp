#include "import/stages/character_conversion.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "common/text_record.h"
#include "import/stages/stage_files.h"

namespace kestul {

namespace {

// A run of consecutive Windows-1253 bytes and the consecutive code page 737 bytes they become.
struct Run {
  unsigned char from;
  unsigned char to;
  unsigned char count;
};

constexpr Run kRuns[] = {
    {0xC1, 0x80, 17},  // Α to Ρ
    {0xD3, 0x91, 7},   // Σ to Ω
    {0xE1, 0x98, 17},  // α to ρ
    {0xF3, 0xA9, 1},   // σ
    {0xF2, 0xAA, 1},   // ς
    {0xF4, 0xAB, 5},   // τ to ψ
    {0xF9, 0xE0, 1},   // ω
    {0xDC, 0xE1, 3},   // ά έ ή
    {0xFA, 0xE4, 1},   // ϊ
    {0xDF, 0xE5, 1},   // ί
    {0xFC, 0xE6, 2},   // ό ύ
    {0xFB, 0xE8, 1},   // ϋ
    {0xFE, 0xE9, 1},   // ώ
    {0xA2, 0xEA, 1},   // Ά
    {0xB8, 0xEB, 3},   // Έ Ή Ί
    {0xBC, 0xEE, 1},   // Ό
    {0xBE, 0xEF, 2},   // Ύ Ώ
    {0xDA, 0x88, 1},   // Ϊ becomes Ι: the suite's screens have no capital with dialytika
    {0xDB, 0x93, 1},   // Ϋ becomes Υ
    {0x22, 0x20, 1},   // a double quote would end a field early
};

constexpr std::array<unsigned char, 256> makeTable() {
  std::array<unsigned char, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[static_cast<size_t>(byte)] = static_cast<unsigned char>(byte);
  for (const Run& run : kRuns)
    for (int i = 0; i < run.count; ++i) table[static_cast<size_t>(run.from + i)] = static_cast<unsigned char>(run.to + i);
  return table;
}

constexpr std::array<unsigned char, 256> kTable = makeTable();

// Converts `size` bytes from `from` into `to`. Eight bytes below 80h without a double quote among them
// are their own conversion and are copied as they are.
void convertBytes(const char* from, size_t size, char* to) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  size_t i = 0;
  for (; size - i >= 8; i += 8) {
    uint64_t word;
    std::memcpy(&word, from + i, 8);
    const uint64_t quotes = word ^ (kOnes * '"');  // a zero byte where a quote stands
    if (((word | ((quotes - kOnes) & ~quotes)) & kHighBits) == 0) {
      std::memcpy(to + i, &word, 8);
    } else {
      for (size_t j = i; j < i + 8; ++j) to[j] = static_cast<char>(kTable[static_cast<unsigned char>(from[j])]);
    }
  }
  for (; i < size; ++i) to[i] = static_cast<char>(kTable[static_cast<unsigned char>(from[i])]);
}

}  // namespace

void convertCharset(std::string& line) { convertBytes(line.data(), line.size(), line.data()); }

void convertOptimizationFile(const suite::Installation& site) {
  suite::TextReader in = suite::TextReader::open(site.files, stageFile(site, kExportCopy));
  suite::TextWriter out = openStageOutput(site, stageFile(site, kConvertedLines));
  std::string scratch;
  while (!in.atEnd()) {
    // The converted line as one quoted field, as writeRecord() writes it.
    const std::string_view line = in.readLine(scratch);
    char* to = out.extend(line.size() + 4);
    *to++ = '"';
    convertBytes(line.data(), line.size(), to);
    std::memcpy(to + line.size(), "\"\r\n", 3);
  }
  out.close();
}

}  // namespace kestul
