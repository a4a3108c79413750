/*
 * Runs the installation check and prints its result. checkInstallation() hands one CheckRun
 * through the items in a fixed order; each adds its findings to the run's list and may leave data
 * there for a later one. runHealthCheck() prints that list and turns it into an exit code. The
 * small helpers here turn DOS paths and byte counts into text, or an error into a plain answer, so
 * that one bad path does not end the check.
 */
#include "import/check/health_check.h"

#include <algorithm>
#include <cstdio>

#include "common/installation_files.h"
#include "import/check/check_items.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/error.h"

namespace kestul {

namespace check {

std::optional<std::string> CheckRun::param(std::string_view key) const {
  // Nothing comes back both when the parameters were not read and when the key is absent; a caller
  // that must tell these apart has to look at parameters itself.
  if (!parameters) return std::nullopt;
  for (const auto& record : *parameters)
    if (record[0] == key) return record[1];
  return std::nullopt;
}

std::string CheckRun::shown(const std::string& dosPath) {
  try {
    return files.hostPath(dosPath);
  } catch (const dos::Error&) {
    return dos::displayPath(dosPath);
  }
}

bool CheckRun::isFolder(const std::string& dosPath) {
  try {
    return files.isFolder(dosPath);
  } catch (const dos::Error&) {
    return false;
  }
}

std::optional<std::string> CheckRun::hostPath(const std::string& dosPath) {
  try {
    return files.hostPath(dosPath);
  } catch (const dos::Error&) {
    return std::nullopt;
  }
}

std::string driveAdvice(CheckRun& run, const std::string& dosPath) {
  const dos::DosPath parsed = dos::parseDosPath(dosPath);
  if (parsed.drive == 0) return {};
  const std::string variable = std::string("DOS_DRIVE_") + parsed.drive;
  // A variable that is already set gets no advice, as setting it is not what is lacking. The text
  // below starts with a comma because it continues the caller's sentence.
  if (!run.host.environment(variable.c_str()).empty()) return {};
  return ", or set " + variable + " to the host folder that drive " + parsed.drive + ": stands for";
}

std::string sizeText(uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000.0;
  size_t unit = 0;
  // The limit is 999.95 because one decimal would round anything from there up to 1000.0. So
  // 999,940 bytes give "999.9 KB", while 999,960 move on and give "1.0 MB". The last unit takes
  // whatever is larger.
  while (value >= 999.95 && unit + 1 < std::size(units)) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

void checkProgram(CheckRun& run, const std::string& name) {
  const std::string dosPath = run.folders.installDir + name;
  if (!run.files.exists(dosPath)) {
    run.problem(name + " is missing from the installation folder (" + run.shown(run.folders.installDir) +
                "): put the suite's " + name + " there");
    return;
  }
  const std::string host = run.shown(dosPath);
  // What the start will do with the file, decided as the start decides it.
  const dos::StartPlan plan = run.host.startPlan(host);
  switch (plan.way) {
    case dos::StartPlan::Way::Emulator:
      run.ok(name + " is an MS-DOS program (" + host + "), started in the emulator " + plan.emulator);
      return;
    case dos::StartPlan::Way::Host:
      run.ok(name + " is there and can be started (" + host + ")");
      return;
    case dos::StartPlan::Way::Refused:
      run.problem(name + " (" + host + ") cannot be started: " + plan.why);
      return;
  }
}

void checkScreen(CheckRun& run) {
  const std::string choice = "screen: " + run.host.screenChoice();
  const std::string value = run.host.environment("DOS_SCREEN");
  const std::vector<std::string_view> known = run.host.screenValues();
  // The comparison is exact, so a known value in other letter case gets the note.
  if (value.empty() || std::find(known.begin(), known.end(), value) != known.end()) {
    run.ok(choice);
    return;
  }
  std::string values;
  for (std::string_view each : known) values += (values.empty() ? "" : ", ") + std::string(each);
  run.note(choice + ": DOS_SCREEN=" + value + " is none of the values the programs know (" + values +
           "), so it counts as unset: set one of those, or unset it");
}

}  // namespace check

std::vector<CheckItem> checkInstallation(dos::FileSystem& files, CheckHost& host) {
  check::CheckRun run(files, host);
  // The list is a member of a local object, so it would be copied without the move; the run ends
  // here and does not need it again.
  if (!check::checkPathFile(run)) return std::move(run.items);
  check::checkLetterCaseTwins(run);
  check::checkLock(run);
  check::checkParameters(run);
  check::checkFolders(run);
  check::checkStick(run);
  check::checkArchive(run);
  check::checkFreeSpace(run);
  for (std::string_view program : {suite::file::kMatcher, suite::file::kApplication, suite::file::kConverter})
    check::checkProgram(run, std::string(program));
  check::checkScreen(run);
  return std::move(run.items);
}

int runHealthCheck(dos::FileSystem& files, CheckHost& host, std::FILE* out) {
  size_t problems = 0;
  for (const CheckItem& item : checkInstallation(files, host)) {
    const char* label = item.kind == CheckItem::Kind::Ok ? "ok" : item.kind == CheckItem::Kind::Note ? "note" : "PROBLEM";
    // Pads the label to nine columns, so the texts line up two spaces after the longest one,
    // "PROBLEM".
    std::fprintf(out, "%-9s%s\n", label, item.text.c_str());
    if (item.kind == CheckItem::Kind::Problem) ++problems;
  }
  // Notes do not count: a run with notes alone still ends with 0.
  if (problems == 0) {
    std::fprintf(out, "All is well.\n");
    return 0;
  }
  std::fprintf(out, "%zu problem(s).\n", problems);
  return 1;
}

}  // namespace kestul
