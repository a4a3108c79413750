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
#include "import/stages/stage_input.h"
#include "import/stages/stage_record.h"

namespace kestul {

namespace field = suite::field;

namespace {

constexpr std::string_view kSkippedCode = " 999";
constexpr std::string_view kFirstCode = " 001";
constexpr char kMixedMark = '+';

enum class Mix { Uniform, Mixed };

constexpr int kJobFields[] = {field::kJob, field::kJobReference, field::kJobNumber};

// Writes the records of `input` to `output` with the length copy and `code`. Unless `mixed`, stops
// at the first record whose fields 1, 2 or 3 differ from the first record's and returns Mixed; the
// output is then incomplete.
Mix writeRecords(const suite::Installation& site, const std::string& input, const std::string& code, bool mixed) {
  StageInput in(site.files, input);
  // The first record is read before the output is opened: without one the stage stops ("Input past
  // end of file") with simia07.tmp as it was.
  StageRecord record;
  in.read(record);
  std::array<std::string, std::size(kJobFields)> first;
  for (size_t i = 0; i < first.size(); ++i) first[i] = record[kJobFields[i]];
  suite::TextWriter out = openStageOutput(site, stageFile(site, kArchiveRecords));
  for (;;) {
    record.write(out, {{field::kLengthCopy, record[field::kCutLength]}, {field::kOptimizationCode, code}});
    if (in.atEnd()) break;
    in.read(record);
    if (!mixed)
      for (size_t i = 0; i < first.size(); ++i)
        if (record[kJobFields[i]] != first[i]) return Mix::Mixed;
  }
  out.close();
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
  // The last stage: what the stages' readers and writers kept for one another goes when it ends,
  // however it ends.
  struct Release {
    ~Release() {
      StageInput::releaseKeptMemory();
      suite::TextWriter::releaseKeptBuffer();
    }
  } release;
  std::string code = nextOptimizationCode(suite::getParam(site, suite::param::kOptimizationCounter).value_or(""));
  suite::setParam(site, suite::param::kOptimizationCounter, code);

  // The records are written as they are read, the code as for an optimization of one job; the first
  // record of another job makes it a mixed one, and the records are written again from the first with
  // the mixed code. The records come out as the mixed test before the writing gives them, and an
  // optimization of one job (nearly every one) is read once.
  const std::string input = stageFile(site, kCoded);
  if (writeRecords(site, input, code, false) == Mix::Mixed)
    writeRecords(site, input, kMixedMark + suite::rightPart(code, 3), true);
}

}  // namespace kestul
