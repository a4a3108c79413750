#include "import/stages/cut_codes.h"

#include <cstdint>
#include <limits>

#include "common/cut_record.h"
#include "common/number_text.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/stage_files.h"
#include "import/stages/stage_input.h"
#include "import/stages/stage_record.h"
#include "platform/dos/error.h"

namespace kestul {

namespace field = suite::field;

void codeCuts(const suite::Installation& site) {
  int32_t counter = suite::toInt32(suite::numericValue(suite::getParam(site, suite::param::kCutCounter).value_or("")));

  std::string lastCode;
  {
    StageInput in(site.files, stageFile(site, kCutsGrouped));
    suite::TextWriter out = openStageOutput(site, stageFile(site, kCoded));
    StageRecord record;
    while (!in.atEnd()) {
      in.read(record);
      if (counter == std::numeric_limits<int32_t>::max()) throw dos::Error(dos::ErrorCode::Overflow, "");
      ++counter;
      lastCode = suite::trim(suite::numberText(counter));
      record.write(out, {{field::kCutCode, lastCode}});
    }
    out.close();
  }
  // Without a record there is no last code: the counter is left as it was.
  if (!lastCode.empty()) suite::setParam(site, suite::param::kCutCounter, lastCode);
}

}  // namespace kestul
