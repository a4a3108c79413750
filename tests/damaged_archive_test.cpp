// A cut archive that no duplicate check or append could go on from is refused when the import starts,
// before anything is taken from the stick: the built program stops with one line that names the
// archive, the cause, the record and byte offset, and the repair, and every file of the installation
// and of the stick is as it was (but the import log, which records the stop).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/installation_files.h"
#include "support/test_support.h"

namespace {

using namespace testing_support;

// `count` records of 33 fields, one to a line, as the append writes them.
std::string records(int count) {
  std::string bytes;
  for (int r = 0; r < count; ++r)
    for (int f = 1; f <= 33; ++f) bytes += record({"R" + std::to_string(r) + "F" + std::to_string(f)});
  return bytes;
}

// Makes the archive read-only for this process: write permission off (the read-only attribute on
// Windows), and for the superuser, whom permissions do not stop, the immutable attribute. False when
// the file can still be written after all (the superuser under Wine).
bool makeReadOnly(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
#ifndef _WIN32
  if (::geteuid() == 0 && std::system(("chattr +i '" + file.string() + "' 2>/dev/null").c_str()) != 0) return false;
#endif
  return !std::ofstream(file, std::ios::app);
}

void makeWritable(const fs::path& file) {
#ifndef _WIN32
  if (::geteuid() == 0) std::system(("chattr -i '" + file.string() + "' 2>/dev/null").c_str());
#endif
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
}

TEST(DamagedArchive, IsRefusedAtTheStartWithTheRecordTheOffsetAndTheRepairAndNothingChanges) {
  const std::string whole = records(3);
  // 6 fields and part of a seventh, which the field rules read as a seventh ended by the data's end.
  const std::string cut = whole + records(1).substr(0, 50);
  const std::string offset = std::to_string(whole.size());
  struct Case {
    const char* name;
    std::string archive;
    bool readOnly;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"a last record cut short inside a field", cut, false, 62,
       {"its data ends inside record 4, which begins at byte offset " + offset + " and holds 7 of its 33 fields",
        "Its 3 whole records end at byte offset " + offset, "cut it back to its first " + offset + " bytes",
        "restore it from a backup", "Nothing was taken from the stick"}},
      {"a last record of whole fields, but too few", whole + records(1).substr(0, 32), false, 62,
       {"inside record 4, which begins at byte offset " + offset + " and holds 4 of its 33 fields"}},
      {"an end mark that cuts the last record", cut + "\x1A", false, 62,
       {"an end-of-file mark (1Ah) at byte offset " + std::to_string(cut.size()) + " ends its data inside record 4",
        "cut it back to its first " + offset + " bytes"}},
      {"an end mark that cuts the last record, bytes behind it", cut + "\x1A" + std::string(100, 'x'), false, 62,
       {"an end-of-file mark (1Ah) at byte offset " + std::to_string(cut.size()) + " ends its data inside record 4"}},
      {"an empty line behind the last record", whole + "\r\n", false, 62,
       {"inside record 4, which begins at byte offset " + offset + " and holds 1 of its 33 fields"}},
      {"blanks behind the last record", whole + "   ", false, 62,
       {"inside record 4, which begins at byte offset " + offset + " and holds 0 of its 33 fields"}},
      {"a stray end mark", whole + "\x1A" + records(1), false, 62,
       {"an end-of-file mark (1Ah) at byte offset " + offset + " of "}},
      {"a read-only archive", whole, true, 70,
       {"Permission denied", "the cut archive is read-only", "make it writable", "Nothing was taken from the stick"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempInstallation inst;
    writeScript(inst.install() / "plimso.exe", "exit 0\n");
    writeScript(inst.install() / "vardo.exe", "exit 0\n");
    writeFile(inst.dat() / "alakopa.dat", c.archive);
    writeFile(inst.stick() / "kitchen.txt", exportLine("KITCHEN"));
    writeFile(inst.vel() / "01.vel", exportLine("EARLIER"));
    writeFile(inst.tmp() / "simia07.tmp", record({"left", "from", "before"}));
    const fs::path archive = inst.dat() / "alakopa.dat";
    if (c.readOnly && !makeReadOnly(archive)) {
      makeWritable(archive);
      std::cout << "[ SKIPPED ] " << c.name << ": no way to make a file read-only for this user here\n";
      continue;
    }
    std::map<std::string, std::string> before = snapshot(inst.root());
    const RunResult result = runBinary(KESTUL_BINARY, {}, inst.work(), {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}});
    if (c.readOnly) makeWritable(archive);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(archive.string()), std::string::npos) << result.err;
    for (const std::string& part : c.says) EXPECT_NE(result.err.find(part), std::string::npos) << part << "\n" << result.err;
    // Every file as it was: the stick's export, the history, the stage files, the parameters (no
    // "arxnam", no counters), the archive. The import log records the stop; the lock file is made by
    // the first run and stays.
    std::map<std::string, std::string> after = snapshot(inst.root());
    for (auto* files : {&before, &after}) {
      files->erase("inst/_dat/" + std::string(suite::file::kImportLog));
      files->erase("inst/_dat/" + std::string(suite::file::kLock));
    }
    EXPECT_EQ(after, before);
    EXPECT_NE(readFile(inst.dat() / suite::file::kImportLog).find(c.says.front()), std::string::npos);
  }
}

}  // namespace
