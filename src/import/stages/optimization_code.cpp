#include "import/stages/optimization_code.h"

#include <array>
#include <iterator>

#include "common/cut_record.h"
#include "common/number_text.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/stage_files.h"
#include "import/stages/stage_record.h"

namespace kestul {

namespace field = suite::field;

namespace {

constexpr std::string_view kSkippedCode = " 999";
constexpr std::string_view kFirstCode = " 001";
constexpr char kMixedMark = '+';

enum class Mix { Uniform, Mixed };

constexpr int kJobFields[] = {field::kJob, field::kJobReference, field::kJobNumber};

Mix mixOf(const suite::Installation& site, const std::string& path) {
  suite::TextReader in = suite::TextReader::open(site.files, path);
  StageRecord record;
  record.read(in);
  std::array<std::string, std::size(kJobFields)> first;
  for (size_t i = 0; i < first.size(); ++i) first[i] = record[kJobFields[i]];
  while (!in.atEnd()) {
    record.read(in);
    for (size_t i = 0; i < first.size(); ++i)
      if (record[kJobFields[i]] != first[i]) return Mix::Mixed;
  }
  return Mix::Uniform;
}

}  // namespace

std::string nextOptimizationCode(std::string_view stored) {
  double next = suite::numericValue(stored) + 1.0;
  std::string code = " " + suite::rightPart("00" + suite::trim(suite::numberText(next)), 3);
  if (code == kSkippedCode) code = kFirstCode;
  return code;
}

void codeOptimization(const suite::Installation& site) {
  std::string code = nextOptimizationCode(suite::getParam(site, suite::param::kOptimizationCounter).value_or(""));
  suite::setParam(site, suite::param::kOptimizationCounter, code);

  const std::string input = stageFile(site, kCoded);
  if (mixOf(site, input) == Mix::Mixed) code = kMixedMark + suite::rightPart(code, 3);

  suite::TextReader in = suite::TextReader::open(site.files, input);
  suite::TextWriter out = suite::TextWriter::open(site.files, stageFile(site, kArchiveRecords), dos::OpenMode::Output);
  StageRecord record;
  while (!in.atEnd()) {
    record.read(in);
    record.write(out, {{field::kLengthCopy, record[field::kCutLength]}, {field::kOptimizationCode, code}});
  }
  out.close();
}

}  // namespace kestul
