#include "import/stages/cut_codes.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "common/cut_record.h"
#include "common/number_text.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_record.h"
#include "import/stages/stage_files.h"
#include "import/stages/stage_input.h"
#include "import/stages/stage_record.h"
#include "platform/dos/error.h"

namespace kestul {

namespace field = suite::field;

void codeCuts(const suite::Installation& site) {
  int32_t counter = suite::toInt32(suite::numericValue(suite::getParam(site, suite::param::kCutCounter).value_or("")));

  // The code is the counter's text by the number rules without the blank they put before a number
  // that is not negative: its digits, with the minus sign where it is below zero.
  char code[16];
  size_t codeLength = 0;
  {
    StageInput in(site.files, stageFile(site, kCutsGrouped));
    suite::TextWriter out = openStageOutput(site, stageFile(site, kCoded));
    StageRecord record;
    while (!in.atEnd()) {
      in.read(record);
      if (counter == std::numeric_limits<int32_t>::max()) throw dos::Error(dos::ErrorCode::Overflow, "");
      ++counter;
      codeLength = static_cast<size_t>(std::to_chars(code, code + sizeof code, counter).ptr - code);
      record.write(out, {{field::kCutCode, std::string_view(code, codeLength)}});
    }
    out.close();
  }
  // Without a record there is no last code: the counter is left as it was.
  if (codeLength != 0) suite::setParam(site, suite::param::kCutCounter, std::string(code, codeLength));
}

}  // namespace kestul
