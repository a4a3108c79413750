// The fixed-name files through which the processing stages hand the optimization on, all in tmpDir.
// No file is numbered 04.
#pragma once

#include <string>
#include <string_view>

#include "common/folders.h"
#include "common/text_record.h"
#include "common/write_behind.h"

namespace kestul {

inline constexpr std::string_view kExportCopy = "simia00.tmp";       // the export file as copied in
inline constexpr std::string_view kConvertedLines = "simia01.tmp";   // one quoted field a line, code page 737
inline constexpr std::string_view kNormalised = "simia02.tmp";       // cut records as cut from the lines
inline constexpr std::string_view kBarsGrouped = "simia03.tmp";      // field 10: running bar number
inline constexpr std::string_view kCutsGrouped = "simia05.tmp";      // field 10: cut group number
inline constexpr std::string_view kCoded = "simia06.tmp";            // cut codes, then bar codes
inline constexpr std::string_view kKeyList = kCoded;                 // registration reuses it for its key list
inline constexpr std::string_view kArchiveRecords = "simia07.tmp";   // the finished archive records

inline std::string stageFile(const suite::Installation& site, std::string_view name) {
  return site.folders.tmpDir + std::string(name);
}

// A stage's output, created or made again. It is written from end to end, so it is written behind the
// stage's work, in pieces of 512 KiB: the fewer the pieces, the fewer times the writing thread must be
// woken, and two pieces are held at a time. The stage files of the import before are written over
// where they stand (dos::OpenMode::Rewrite): a run makes every one again from the stick's file, and
// nothing reads one after a stop.
inline constexpr size_t kStageWritePiece = 1 << 19;
inline suite::TextWriter openStageOutput(const suite::Installation& site, const std::string& path) {
  return suite::TextWriter(suite::writeBehind(site.files.openOutput(path, dos::OpenMode::Rewrite)), kStageWritePiece);
}

}  // namespace kestul
