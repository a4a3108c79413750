// For the stage tests: a temporary installation with the file services of the host, and cut-record
// files written and read back in the stages' own five-line form.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/cut_record.h"
#include "common/folders.h"
#include "common/text_record.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "support/errors.h"
#include "support/installation_folders.h"
#include "support/test_support.h"

namespace kestul::stage_test {


// A record with the given fields set and all others empty.
inline suite::CutRecord cutRecord(std::initializer_list<std::pair<int, std::string_view>> fields) {
  suite::CutRecord record;
  for (const auto& [number, text] : fields) record[number] = std::string(text);
  return record;
}

using testing_support::errorOf;

class StageSite {
 public:
  StageSite() : files_(dos::makeHostFileSystem()), site_{*files_, testing_support::foldersOf(installation)} {}

  const suite::Installation& site() const { return site_; }
  testing_support::fs::path tmpPath(std::string_view name) const { return installation.tmp() / std::string(name); }
  bool exists(std::string_view name) const { return testing_support::fs::exists(tmpPath(name)); }
  std::string read(std::string_view name) const { return testing_support::readFile(tmpPath(name)); }
  void write(std::string_view name, const std::string& bytes) const { testing_support::writeFile(tmpPath(name), bytes); }
  std::string parameterFile() const { return testing_support::readFile(installation.dat() / "parambas.dat"); }

  void writeRecords(std::string_view name, const std::vector<suite::CutRecord>& records) const {
    suite::TextWriter out = suite::TextWriter::open(*files_, site_.folders.tmpDir + std::string(name), dos::OpenMode::Output);
    for (const suite::CutRecord& record : records) suite::writeCutRecord(out, record);
    out.close();
  }

  std::vector<suite::CutRecord> readRecords(std::string_view name) const {
    suite::TextReader in = suite::TextReader::open(*files_, site_.folders.tmpDir + std::string(name));
    std::vector<suite::CutRecord> records;
    while (!in.atEnd()) suite::readCutRecord(in, records.emplace_back());
    return records;
  }

  // One field of every record of a file, in order.
  std::vector<std::string> column(std::string_view name, int number) const {
    std::vector<std::string> texts;
    for (const suite::CutRecord& record : readRecords(name)) texts.push_back(record[number]);
    return texts;
  }

  testing_support::TempInstallation installation;

 private:
  std::unique_ptr<dos::FileSystem> files_;
  suite::Installation site_;
};

}  // namespace kestul::stage_test
