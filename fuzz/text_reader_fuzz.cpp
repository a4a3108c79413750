// The field and line readers on any bytes: they must end (every read takes at least one byte or
// reports the end), never read out of bounds, and give back whole every record written by the writer.
//
// The first byte chooses the order of field and line reads for the rest; the round trip takes the
// rest as field texts separated by 1Fh, less the bytes no field may hold (double quote, 1Ah, NUL).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/text_record.h"
#include "platform/dos/error.h"
#include "support/memory_file_system.h"

namespace {

// One file in memory, read back in pieces of 7 bytes.
testing_support::MemoryFileSystem& files() {
  static testing_support::MemoryFileSystem once;
  once.setReadPiece(7);
  return once;
}

void readAnyHow(std::string_view bytes, uint8_t order) {
  files().setFile("input", bytes);
  suite::TextReader in = suite::TextReader::open(files(), "input");
  size_t reads = 0;
  try {
    while (!in.atEnd()) {
      if (++reads > bytes.size() + 1) std::abort();  // a read that took nothing
      if ((order >> (reads % 8)) & 1) {
        (void)in.readLine();
      } else {
        (void)in.readField();
      }
    }
    (void)in.readField();  // past the end: must be the error, never a read out of bounds
    std::abort();
  } catch (const dos::Error& error) {
    if (error.code() != dos::ErrorCode::InputPastEndOfFile) std::abort();
  }
}

void roundTrip(std::string_view bytes) {
  std::vector<std::string> fields(1);
  for (char c : bytes) {
    if (c == '\x1F') {
      fields.emplace_back();
    } else if (c != '"' && c != '\x1A' && c != '\0') {
      fields.back() += c;
    }
  }
  {
    suite::TextWriter out = suite::TextWriter::open(files(), "written", dos::OpenMode::Output);
    out.writeRecord(std::span<const std::string>(fields));
    out.close();
  }
  suite::TextReader in = suite::TextReader::open(files(), "written");
  for (const std::string& field : fields)
    if (in.readField() != field) std::abort();
  if (!in.atEnd()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  readAnyHow(bytes, data[0]);
  roundTrip(bytes);
  return 0;
}
