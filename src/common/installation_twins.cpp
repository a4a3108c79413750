#include "common/installation_twins.h"

#include <map>
#include <string_view>

#include "common/installation_files.h"
#include "common/text_helpers.h"
#include "platform/dos/error.h"

namespace suite {

namespace {

using Twins = std::vector<std::pair<std::string, std::string>>;

// The import program's own files in the installation folder: the program as a POSIX host names it,
// and the program and companion file of a DOS or Windows release.
constexpr std::string_view kImportProgramFiles[] = {"kestul", "kestul.exe", "kestul.obj"};

bool isDrawing(std::string_view upperName) {
  return upperName.ends_with(".BMP") || upperName.ends_with(".PNG");
}

// The name of a folder of the installation within the installation folder: "_dat" of "C:\ABC\_dat\".
std::string folderName(const Folders& folders, const std::string& folder) {
  return folder.substr(folders.installDir.size(), folder.size() - folders.installDir.size() - 1);
}

// The twins among the entries of `folder` (a DOS path ending with a separator, or "" for the working
// folder) whose names `counts` takes, in capitals.
template <typename Counts>
void addTwins(dos::FileSystem& files, const std::string& folder, Counts counts, Twins& twins) {
  std::vector<dos::DirEntry> entries;
  try {
    if (!files.isFolder(folder)) return;
    entries = files.list(folder);
  } catch (const dos::Error&) {
    return;
  }
  std::map<std::string, std::string> firstOf;  // the name in capitals -> the first host name met
  for (const dos::DirEntry& entry : entries) {
    const std::string upper = upperCase(entry.hostName);
    if (!counts(upper)) continue;
    auto [first, isNew] = firstOf.emplace(upper, entry.hostName);
    if (!isNew) twins.emplace_back(files.hostPath(folder + first->second), files.hostPath(folder + entry.hostName));
  }
}

}  // namespace

Twins findLetterCaseTwins(dos::FileSystem& files, const Folders& folders, const std::string& workingFolder) {
  Twins twins;
  const std::string pathFile = upperCase(file::kPathFile);
  addTwins(files, workingFolder, [&](const std::string& name) { return name == pathFile; }, twins);

  // path.dat counts only in the working folder, the one place it is read (in the installed layout
  // the installation folder itself).
  std::vector<std::string> installationNames = {
      upperCase(folderName(folders, folders.datDir)),
      upperCase(folderName(folders, folders.tmpDir)),
      upperCase(folderName(folders, folders.dwgDir)),
      upperCase(folderName(folders, folders.velDir)),
      upperCase(file::kApplication),
      upperCase(file::kMatcher),
      upperCase(file::kConverter),
      upperCase(file::kUpgradeFollowUp),
  };
  for (std::string_view name : kImportProgramFiles) installationNames.push_back(upperCase(name));
  // Without its closing separator the installation folder is a prefix of names beside it, not a folder.
  const bool installIsFolder =
      !folders.installDir.empty() && (folders.installDir.back() == '\\' || folders.installDir.back() == '/');
  if (installIsFolder) addTwins(
      files, folders.installDir,
      [&](const std::string& name) {
        for (const std::string& known : installationNames)
          if (name == known) return true;
        return false;
      },
      twins);
  auto everything = [](const std::string&) { return true; };
  addTwins(files, folders.datDir, everything, twins);
  addTwins(files, folders.velDir, everything, twins);
  addTwins(files, folders.tmpDir, [](const std::string& name) { return !isDrawing(name); }, twins);
  return twins;
}

void refuseLetterCaseTwins(dos::FileSystem& files, const Folders& folders, const std::string& workingFolder) {
  const Twins twins = findLetterCaseTwins(files, folders, workingFolder);
  if (twins.empty()) return;
  std::string pairs;
  for (const auto& [first, second] : twins) pairs += (pairs.empty() ? "" : "; ") + first + " and " + second;
  throw dos::Error(dos::ErrorCode::FileAlreadyExists, twins.front().first,
                   "the installation holds it twice, under names that differ only in letter case: " + pairs +
                       ". Which one a program works on depends on how it looks the name up (these programs take the "
                       "name as they write it, the suite's MS-DOS programs may take either): keep the one that holds the "
                       "installation's data, move the other out of the installation, and start again");
}

}  // namespace suite
