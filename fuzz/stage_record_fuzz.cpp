// The stages' reading of cut records on any bytes: read and passed on as the stages do (the plain
// scan where the record is plain, the field rules elsewhere), by a TextReader and read ahead in
// pieces (StageInput), they must give what reading every field by the field rules and writing the
// record back gives: the same fields, the same bytes written, the same error at the same place.
//
// The first byte chooses how many times the rest is repeated (so that records run over the pieces'
// edges) and the size of the reads.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/cut_record.h"
#include "common/text_record.h"
#include "import/stages/stage_input.h"
#include "import/stages/stage_record.h"
#include "platform/dos/error.h"
#include "support/memory_file_system.h"

namespace {

namespace field = suite::field;

struct Outcome {
  std::string written;
  std::vector<std::string> seen;  // fields 1, 10, 17 and 33 of every record
  std::optional<dos::ErrorCode> error;
  bool operator==(const Outcome&) const = default;
};

// Reads every record of "IN" and writes it to "OUT" with field 10 changed, until the end or an error.
template <typename Open, typename Read, typename Write, typename Text>
Outcome pass(testing_support::MemoryFileSystem& files, Open open, Read read, Write write, Text text) {
  Outcome outcome;
  try {
    auto in = open();
    suite::TextWriter out = suite::TextWriter::open(files, "OUT", dos::OpenMode::Output);
    while (!in->atEnd()) {
      read(*in);
      for (int number : {field::kJob, field::kGroup, field::kCutLength, field::kOptimizationCode})
        outcome.seen.emplace_back(text(number));
      write(out);
    }
    out.close();
  } catch (const dos::Error& error) {
    outcome.error = error.code();
  }
  outcome.written = files.contents("OUT");
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int copies = 1 + data[0] % 16;
  std::string bytes;
  for (int i = 0; i < copies; ++i) bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  testing_support::MemoryFileSystem files;
  files.setReadPiece(data[0] & 0x80 ? 1 + data[0] % 97 : SIZE_MAX);
  files.setFile("IN", bytes);

  suite::CutRecord record;
  const Outcome expected = pass(
      files, [&] { return std::make_unique<suite::TextReader>(suite::TextReader::open(files, "IN")); },
      [&](suite::TextReader& in) { suite::readCutRecord(in, record); },
      [&](suite::TextWriter& out) {
        record[field::kGroup] = "new group";
        suite::writeCutRecord(out, record);
      },
      [&](int number) { return record[number]; });

  kestul::StageRecord stage;
  const auto write = [&](suite::TextWriter& out) { stage.write(out, {{field::kGroup, "new group"}}); };
  const auto text = [&](int number) { return std::string(stage[number]); };
  const Outcome read = pass(
      files, [&] { return std::make_unique<suite::TextReader>(suite::TextReader::open(files, "IN")); },
      [&](suite::TextReader& in) { stage.read(in); }, write, text);
  const Outcome ahead = pass(
      files, [&] { return std::make_unique<kestul::StageInput>(files, "IN", kestul::StageRecord::kLongestPlain); },
      [&](kestul::StageInput& in) { in.read(stage); }, write, text);
  if (!(read == expected) || !(ahead == expected)) std::abort();
  return 0;
}
