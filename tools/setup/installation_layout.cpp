#include "setup/installation_layout.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "common/folders.h"
#include "common/installation_files.h"
#include "common/installation_twins.h"
#include "common/parameter_keys.h"
#include "common/text_record.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/dos/short_name.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

using Tell = std::function<void(const std::string&)>;

// The programs of the suite that an installation gets a stand-in of where it has none.
const std::string kSuitePrograms[] = {std::string(suite::file::kMatcher), std::string(suite::file::kApplication),
                                      std::string(suite::file::kUpgradeFollowUp), std::string(suite::file::kConverter)};
// The installation's folders, _dat first: the suffixes of the folder names, without their separator.
const std::vector<std::string> kFolders = [] {
  // An empty root leaves just the folder names. Their order matters: layOutInstallation takes
  // kFolders[0] as _dat and kFolders[1] as _tmp.
  const suite::Folders under = suite::foldersUnder("");
  std::vector<std::string> names;
  for (const std::string& folder : {under.datDir, under.tmpDir, under.dwgDir, under.velDir})
    names.push_back(suite::withoutTrailingSeparator(folder));
  return names;
}();
constexpr const char* kOriginals = "_orig";  // where the programs a stand-in replaced are kept
constexpr const char* kTemplate = "parambas.dat";

// The entry of `folder` named `name` in any letter case, as the folder names it.
std::optional<fs::path> entryOf(const fs::path& folder, const std::string& name) {
  // With the error code a missing folder, or a file in its place, gives "no such entry" instead of
  // an exception, so callers may ask before the folder exists.
  std::error_code error;
  if (!fs::is_directory(folder, error)) return std::nullopt;
  const std::string wanted = dos::upperCase(name);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // The first match wins, and the order of a directory iterator is unspecified: of two names
    // that differ only in letter case either could come back. That is why layOutInstallation has
    // such twins refused before it changes anything.
    if (dos::upperCase(entry.path().filename().string()) == wanted) return entry.path();
  }
  return std::nullopt;
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw fs::filesystem_error("cannot read", path, std::make_error_code(std::errc::io_error));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of the installation: the one there in any letter case, or a new one under `name`.
void folderOf(const fs::path& parent, const std::string& name, const Tell& tell) {
  // An entry found here is taken to be a folder; layOutInstallation has already refused a file
  // under one of these names.
  if (std::optional<fs::path> found = entryOf(parent, name)) {
    tell("Kept: " + found->string());
    return;
  }
  fs::create_directory(parent / name);
  tell("Created: " + (parent / name).string());
}

// Copies `source` over `destination` in one step: beside it first, with the source's permissions,
// then moved over it.
void installProgram(const fs::path& source, const fs::path& destination) {
  fs::path beside = destination;
  // Appended to the full name, as in kestul.exe.new, and in the same folder, so the rename stays
  // within one directory. If the copy fails, the old program is still whole; a .new left by such a
  // failure is overwritten next time.
  beside += ".new";
  fs::copy_file(source, beside, fs::copy_options::overwrite_existing);
  fs::permissions(beside, fs::status(source).permissions());
  fs::rename(beside, destination);
}

// A name in _orig for a copy of `name`: the name itself, or with .1, .2, ... behind it.
fs::path freeNameIn(const fs::path& folder, const std::string& name) {
  // The lookup ignores letter case: when _orig holds PLIMSO.EXE, plimso.exe counts as taken and
  // becomes plimso.exe.1, or plimso.exe.2 if that is taken too.
  if (!entryOf(folder, name)) return folder / name;
  for (int n = 1;; ++n) {
    const std::string numbered = name + "." + std::to_string(n);
    if (!entryOf(folder, numbered)) return folder / numbered;
  }
}

// The text of the template with "ekdosi" set to `version`: every record as it stands but that one.
std::string parametersFrom(dos::FileSystem& files, const fs::path& templateFile, const std::string& version) {
  suite::TextReader in = suite::TextReader::open(files, templateFile.string());
  std::string text;
  bool versionSet = false;
  while (!in.atEnd()) {
    // A record is three fields: key, value and note. They must be read in this order, and separate
    // declarators guarantee it, which arguments of one call would not.
    std::string key = in.readField(), value = in.readField(), note = in.readField();
    if (key == suite::param::kVersion) {
      value = version;
      versionSet = true;
    }
    text += "\"" + key + "\",\"" + value + "\",\"" + note + "\"\r\n";
  }
  // Without that record the new file would not say which version was installed. The text is still
  // only in memory here, so the failure leaves no half-made parameter file.
  if (!versionSet)
    throw dos::Error(dos::ErrorCode::InputPastEndOfFile, templateFile.string(), "the template has no record for ekdosi");
  return text;
}

void writeNewFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
}

// What the installation's first field of path.dat names.
std::string namedBy(dos::FileSystem& files, const fs::path& pathFile) {
  // The result only goes into a message, so a path.dat that cannot be read is reported in that
  // line and does not stop the installation.
  try {
    return suite::TextReader::open(files, pathFile.string()).readField();
  } catch (const dos::Error& error) {
    return std::string("nothing (") + error.what() + ")";
  }
}

}  // namespace

std::string importProgramName() {
#ifdef _WIN32
  return "kestul.exe";
#else
  return "kestul";
#endif
}

void layOutInstallation(const LayoutOptions& options, const Tell& tell) {
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  // path.dat gets this path, so it must not depend on the current directory: "shop" given in /srv
  // becomes /srv/shop.
  fs::path folder = fs::absolute(options.installation).lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();  // "/srv/shop/" is "/srv/shop"
  const std::string folderText = (folder / "").string();  // with its closing separator, as path.dat holds it

  // Everything it needs from `from` is there before anything is changed.
  const fs::path importProgram = options.from / importProgramName();
  const fs::path templateFile = options.from / kTemplate;
  for (const fs::path& needed : {importProgram, templateFile})
    if (!fs::is_regular_file(needed)) throw dos::Error(dos::ErrorCode::FileNotFound, needed.string(), "what the installation gets is missing");
  for (const std::string& program : kSuitePrograms)
    if (!fs::is_regular_file(options.from / program))
      throw dos::Error(dos::ErrorCode::FileNotFound, (options.from / program).string(), "what the installation gets is missing");

  if (fs::exists(folder) && !fs::is_directory(folder))
    throw dos::Error(dos::ErrorCode::PathFileAccessError, folder.string(), "not a folder");
  // Checked for all the folders before the first one is made, so that a file in the way does not
  // leave a half-made installation. In a folder that does not exist yet entryOf finds nothing and
  // the check passes.
  for (const std::string& name : kFolders)
    if (std::optional<fs::path> found = entryOf(folder, name); found && !fs::is_directory(*found))
      throw dos::Error(dos::ErrorCode::PathFileAccessError, found->string(),
                       "a file where the installation's folder " + name + " belongs");
  if (fs::exists(folder)) {
    const suite::Folders folders = suite::foldersUnder(folderText);
    suite::refuseLetterCaseTwins(*files, folders, folderText);
    // No parameter file where the installation has run: its counters would start again.
    const std::optional<fs::path> dat = entryOf(folder, kFolders[0]);
    const std::optional<fs::path> tmp = entryOf(folder, kFolders[1]);
    // A _dat without its parameter file is either new or has lost it. A draft in _tmp or an
    // archive in _dat shows the latter and stops the run; with neither, a new file is made further
    // down.
    if (dat && !entryOf(*dat, std::string(suite::file::kParameters))) {
      // The draft is looked for before the archive, because it holds the parameters themselves: an
      // installation with both gets the advice that brings them back.
      std::optional<fs::path> draft = tmp ? entryOf(*tmp, std::string(suite::file::kParametersDraft)) : std::nullopt;
      if (draft)
        throw dos::Error(dos::ErrorCode::FileNotFound, (*dat / suite::file::kParameters).string(),
                         "the parameters of a rewrite that was interrupted are in " + draft->string() +
                             ": move that file to " + (*dat / suite::file::kParameters).string() + " and run this again");
      if (std::optional<fs::path> archive = entryOf(*dat, std::string(suite::file::kArchive)))
        throw dos::Error(dos::ErrorCode::FileNotFound, (*dat / suite::file::kParameters).string(),
                         "the installation has an archive, " + archive->string() +
                             ", but no parameter file: a new one would give again the cut and optimization codes "
                             "the archive holds. Put the installation's own parambas.dat back and run this again");
    }
    tell("Kept: " + folder.string());
  } else {
    // Makes missing parent folders as well.
    fs::create_directories(folder);
    tell("Created: " + folder.string());
  }

  for (const std::string& name : kFolders) folderOf(folder, name, tell);
  // Cannot be empty, since folderOf has just found or made the folder. It is looked up again to
  // get its real spelling, such as _DAT.
  const fs::path dat = *entryOf(folder, kFolders[0]);

  if (std::optional<fs::path> parameters = entryOf(dat, std::string(suite::file::kParameters))) {
    tell("Kept: " + parameters->string());
  } else {
    // The text is complete before writeNewFile opens the file, so an unusable template leaves
    // nothing behind that a later run would keep as the installation's parameters.
    writeNewFile(dat / suite::file::kParameters, parametersFrom(*files, templateFile, options.version));
    tell("Created: " + (dat / suite::file::kParameters).string());
  }
  if (std::optional<fs::path> archive = entryOf(dat, std::string(suite::file::kArchive)))
    tell("Kept: " + archive->string());

  if (std::optional<fs::path> pathFile = entryOf(folder, std::string(suite::file::kPathFile))) {
    tell("Kept: " + pathFile->string() + ", which names " + namedBy(*files, *pathFile));
  } else {
    writeNewFile(folder / suite::file::kPathFile, "\"" + folderText + "\"\r\n");
    tell("Created: " + (folder / suite::file::kPathFile).string() + ", which names " + folderText);
  }

  // An existing KESTUL.EXE is replaced under that spelling; a fixed name would put a second
  // program beside it where the file system tells letter case apart.
  const fs::path program = entryOf(folder, importProgramName()).value_or(folder / importProgramName());
  installProgram(importProgram, program);
  tell("Installed: " + program.string());

  for (const std::string& name : kSuitePrograms) {
    const fs::path standIn = options.from / name;
    std::optional<fs::path> present = entryOf(folder, name);
    if (present && !options.replaceStandIns) {
      tell("Kept: " + present->string() + " (a program of that name is there already)");
      continue;
    }
    if (present && readBytes(*present) == readBytes(standIn)) {
      tell("Kept: " + present->string() + " (the stand-in already)");
      continue;
    }
    if (present) {
      const fs::path originals = entryOf(folder, kOriginals).value_or(folder / kOriginals);
      if (!fs::exists(originals)) fs::create_directory(originals);
      const fs::path kept = freeNameIn(originals, present->filename().string());
      // Moved away before the new one is installed, so the old program is never overwritten. If
      // the installing then fails, it is still to be found in _orig.
      fs::rename(*present, kept);
      tell("Moved: " + present->string() + " to " + kept.string());
    }
    // Uses the suite's own spelling, which makes no twin because the old entry is gone: PLIMSO.EXE
    // now lies in _orig and plimso.exe takes its place.
    installProgram(standIn, folder / name);
    tell("Installed: " + (folder / name).string());
  }
}

}  // namespace setup
