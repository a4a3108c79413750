#include "common/parameters.h"

#include <array>

#include "common/installation_files.h"
#include "common/text_record.h"
#include "platform/dos/end_of_file_mark.h"
#include "platform/dos/error.h"

namespace suite {

namespace {

constexpr size_t kFieldsPerRecord = 3;

// A parameter file read past its end: with the reason when its line ends are the cause. Called from
// a handler of `error`, which it throws again as it is otherwise.
[[noreturn]] void rethrowWithLineEnds(const Installation& site, const dos::Error& error) {
  const std::string file = parameterFile(site.folders);
  if (error.code() == dos::ErrorCode::InputPastEndOfFile && error.path() == file && error.detail().empty()) {
    std::string detail = lineEndDetail(site.files, file);
    if (!detail.empty()) throw dos::Error(error.code(), error.path(), std::move(detail));
  }
  throw;
}

// Whether a line of the file's data ends in LF without a CR before it.
bool hasBareLineFeed(dos::InputFile& in) {
  char buffer[4096];
  char before = '\0';
  for (size_t got; (got = in.read(buffer, sizeof buffer)) > 0;) {
    for (size_t i = 0; i < got; ++i) {
      if (buffer[i] == dos::kEndOfFileMark) return false;
      if (buffer[i] == '\n' && before != '\r') return true;
      before = buffer[i];
    }
  }
  return false;
}

}  // namespace

std::string lineEndDetail(dos::FileSystem& files, std::string_view parameterFile) {
  bool bareLineFeed = false;
  try {
    bareLineFeed = hasBareLineFeed(*files.openInput(parameterFile));
  } catch (const dos::Error&) {
    return {};
  }
  if (!bareLineFeed) return {};
  std::string host;
  try {
    host = files.hostPath(parameterFile);
  } catch (const dos::Error&) {
    host = dos::displayPath(parameterFile);
  }
  return "its lines end in LF where CR LF is needed: convert it, with \"unix2dos " + host + "\" or \"sed -i 's/\\r*$/\\r/' " +
         host + "\"";
}

std::optional<std::string> getParam(const Installation& site, std::string_view key) {
  try {
    TextReader in = TextReader::open(site.files, parameterFile(site.folders));
    std::array<std::string, kFieldsPerRecord> record;
    while (!in.atEnd()) {
      in.readFields(record);
      if (record[0] == key) return std::move(record[1]);
    }
  } catch (const dos::Error& error) {
    rethrowWithLineEnds(site, error);
  }
  return std::nullopt;
}

void setParam(const Installation& site, std::string_view key, std::string_view value) {
  {
    TextReader in = TextReader::open(site.files, parameterFile(site.folders));
    TextWriter out = TextWriter::open(site.files, parameterDraft(site.folders), dos::OpenMode::Output);
    std::array<std::string, kFieldsPerRecord> record;
    try {
      while (!in.atEnd()) {
        in.readFields(record);
        if (record[0] == key) record[1] = value;
        out.writeRecord(record);
      }
    } catch (const dos::Error& error) {
      rethrowWithLineEnds(site, error);
    }
    out.close();
  }
  // replace() flushes parambas.tmp to disk before it moves it over the old file.
  site.files.replace(parameterDraft(site.folders), parameterFile(site.folders));
}

}  // namespace suite
