#include "import/stages/cut_codes.h"

#include <cstdint>
#include <limits>

#include "common/cut_record.h"
#include "common/number_text.h"
#include "common/parameters.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/stage_files.h"
#include "import/stages/stage_record.h"
#include "platform/error.h"

namespace kestul {

namespace field = suite::field;

namespace {
constexpr std::string_view kCounterKey = "kodtem";
}  // namespace

void codeCuts(const suite::Installation& site) {
  std::string stored;
  suite::getParam(site, kCounterKey, stored);
  int32_t counter = suite::toInt32(suite::numericValue(stored));

  std::string lastCode;
  {
    suite::TextReader in = suite::TextReader::open(site.files, stageFile(site, kCutsGrouped));
    suite::TextWriter out = suite::TextWriter::open(site.files, stageFile(site, kCoded), dos::OpenMode::Output);
    StageRecord record;
    while (!in.atEnd()) {
      record.read(in);
      if (counter == std::numeric_limits<int32_t>::max()) throw dos::Error(dos::ErrorCode::Overflow, "");
      ++counter;
      lastCode = suite::trim(suite::numberText(counter));
      record.write(out, {{field::kCutCode, lastCode}});
    }
    out.close();
  }
  // Without a record there is no last code: the counter is left as it was.
  if (!lastCode.empty()) suite::setParam(site, kCounterKey, lastCode);
}

}  // namespace kestul
