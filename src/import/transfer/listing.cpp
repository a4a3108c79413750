#include "import/transfer/listing.h"

#include "common/command_line.h"
#include "common/installation_files.h"
#include "common/parameter_keys.h"
#include "common/parameters.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "platform/error.h"

namespace kestul {

std::optional<std::string> findListedFile(const Context& context, const std::string& folder,
                                          const std::string& pattern, const std::string& extension) {
  const std::string listFile = suite::listingFile(context.folders());
  suite::runCommand(context.system.shell, suite::listingCommand(folder + pattern, listFile));
  suite::TextReader listing = suite::TextReader::open(context.files(), listFile);
  while (!listing.atEnd()) {
    std::string line = listing.readLine();
    if (suite::midPart(line, 10, 3) == extension) return line;
  }
  return std::nullopt;
}

std::string stickFolder(const Context& context) {
  const std::string folder = suite::getParam(context.site, suite::param::kStickFolder).value_or("");
  if (folder.empty())
    throw dos::Error(dos::ErrorCode::PathNotFound, suite::parameterFile(context.folders()),
                     "the stick folder, parameter \"" + std::string(suite::param::kStickFolder) + "\", is empty or missing");
  return folder;
}

}  // namespace kestul
