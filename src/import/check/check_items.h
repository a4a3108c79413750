// The items of the installation check, one function for each part of the installation, and what a
// run of the check carries from one item to the next. Used only by the check itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/folders.h"
#include "import/check/check_host.h"
#include "import/check/health_check.h"
#include "platform/dos/files.h"

namespace kestul::check {

// A file of the stick that the import will take: an export, or a drawing.
struct StickFile {
  std::string name;     // as the host names it
  uint64_t size = 0;
  uint64_t cuts = 0;    // for an export: its lines, one cut each
};

struct CheckRun {
  CheckRun(dos::FileSystem& files, CheckHost& host) : files(files), host(host) {}

  dos::FileSystem& files;
  CheckHost& host;
  suite::Folders folders;
  // The records of parambas.dat once read whole; nothing while it cannot be.
  std::optional<std::vector<std::array<std::string, 3>>> parameters;
  // What the stick holds for the import, in its listing order.
  std::vector<StickFile> exports;
  std::vector<StickFile> drawings;
  std::vector<CheckItem> items;

  void ok(std::string text) { items.push_back({CheckItem::Kind::Ok, std::move(text)}); }
  void note(std::string text) { items.push_back({CheckItem::Kind::Note, std::move(text)}); }
  void problem(std::string text) { items.push_back({CheckItem::Kind::Problem, std::move(text)}); }

  // The value of the first record with the key, as getParam gives it.
  std::optional<std::string> param(std::string_view key) const;
  // How the check shows a DOS path: the host path it resolves to, or the DOS path as written.
  std::string shown(const std::string& dosPath);
  // Whether the DOS path names a folder; a drive that is not mapped names none.
  bool isFolder(const std::string& dosPath);
  // The host path of the DOS path, or nothing when it cannot be resolved.
  std::optional<std::string> hostPath(const std::string& dosPath);
};

// For a path with a drive letter that no DOS_DRIVE_X maps, what to set ("" otherwise).
std::string driveAdvice(CheckRun& run, const std::string& dosPath);

// Byte counts as a person reads them: "940 bytes", "12.5 KB", "3.1 GB" (units of 1000).
std::string sizeText(uint64_t bytes);

// installation_items.cpp
bool checkPathFile(CheckRun& run);  // false: nothing else can be looked at
void checkLetterCaseTwins(CheckRun& run);
void checkLock(CheckRun& run);
void checkParameters(CheckRun& run);
void checkFolders(CheckRun& run);
void checkFreeSpace(CheckRun& run);  // after checkStick: what the stick holds

// stick_items.cpp
void checkStick(CheckRun& run);

// archive_items.cpp
void checkArchive(CheckRun& run);

// health_check.cpp
void checkProgram(CheckRun& run, const std::string& name);
void checkScreen(CheckRun& run);

}  // namespace kestul::check
