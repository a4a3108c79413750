// The seven processing stages, in the order an import runs them: each takes the file the one before
// wrote (stage_files.h) and hands its own on. The import shows a stage's message before it runs it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/folders.h"
#include "import/messages.h"
#include "import/stages/bar_codes.h"
#include "import/stages/bar_grouping.h"
#include "import/stages/character_conversion.h"
#include "import/stages/cut_codes.h"
#include "import/stages/cut_grouping.h"
#include "import/stages/field_normalisation.h"
#include "import/stages/optimization_code.h"
#include "import/stages/stage_files.h"

namespace kestul {

struct Stage {
  const std::string& message;  // shown before the stage runs
  void (*run)(const suite::Installation&);
  std::string_view input;   // the stage file it reads
  std::string_view output;  // the stage file it leaves for the next
};

inline constexpr std::array<Stage, 7> kStageChain = {{
    {message::kConverting, convertOptimizationFile, kExportCopy, kConvertedLines},
    {message::kNormalising, normaliseFields, kConvertedLines, kNormalised},
    {message::kGroupingBars, groupBars, kNormalised, kBarsGrouped},
    {message::kGroupingCuts, groupCuts, kBarsGrouped, kCutsGrouped},
    {message::kCodingCuts, codeCuts, kCutsGrouped, kCoded},
    {message::kCodingBars, codeBars, kCoded, kCoded},
    {message::kCodingOptimization, codeOptimization, kCoded, kArchiveRecords},
}};

// Runs every stage in turn, without messages: simia00.tmp to simia07.tmp.
inline void runStageChain(const suite::Installation& site) {
  for (const Stage& stage : kStageChain) stage.run(site);
}

}  // namespace kestul
