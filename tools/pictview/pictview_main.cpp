// pictview.exe: converts the drawings that match a DOS pattern into uncompressed 24-bit BMP files.
//
//   pictview <folder><pattern> -w --o <output folder>
//
// Paths are DOS paths, resolved as the suite's programs resolve them. Every file that matches is
// converted to <output folder><its base name>.bmp. A file that cannot be read, decoded or written is
// reported on a line of its own and skipped; the run goes on. Exit status: 0 when every match was
// converted (or nothing matched), 1 when some file or a folder failed, 2 on a bad command line.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "convert.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/dos/short_name.h"

namespace {

constexpr int kConverted = 0;
constexpr int kSomeFailed = 1;
constexpr int kBadArguments = 2;

void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string describe(const dos::Error& error) { return std::string(dos::errorName(error.code())); }

bool endsWithSeparator(std::string_view folder) {
  return !folder.empty() && (folder.back() == '\\' || folder.back() == '/' || folder.back() == ':');
}

// The output folder as a prefix for file names, written with the separator it already uses.
std::string folderPrefix(std::string_view folder) {
  std::string prefix(folder);
  if (endsWithSeparator(prefix)) return prefix;
  bool slashesOnly = prefix.find('/') != std::string::npos && prefix.find('\\') == std::string::npos;
  prefix += slashesOnly ? '/' : '\\';
  return prefix;
}

std::string baseName(const std::string& hostName) {
  size_t dot = hostName.rfind('.');
  return dot == std::string::npos || dot == 0 ? hostName : hostName.substr(0, dot);
}

std::string readAll(dos::FileSystem& files, const std::string& path) {
  auto input = files.openRegularFile(path);
  std::string bytes;
  char buffer[64 * 1024];
  while (size_t got = input->read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

// A file cut short by a full disk would pass for a drawing, so a failed write takes it away again.
void writeAll(dos::FileSystem& files, const std::string& path, const std::string& bytes) {
  try {
    auto output = files.openOutput(path, dos::OpenMode::Output);
    output->write(bytes);
    output->close();
  } catch (const dos::Error&) {
    try {
      files.remove(path);
    } catch (const dos::Error&) {
    }
    throw;
  }
}

bool folderExists(dos::FileSystem& files, const std::string& folder) {
  try {
    return folder.empty() || files.isFolder(folder);
  } catch (const dos::Error&) {
    return false;  // an unmapped drive
  }
}

int convertMatches(dos::FileSystem& files, const std::string& sourcePattern, const std::string& outputFolder) {
  say("pictview (stand-in for the suite's drawing converter): converting " + sourcePattern);
  dos::FolderAndName source = dos::splitFolder(sourcePattern);
  std::vector<dos::DirEntry> entries;
  try {
    entries = files.list(source.folder);
  } catch (const dos::Error& error) {
    say("pictview: cannot read the folder of " + sourcePattern + ": " + describe(error));
    return kSomeFailed;
  }
  if (!folderExists(files, outputFolder)) {
    say("pictview: output folder not found: " + outputFolder);
    return kSomeFailed;
  }
  const std::string outputPrefix = folderPrefix(outputFolder);
  int matched = 0;
  int failed = 0;
  for (const dos::DirEntry& entry : entries) {
    // Only regular files: a FIFO would wait for ever, a link to a device never end.
    if (entry.kind != dos::EntryKind::Regular || !dos::matchesPattern(source.name, entry.shortName)) continue;
    ++matched;
    const std::string inputPath = source.folder + entry.hostName;
    const std::string outputPath = outputPrefix + baseName(entry.hostName) + ".bmp";
    std::string stage = "convert " + inputPath;
    try {
      pictview::Conversion conversion = pictview::convertToBmp(readAll(files, inputPath));
      if (!conversion.error.empty()) {
        say("pictview: cannot convert " + inputPath + ": " + conversion.error);
        ++failed;
        continue;
      }
      stage = "write " + outputPath;
      writeAll(files, outputPath, conversion.bmp);
      say("  " + entry.hostName + " -> " + outputPath);
    } catch (const dos::Error& error) {
      say("pictview: cannot " + stage + ": " + describe(error));
      ++failed;
    }
  }
  if (matched == 0) say("pictview: no file matches " + sourcePattern);
  return failed == 0 ? kConverted : kSomeFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::string_view(argv[2]) != "-w" || std::string_view(argv[3]) != "--o" ||
      dos::splitFolder(argv[1]).name.empty() || std::string_view(argv[4]).empty()) {
    std::fputs("usage: pictview <folder><pattern> -w --o <output folder>\n", stderr);
    return kBadArguments;
  }
  try {
    auto files = dos::makeHostFileSystem();
    return convertMatches(*files, argv[1], argv[4]);
  } catch (const std::exception& error) {
    say(std::string("pictview: ") + error.what());
    return kSomeFailed;
  }
}
