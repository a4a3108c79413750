// The stages' reading of cut records on any bytes: read and passed on as the stages do (the plain
// scan where the record is plain, the field rules elsewhere), by a TextReader and read ahead in
// pieces (StageInput), they must give what reading every field by the field rules and writing the
// record back gives: the same fields, the same bytes written, the same error at the same place.
//
// The first byte chooses how many times the rest is repeated (so that records run over the pieces'
// edges) and the size of the reads.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/cut_record.h"
#include "common/text_record.h"
#include "import/stages/stage_input.h"
#include "import/stages/stage_record.h"
#include "platform/dos/error.h"
#include "support/memory_file_system.h"
#include "support/record_pass.h"

namespace field = suite::field;
using testing_support::passRecords;
using testing_support::RecordPass;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int copies = 1 + data[0] % 16;
  std::string bytes;
  for (int i = 0; i < copies; ++i) bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  testing_support::MemoryFileSystem files;
  files.setReadPiece(data[0] & 0x80 ? 1 + data[0] % 97 : SIZE_MAX);
  files.setFile("IN", bytes);

  suite::CutRecord record;
  const RecordPass expected = passRecords(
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
  const RecordPass read = passRecords(
      files, [&] { return std::make_unique<suite::TextReader>(suite::TextReader::open(files, "IN")); },
      [&](suite::TextReader& in) { stage.read(in); }, write, text);
  const RecordPass ahead = passRecords(
      files, [&] { return std::make_unique<kestul::StageInput>(files, "IN", kestul::StageRecord::kLongestPlain); },
      [&](kestul::StageInput& in) { in.read(stage); }, write, text);
  if (!(read == expected) || !(ahead == expected)) std::abort();
  return 0;
}
