#include "common/parameters.h"

#include <array>

#include "common/installation_files.h"
#include "common/text_record.h"

namespace suite {

namespace {
constexpr size_t kFieldsPerRecord = 3;
}  // namespace

std::optional<std::string> getParam(const Installation& site, std::string_view key) {
  TextReader in = TextReader::open(site.files, parameterFile(site.folders));
  std::array<std::string, kFieldsPerRecord> record;
  while (!in.atEnd()) {
    in.readFields(record);
    if (record[0] == key) return std::move(record[1]);
  }
  return std::nullopt;
}

void setParam(const Installation& site, std::string_view key, std::string_view value) {
  {
    TextReader in = TextReader::open(site.files, parameterFile(site.folders));
    TextWriter out = TextWriter::open(site.files, parameterDraft(site.folders), dos::OpenMode::Output);
    std::array<std::string, kFieldsPerRecord> record;
    while (!in.atEnd()) {
      in.readFields(record);
      if (record[0] == key) record[1] = value;
      out.writeRecord(record);
    }
    out.close();
  }
  // replace() flushes parambas.tmp to disk before it moves it over the old file.
  site.files.replace(parameterDraft(site.folders), parameterFile(site.folders));
}

}  // namespace suite
