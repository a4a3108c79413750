// The seven processing stages, in the order an import runs them: each takes the file the one before
// wrote (stage_files.h) and hands its own on. The stages show nothing: the import cycle shows each
// stage's message before it runs it.
#pragma once

#include <array>
#include <string_view>

#include "common/folders.h"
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
  void (*run)(const suite::Installation&);
  std::string_view input;   // the stage file it reads
  std::string_view output;  // the stage file it leaves for the next
};

inline constexpr std::array<Stage, 7> kStageChain = {{
    {convertOptimizationFile, kExportCopy, kConvertedLines},
    {normaliseFields, kConvertedLines, kNormalised},
    {groupBars, kNormalised, kBarsGrouped},
    {groupCuts, kBarsGrouped, kCutsGrouped},
    {codeCuts, kCutsGrouped, kCoded},
    {codeBars, kCoded, kCoded},
    {codeOptimization, kCoded, kArchiveRecords},
}};

// Runs every stage in turn, without messages: simia00.tmp to simia07.tmp.
inline void runStageChain(const suite::Installation& site) {
  for (const Stage& stage : kStageChain) stage.run(site);
}

}  // namespace kestul
