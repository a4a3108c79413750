// Linked into every program of a Windows build: the process-wide settings made before main.
//
// - Standard output and error in binary mode, so that a program writes the same bytes as on POSIX
//   ("\n" gets no CR before it) and a transcript or a report compares byte for byte.
// - No critical-error or file-open boxes: a drive without a medium (a card reader, a floppy drive)
//   fails at once as a missing folder instead of waiting for someone to answer "There is no disk in
//   the drive". The programs started from here inherit the setting.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

constexpr UINT kNoErrorBoxes = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

struct ProcessStart {
  ProcessStart() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    ::SetErrorMode(::GetErrorMode() | kNoErrorBoxes);
    ::SetThreadErrorMode(::GetThreadErrorMode() | kNoErrorBoxes, nullptr);
  }
};

const ProcessStart processStart;

}  // namespace
