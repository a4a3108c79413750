// What a file is, by its first bytes, as DOS's loader and the host's program start tell it:
//   - "MZ" (or "ZM") leading to "PE": a Windows program; to "NE", "LE" or "LX": a 16-bit Windows or OS/2
//     program; to nothing newer: an MS-DOS program;
//   - "\x7fELF": an ELF program; "#!": a script for the interpreter its first line names;
//   - nothing of these, at most 65,280 bytes and not text: a COM image, which DOS loads whatever the
//     file's name (DOS's loader goes by the MZ signature, never by the extension): an MS-DOS program;
//   - text without a "#!" line, an empty file or anything else: no program at all.
// An image of its kind that cannot run (cut short, built for another processor) says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// What a file is, by its first bytes.
enum class ImageKind {
  Empty,       // no bytes at all
  Text,        // text without a "#!" line
  Script,      // "#!" and an interpreter
  Elf,         // an ELF program
  Windows,     // a Windows (PE) program
  OtherNewer,  // a 16-bit Windows or OS/2 program (NE, LE, LX)
  MsDos,       // an MS-DOS program: an MZ executable or a COM image
  Unknown,     // none of these
};

struct ProgramImage {
  ImageKind kind = ImageKind::Unknown;
  std::string interpreter;  // Script: the first word after "#!"; Elf: the program interpreter it names, if any
  // What makes an image of its kind unusable, in words ("cut short: ..."), empty when nothing does.
  std::string flaw;
};

// Reads an image: `head` holds the file's first bytes (up to kProgramHeadBytes), `size` is the whole
// file's length, `hostName` its name. `windowsHost` chooses whose processors an ELF or PE program is
// checked against.
inline constexpr size_t kProgramHeadBytes = 64 * 1024;
ProgramImage readProgramImage(std::string_view hostName, std::string_view head, uint64_t size, bool windowsHost);

}  // namespace dos
