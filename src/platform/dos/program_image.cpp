// What a file is, by its first bytes (program_image.h).
#include "platform/dos/program_image.h"

#include <optional>
#include <vector>

#include "platform/dos/command/commands.h"

namespace dos {

namespace {

using commands::withThousands;

constexpr uint64_t kLargestComImage = 65280;  // 64 KiB less the program segment prefix

// A little- or big-endian number of `width` bytes at `at`; nothing when the head does not reach it.
std::optional<uint64_t> numberAt(std::string_view bytes, uint64_t at, size_t width, bool bigEndian = false) {
  if (at > bytes.size() || bytes.size() - at < width) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) {
    size_t index = bigEndian ? i : width - 1 - i;
    value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
  }
  return value;
}

unsigned littleEndian(std::string_view bytes, size_t at, size_t width) {
  return static_cast<unsigned>(numberAt(bytes, at, width).value_or(0));
}

std::string cutShort(uint64_t reaches, uint64_t size, std::string_view what) {
  return "cut short: its " + std::string(what) + " reach byte " + withThousands(reaches) + ", the file has " +
         withThousands(size) + " bytes";
}

// Bytes that text holds: printable ASCII, anything beyond ASCII (a code page, UTF-8), TAB, the line
// and page ends, the end-of-file mark 1Ah and ESC. Machine code has others almost at once.
bool looksLikeText(std::string_view head) {
  for (char c : head) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == 0x7F) return false;
    if (byte < 0x20 && !(byte >= 0x09 && byte <= 0x0D) && byte != 0x1A && byte != 0x1B) return false;
  }
  return true;
}

// The MZ header's new-executable offset (3Ch), where the header says it has one: its relocation
// table lies at 40h or beyond, as in every Windows and OS/2 program.
std::optional<uint64_t> newHeaderOffset(std::string_view head) {
  if (head.size() < 0x40 || littleEndian(head, 0x18, 2) < 0x40) return std::nullopt;
  uint64_t at = littleEndian(head, 0x3C, 4);
  if (at < 0x40) return std::nullopt;
  return at;
}

// The processors this build's host runs ELF programs of (e_machine), none when any is taken.
std::vector<unsigned> hostElfMachines() {
#if defined(__x86_64__)
  return {62, 3};
#elif defined(__i386__)
  return {3};
#elif defined(__aarch64__)
  return {183, 40};
#elif defined(__arm__)
  return {40};
#else
  return {};
#endif
}

ProgramImage readElf(std::string_view head, uint64_t size, bool windowsHost) {
  ProgramImage image{ImageKind::Elf, {}, {}};
  if (windowsHost) return image;
  const bool wide = head.size() > 4 && head[4] == 2;
  const bool big = head.size() > 5 && head[5] == 2;
  const uint64_t headerSize = wide ? 64 : 52;
  if (size < headerSize || head.size() < headerSize) {
    image.flaw = "cut short: its header needs " + std::to_string(headerSize) + " bytes, the file has " +
                 withThousands(size);
    return image;
  }
  const uint64_t type = *numberAt(head, 16, 2, big);
  const uint64_t machine = *numberAt(head, 18, 2, big);
  if (type != 2 && type != 3) {
    image.flaw = "not a program (ELF type " + std::to_string(type) + ", an object file or a core dump)";
    return image;
  }
  std::vector<unsigned> machines = hostElfMachines();
  bool ours = machines.empty();
  for (unsigned m : machines) ours = ours || m == machine;
  if (!ours || (!machines.empty() && big)) {
    image.flaw = "built for another processor (ELF machine " + std::to_string(machine) + ")";
    return image;
  }
  const uint64_t tableAt = *numberAt(head, wide ? 32 : 28, wide ? 8 : 4, big);
  const uint64_t entrySize = *numberAt(head, wide ? 54 : 42, 2, big);
  const uint64_t entries = *numberAt(head, wide ? 56 : 44, 2, big);
  const uint64_t tableEnd = tableAt + entrySize * entries;
  if (tableEnd > size) {
    image.flaw = cutShort(tableEnd, size, "program headers");
    return image;
  }
  uint64_t reaches = 0;
  for (uint64_t i = 0; i < entries; ++i) {
    const uint64_t at = tableAt + i * entrySize;
    std::optional<uint64_t> kind = numberAt(head, at, 4, big);
    std::optional<uint64_t> offset = numberAt(head, at + (wide ? 8 : 4), wide ? 8 : 4, big);
    std::optional<uint64_t> length = numberAt(head, at + (wide ? 32 : 16), wide ? 8 : 4, big);
    if (!kind || !offset || !length) break;  // beyond what was read: not looked at
    if (*kind == 1) reaches = std::max(reaches, *offset + *length);  // PT_LOAD
    if (*kind == 3 && *offset < head.size()) {                     // PT_INTERP
      std::string_view text = head.substr(*offset, std::min<uint64_t>(*length, head.size() - *offset));
      image.interpreter = std::string(text.substr(0, text.find('\0')));
    }
  }
  if (reaches > size) image.flaw = cutShort(reaches, size, "segments");
  return image;
}

ProgramImage readWindows(std::string_view head, uint64_t at, uint64_t size, bool windowsHost) {
  ProgramImage image{ImageKind::Windows, {}, {}};
  if (!windowsHost) return image;
  const uint64_t sectionsAt = at + 24 + littleEndian(head, at + 20, 2);
  const uint64_t sections = littleEndian(head, at + 6, 2);
  if (at + 24 > size || sectionsAt + sections * 40 > size) {
    image.flaw = cutShort(std::max(at + 24, sectionsAt + sections * 40), size, "headers");
    return image;
  }
  const unsigned machine = littleEndian(head, at + 4, 2);
  const unsigned characteristics = littleEndian(head, at + 22, 2);
  if (machine != 0x8664 && machine != 0x14C && machine != 0xAA64) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", machine);
    image.flaw = "built for another processor (machine " + std::string(text) + "h)";
    return image;
  }
  if ((characteristics & 0x2000) != 0 || (characteristics & 0x0002) == 0) {
    image.flaw = "a library, not a program";
    return image;
  }
  uint64_t reaches = 0;
  for (uint64_t i = 0; i < sections; ++i) {
    std::optional<uint64_t> length = numberAt(head, sectionsAt + i * 40 + 16, 4);
    std::optional<uint64_t> offset = numberAt(head, sectionsAt + i * 40 + 20, 4);
    if (!length || !offset) break;  // beyond what was read: not looked at
    if (*offset != 0) reaches = std::max(reaches, *offset + *length);
  }
  if (reaches > size) image.flaw = cutShort(reaches, size, "sections");
  return image;
}

ProgramImage readMz(std::string_view head, uint64_t size, bool windowsHost) {
  if (std::optional<uint64_t> at = newHeaderOffset(head)) {
    if (*at + 4 > size) {
      // A header that announces a newer format whose header is not there: a Windows or OS/2
      // program cut short, never a DOS one.
      return {ImageKind::Windows, {}, cutShort(*at + 4, size, "headers")};
    }
    std::string_view signature = *at + 2 <= head.size() ? head.substr(*at, 2) : std::string_view();
    if (signature == "PE") return readWindows(head, *at, size, windowsHost);
    if (signature == "NE" || signature == "LE" || signature == "LX") return {ImageKind::OtherNewer, {}, {}};
  }
  ProgramImage image{ImageKind::MsDos, {}, {}};
  // The image's length as the header gives it: pages of 512 bytes, the last one holding the bytes 02h says.
  const uint64_t lastPage = littleEndian(head, 2, 2), pages = littleEndian(head, 4, 2);
  const uint64_t length = pages == 0 ? 0 : (pages - 1) * 512 + (lastPage == 0 ? 512 : lastPage);
  if (head.size() >= 6 && length > size)
    image.flaw = "cut short: its header gives the image " + withThousands(length) + " bytes, the file has " +
                 withThousands(size);
  return image;
}

}  // namespace

ProgramImage readProgramImage(std::string_view hostName, std::string_view head, uint64_t size, bool windowsHost) {
  (void)hostName;  // DOS's loader goes by the signature, never by the name, and so does this
  if (size == 0) return {ImageKind::Empty, {}, {}};
  if (head.substr(0, 2) == "MZ" || head.substr(0, 2) == "ZM") return readMz(head, size, windowsHost);
  if (head.substr(0, 4) == "\x7f" "ELF") return readElf(head, size, windowsHost);
  if (head.substr(0, 2) == "#!") {
    ProgramImage image{ImageKind::Script, {}, {}};
    size_t at = 2;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\t')) ++at;
    size_t end = at;
    while (end < head.size() && head[end] != ' ' && head[end] != '\t' && head[end] != '\n' && head[end] != '\r') ++end;
    image.interpreter = std::string(head.substr(at, end - at));
    if (image.interpreter.empty()) image.flaw = "its #! line names no interpreter";
    return image;
  }
  if (looksLikeText(head)) return {ImageKind::Text, {}, {}};
  if (size <= kLargestComImage) return {ImageKind::MsDos, {}, {}};
  return {ImageKind::Unknown, {}, {}};
}

}  // namespace dos
