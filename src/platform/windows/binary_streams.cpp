// Linked into every program of a Windows build: standard output and error in binary mode, so that a
// program writes the same bytes as on POSIX ("\n" gets no CR before it) and a transcript or a report
// compares byte for byte.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

struct BinaryStreams {
  BinaryStreams() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
  }
};

const BinaryStreams binaryStreams;

}  // namespace
