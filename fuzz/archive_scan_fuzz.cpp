// The duplicate check on any bytes: read in pieces on several threads it must give the answer of the
// reading from start to end (the match, where the data ends, or the error), and never read out of
// bounds or hang.
//
// The first byte chooses the piece size (128 to 576 bytes), the pieces held for each worker (1 to 4)
// and whether hashes are narrowed to two bits; the second which records' keys are looked for; the
// rest is the archive.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/cut_record.h"
#include "common/text_record.h"
#include "import/archive/archive_scan.h"
#include "platform/dos/error.h"
#include "support/memory_file_system.h"

namespace {

testing_support::MemoryFileSystem& files() {
  static testing_support::MemoryFileSystem once;
  return once;
}

// The keys of the archive's first records (as many as the field rules read whole), some of them
// chosen by `which`, and one that no record holds.
std::vector<kestul::RegistrationKey> keysOf(uint8_t which) {
  std::vector<kestul::RegistrationKey> keys{{"NOT", "IN", "THE", "ARCHIVE", "X"}};
  try {
    suite::TextReader in = suite::TextReader::open(files(), "alakopa.dat");
    suite::CutRecord record;
    for (int r = 0; r < 8 && !in.atEnd(); ++r) {
      suite::readCutRecord(in, record);
      if ((which >> r) & 1) keys.push_back({record[1], record[2], record[3], record[26], record[11]});
    }
  } catch (const dos::Error&) {
  }
  return keys;
}

struct Outcome {
  std::optional<kestul::ArchiveMatch> match;
  std::optional<kestul::ArchiveExtent> extent;
  std::optional<dos::ErrorCode> error;
};

Outcome check(const std::vector<kestul::RegistrationKey>& keys, const kestul::ScanLimits& limits) {
  Outcome outcome;
  try {
    std::unique_ptr<dos::InputFile> in = files().openInput("alakopa.dat");
    const kestul::ArchiveScan scan = kestul::scanArchive(*in, keys, limits);
    outcome.match = scan.match;
    outcome.extent = scan.extent;
  } catch (const dos::Error& error) {
    outcome.error = error.code();
  }
  return outcome;
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.match != b.match || a.error != b.error || a.extent.has_value() != b.extent.has_value()) return false;
  return !a.extent || (a.extent->length == b.extent->length && a.extent->dataEnd == b.extent->dataEnd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  files().setFile("alakopa.dat", std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  const std::vector<kestul::RegistrationKey> keys = keysOf(data[1]);
  kestul::ScanLimits sequential;
  sequential.pieces.threads = 1;
  if (data[0] & 0x80) sequential.hashBits = 3;
  kestul::ScanLimits pieces = sequential;
  pieces.pieces = {size_t{128} + 64 * (data[0] & 7), 3, 0, 1 + ((data[0] >> 3) & 3u)};
  if (!same(check(keys, sequential), check(keys, pieces))) std::abort();
  return 0;
}
