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
#include "memory_files.h"
#include "platform/error.h"

namespace {

class MemoryOutput final : public dos::OutputFile {
 public:
  explicit MemoryOutput(std::string& bytes) : bytes_(bytes) {}
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  void sync() override {}
  uint64_t length() override { return bytes_.size(); }
  void truncate(uint64_t length) override { bytes_.resize(length); }
  void close() override {}
  const std::string& path() const override { return path_; }

 private:
  std::string& bytes_;
  std::string path_ = "memory";
};

void readAnyHow(std::string_view bytes, uint8_t order) {
  suite::TextReader in(std::make_unique<fuzz::MemoryInput>(bytes));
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
  std::string file;
  {
    suite::TextWriter out(std::make_unique<MemoryOutput>(file));
    out.writeRecord(std::span<const std::string>(fields));
    out.close();
  }
  suite::TextReader in(std::make_unique<fuzz::MemoryInput>(file));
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
