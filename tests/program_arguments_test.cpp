// The programs' command line and kestul --check, run on an installation laid out by cmake --install:
// what they print, their exit statuses, and that none of them changes a byte or a name of the
// installation, the working folder or the stick.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "support/test_support.h"

namespace {

using namespace testing_support;

// An installed shop: <root>/shop from cmake --install (its own working folder, path.dat naming it),
// with an upgrade release waiting in _tmp and the upgrade program and another sorpa file in the
// working folder (what a run of sorpa043 would take away), and <root>/stick, drive A:, holding an export, a drawing and a .zip.
class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "cmake --install of a cross build runs on the build host, not under Wine";
#endif
    RunResult installed = runBinary(CMAKE_COMMAND, {"--install", PROJECT_BINARY_DIR, "--prefix", shop().string()}, root_.path());
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
    fs::create_directories(stick());
    writeFile(stick() / "JOB1.TXT", "an export\r\n");
    writeFile(stick() / "win1.png", "a drawing");
    writeFile(stick() / "A.ZIP", "an archive");
    writeFile(shop() / "_tmp" / "Kestul.exe", "new program");
    writeFile(shop() / "_tmp" / "sorpathm.tmp", record({"9.9"}));
    writeFile(shop() / "sorpathm.tmp", "w");
    // The upgrade program comes with a release and is started in the working folder it then deletes.
    fs::copy_file(SORPA_BINARY, shop() / "sorpa043");
  }

  fs::path shop() const { return root_.path() / "shop"; }
  fs::path stick() const { return root_.path() / "stick"; }

  RunResult run(const std::string& program, const std::vector<std::string>& args,
                std::map<std::string, std::string> env = {}) const {
    env.emplace("DOS_SCREEN", "plain");
    env.emplace("DOS_DELAYS", "0");
    env.emplace("DOS_DRIVE_A", stick().string());
    return runBinary((shop() / program).string(), args, shop(), env);
  }

  // Runs the program and checks that nothing under the root changed, names and bytes.
  RunResult runTouchingNothing(const std::string& program, const std::vector<std::string>& args,
                               std::map<std::string, std::string> env = {}) const {
    const auto names = entryNames(root_.path());
    const auto files = snapshot(root_.path());
    RunResult result = run(program, args, std::move(env));
    EXPECT_EQ(entryNames(root_.path()), names);
    EXPECT_TRUE(snapshot(root_.path()) == files) << "a file changed";
    return result;
  }

  TempDir root_;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

TEST_F(Installed, HelpVersionAndUsageErrorsTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // a part of standard output ("" for none at all)
    std::string err;  // a part of the one line of standard error ("" for none at all)
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "DOS_EMULATOR", ""},
      {{"-h"}, 0, "Exit status:", ""},
      {{"--version"}, 0, " 1.", ""},
      {{"--helpme"}, 2, "", "unknown argument '--helpme'; usage: "},
      {{"-x"}, 2, "", "unknown argument '-x'"},
      {{"check"}, 2, "", "unknown argument 'check'"},
      {{"--help", "--version"}, 2, "", "one argument at most"},
      {{""}, 2, "", "unknown argument ''"},
  };
  for (const char* program : {"kestul", "sorpa043"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + " " + (c.args.empty() ? "" : c.args[0]));
      RunResult result = runTouchingNothing(program, c.args);
      EXPECT_EQ(result.exitStatus, c.status) << result.err;
      if (c.out.empty()) EXPECT_EQ(result.out, "");
      else EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
      if (c.err.empty()) {
        EXPECT_EQ(result.err, "");
      } else {
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.rfind(std::string(program) + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
      }
    }
  }
}

TEST_F(Installed, HelpNamesTheEnvironmentTheFilesAndEveryExitStatus) {
  const std::string kestul = run("kestul", {"--help"}).out;
  const std::string sorpa = run("sorpa043", {"--help"}).out;
  for (const std::string& help : {kestul, sorpa}) {
    for (const char* part : {"DOS_DRIVE_X", "DOS_SCREEN", "DOS_DELAYS", "DOS_EMULATOR", "path.dat", "parambas.dat",
                             "kleidoma.lck", "\n  53   File not found\n", "\n  61   Disk full\n", "\n  76   Path not found\n",
                             "\n  2    a wrong argument"})
      EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(kestul.rfind("usage: kestul [--check | --help | --version]\n", 0), 0u) << kestul;
  EXPECT_EQ(sorpa.rfind("usage: sorpa043 [--help | --version]\n", 0), 0u) << sorpa;
  for (const char* part : {"--check", "alakopa.dat", "kestul.log", "vardo.exe"})
    EXPECT_NE(kestul.find(part), std::string::npos) << part;
  EXPECT_NE(sorpa.find("galdrimo.exe"), std::string::npos);
  // One version for both.
  const std::string version = run("kestul", {"--version"}).out;
  EXPECT_EQ(version.rfind("kestul ", 0), 0u);
  EXPECT_EQ(run("sorpa043", {"--version"}).out, "sorpa043 " + version.substr(7));
}

TEST_F(Installed, CheckOfAHealthyInstallationIsAllOkAndTouchesNothing) {
  writeFile(shop() / "_dat" / "alakopa.dat", [] {
    std::string bytes;
    for (int field = 0; field < 66; ++field) bytes += record({std::to_string(field)});
    return bytes;
  }());
  RunResult result = runTouchingNothing("kestul", {"--check"});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> found = lines(result.out);
  ASSERT_EQ(found.size(), 11u) << result.out;
  for (size_t i = 0; i + 1 < found.size(); ++i) EXPECT_EQ(found[i].rfind("ok       ", 0), 0u) << found[i];
  EXPECT_EQ(found.back(), "All is well.");
  for (const char* part : {"DOS_DRIVE_A=", "1 export file(s), 1 drawing(s)", "2 whole records", "share a file system",
                           "screen: plain (DOS_SCREEN=plain)"})
    EXPECT_NE(result.out.find(part), std::string::npos) << part;
}

TEST_F(Installed, CheckNamesEachProblemAndWhatToDoAndTouchesNothing) {
  auto fields = [](int count) {
    std::string bytes;
    for (int field = 0; field < count; ++field) bytes += record({std::to_string(field)});
    return bytes;
  };
  const fs::path dat = shop() / "_dat";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string problem;  // a part of the PROBLEM line
    std::map<std::string, std::string> env = {};
  };
  const std::vector<Case> cases = {
      {"no path.dat", [&] { fs::remove(shop() / "path.dat"); }, "path.dat: File not found in "},
      {"path.dat naming no folder", [&] { writeFile(shop() / "path.dat", record({(root_.path() / "gone" / "").string()})); },
       "which is no folder"},
      {"path.dat naming a drive that is not mapped", [&] { writeFile(shop() / "path.dat", record({"Q:\\ABC\\"})); },
       "or set DOS_DRIVE_Q to the host folder that drive Q: stands for", {{"DOS_DRIVE_Q", ""}}},
      {"a key missing", [&] { writeFile(dat / "parambas.dat", record({"diefth", "A:\\", ""})); },
       "lack the keys arxnam, prokop, kodtem, veltis, ekdosi: add a record"},
      {"a parameter record of two fields", [&] { writeFile(dat / "parambas.dat", record({"diefth", "A:\\"})); },
       "Input past end of file: its last record has fewer than three fields"},
      {"no _vel", [&] { fs::remove(shop() / "_vel"); }, "folder _vel is missing"},
      {"the stick's drive not mapped", [] {}, "DOS_DRIVE_A does not map", {{"DOS_DRIVE_A", ""}}},
      {"the stick not there", [&] { fs::remove_all(stick()); }, "cannot be reached"},
      {"an archive of 40 fields", [&] { writeFile(dat / "alakopa.dat", fields(40)); },
       "40 fields, 1 whole records and a last one of 7 of 33 fields"},
      {"an end-of-file mark inside the archive", [&] { writeFile(dat / "alakopa.dat", fields(33) + "\x1A" + fields(33)); },
       "an end-of-file mark (1Ah) at byte offset "},
      {"a damaged journal, which the next start refuses", [&] { writeFile(dat / "alakopa.jnl", "0\r\n"); },
       "the journal _dat\\alakopa.jnl is damaged (it is not a whole record of four fields): kestul will not start"},
      {"a journal of a whole append, which the next start deletes",
       [&] { writeFile(dat / "alakopa.jnl", record({"done", "0", std::string(16, '0'), "0"})); },
       "the journal _dat\\alakopa.jnl is left from an append that ended whole"},
      {"a journal draft left over", [&] { writeFile(dat / "alakopa.jnt", "x"); },
       "the journal draft _dat\\alakopa.jnt is left from a stop before an append began"},
      {"no plimso.exe", [&] { fs::remove(shop() / "plimso.exe"); }, "plimso.exe is missing"},
      {"an MS-DOS vardo.exe and no emulator",
       [&] { writeFile(shop() / "vardo.exe", std::string("MZ") + std::string(62, '\0')); },
       "vardo.exe (" , {{"DOS_EMULATOR", (root_.path() / "no-such-emulator").string()}}},
      {"vardo.exe not executable",
       [&] { fs::permissions(shop() / "vardo.exe", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace); },
       "vardo.exe (" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    fs::copy(root_.path(), scratch.path(), fs::copy_options::recursive);
    c.prepare();
    RunResult result = runTouchingNothing("kestul", {"--check"}, c.env);
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_NE(result.out.find("PROBLEM  "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(c.problem), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" problem(s).\n"), std::string::npos) << result.out;
    // Back to the healthy installation for the next case.
    fs::remove_all(root_.path());
    fs::copy(scratch.path(), root_.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

TEST_F(Installed, CheckNamesAnMsDosProgramAndItsEmulator) {
  writeFile(shop() / "plimso.exe", std::string("MZ") + std::string(62, '\0'));
  writeScript(root_.path() / "emulator", "exit 0\n");
  RunResult result = runTouchingNothing("kestul", {"--check"}, {{"DOS_EMULATOR", (root_.path() / "emulator").string()}});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_NE(result.out.find("ok       plimso.exe is an MS-DOS program (" + (shop() / "plimso.exe").string() +
                            "), started in the emulator " + (root_.path() / "emulator").string()),
            std::string::npos)
      << result.out;
}

TEST_F(Installed, CheckTellsAFolderThisUserCannotWrite) {
#ifndef _WIN32
  if (::geteuid() == 0) GTEST_SKIP() << "root may write everywhere";
#endif
  fs::permissions(shop() / "_dwg", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  RunResult result = runTouchingNothing("kestul", {"--check"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.out.find("folder _dwg (" + (shop() / "_dwg").string() + ") cannot be written"), std::string::npos)
      << result.out;
}

// The same check on a temporary installation, so that it runs on every host (under Wine too): all
// is well with the three programs in place and the stick folder there.
TEST(HealthCheck, AllIsWellOnThisHostAndNothingIsTouched) {
  TempInstallation inst;
  for (const char* program : {"plimso.exe", "vardo.exe", "pictview.exe"}) writeScript(inst.install() / program, "exit 0\n");
  const auto names = entryNames(inst.root());
  const auto files = snapshot(inst.root());
  RunResult result = runBinary(KESTUL_BINARY, {"--check"}, inst.work(), {{"DOS_SCREEN", "plain"}});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find(") is reachable at "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("PROBLEM"), std::string::npos) << result.out;
  EXPECT_TRUE(result.out.ends_with("\nAll is well.\n")) << result.out;
  EXPECT_EQ(entryNames(inst.root()), names);
  EXPECT_TRUE(snapshot(inst.root()) == files);
}

}  // namespace
