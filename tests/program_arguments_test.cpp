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
#include <sys/stat.h>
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
  // Runs before each TEST_F, so every test starts from a newly installed shop under its own root_
  // and may damage it freely. The order matters: the install creates the shop folder that the
  // later writes and the copy go into.
  void SetUp() override {
#ifdef _WIN32
    // A skip in SetUp also keeps the test body from running, so no test of this fixture meets a
    // half-built shop.
    GTEST_SKIP() << "cmake --install of a cross build runs on the build host, not under Wine";
#endif
    // ASSERT rather than EXPECT: a fatal failure in SetUp keeps the test body from running, and
    // nothing below makes sense without an installed shop.
    RunResult installed = runBinary(CMAKE_COMMAND, {"--install", PROJECT_BINARY_DIR, "--prefix", shop().string()}, root_.path());
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
    fs::create_directories(stick());
    // One line makes one cut. The expected texts "1 export file(s) of 1 cut(s)" and "its 1 cut(s)
    // would take them past 2147483647" rest on this single line, so a second line here would break
    // them.
    writeFile(stick() / "JOB1.TXT", "an export\r\n");
    // The extension is what counts here: with prokop "1" a .png draws a note from the check, which
    // the healthy test expects as its one line that is not "ok".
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
    // emplace leaves a key that is already there alone, so these are defaults only. A case that
    // passes DOS_SCREEN=PLAIN or an empty DOS_DRIVE_A keeps its own value; assigning with [] would
    // overwrite it and make those cases pointless.
    env.emplace("DOS_SCREEN", "plain");
    env.emplace("DOS_DELAYS", "0");
    env.emplace("DOS_DRIVE_A", stick().string());
    return runBinary((shop() / program).string(), args, shop(), env);
  }

  // Runs the program and checks that nothing under the root changed, names and bytes.
  RunResult runTouchingNothing(const std::string& program, const std::vector<std::string>& args,
                               std::map<std::string, std::string> env = {}) const {
    // Both pictures are taken here and not in SetUp, so whatever the test prepared or damaged
    // beforehand belongs to the starting state and only the program's own changes count.
    const auto names = entryNames(root_.path());
    const auto files = snapshot(root_.path());
    RunResult result = run(program, args, std::move(env));
    EXPECT_EQ(entryNames(root_.path()), names);
    // Comparing inside EXPECT_TRUE keeps the bytes of whole files out of the failure message,
    // which EXPECT_EQ would try to print. Neither check is fatal, so the caller still gets the
    // result and can test the output.
    EXPECT_TRUE(snapshot(root_.path()) == files) << "a file changed";
    return result;
  }

  TempDir root_;
};

// Splits at LF and drops it. A closing LF adds no empty entry, so "a\nb\n" gives two lines, while
// an empty line in the middle is kept and counts.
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
  // The near misses matter as much as the valid options: "--helpme" must not pass as a prefix
  // match of --help, "check" needs its dashes, and an empty argument is an unknown one, not the
  // same as no argument, which for kestul would start the import.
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
      // Empty needs a branch of its own: find("") succeeds on every text, so it would never notice
      // unwanted output.
      if (c.out.empty()) EXPECT_EQ(result.out, "");
      else EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
      if (c.err.empty()) {
        EXPECT_EQ(result.err, "");
      } else {
        // Exactly one LF holds the whole message, usage included, to a single line.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // rfind with position 0 can match at the start only, so a result of 0 means "begins with".
        // The other tests use the same idiom.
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
    // The status entries carry the line breaks on both sides, so number, spacing and text must
    // fill a whole line of the help. Each part is searched for separately, so neighbouring entries
    // may share a line break.
    for (const char* part : {"DOS_DRIVE_X", "DOS_SCREEN", "DOS_DELAYS", "DOS_EMULATOR", "path.dat", "parambas.dat",
                             "kleidoma.lck", "\n  53   File not found\n", "\n  61   Disk full\n", "\n  76   Path not found\n",
                             "\n  2    a wrong argument"})
      EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // The two usage lines differ on purpose: --check belongs to kestul alone.
  EXPECT_EQ(kestul.rfind("usage: kestul [--check | --help | --version]\n", 0), 0u) << kestul;
  EXPECT_EQ(sorpa.rfind("usage: sorpa043 [--help | --version]\n", 0), 0u) << sorpa;
  for (const char* part : {"--check", "alakopa.dat", "kestul.log", "vardo.exe"})
    EXPECT_NE(kestul.find(part), std::string::npos) << part;
  EXPECT_NE(sorpa.find("galdrimo.exe"), std::string::npos);
  // One version for both.
  const std::string version = run("kestul", {"--version"}).out;
  EXPECT_EQ(version.rfind("kestul ", 0), 0u);
  // "kestul " is 7 characters long, so substr(7) leaves the version and its line end, and the
  // whole output of sorpa043 is compared with it.
  EXPECT_EQ(run("sorpa043", {"--version"}).out, "sorpa043 " + version.substr(7));
}

TEST_F(Installed, CheckOfAHealthyInstallationIsAllOkAndTouchesNothing) {
  // An archive record has 33 fields, so 66 fields make the "2 whole records" looked for below. The
  // lambda is called on the spot, and the file is in place before the run takes its snapshot.
  writeFile(shop() / "_dat" / "alakopa.dat", [] {
    std::string bytes;
    for (int field = 0; field < 66; ++field) bytes += record({std::to_string(field)});
    return bytes;
  }());
  RunResult result = runTouchingNothing("kestul", {"--check"});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> found = lines(result.out);
  // Fourteen item lines and the closing verdict. The check is fatal because found.back() below
  // needs at least one line. An item added to the check changes this number.
  ASSERT_EQ(found.size(), 15u) << result.out;
  // Every item ok, but for the note that the .png drawing goes unconverted with prokop "1".
  for (size_t i = 0; i + 1 < found.size(); ++i) {
    if (found[i].find("win1.png") != std::string::npos) {
      EXPECT_EQ(found[i].rfind("note     drawings: prokop \"1\" converts the .bmp drawings only", 0), 0u) << found[i];
      continue;
    }
    // Labels are padded to nine columns: "ok" with seven blanks, "note" with five, "PROBLEM" with
    // two. The blanks in the expected texts are therefore part of the test.
    EXPECT_EQ(found[i].rfind("ok       ", 0), 0u) << found[i];
  }
  EXPECT_EQ(found.back(), "All is well.");
  // The counts come from SetUp: JOB1.TXT is the one export and win1.png the one drawing, while
  // A.ZIP counts as neither.
  for (const char* part : {"DOS_DRIVE_A=", "1 export file(s) of 1 cut(s), 1 drawing(s)", "2 whole records",
                           "share a file system", "no other kestul or sorpa043 holds the installation now",
                           "free space on ", "screen: plain (DOS_SCREEN=plain)"})
    EXPECT_NE(result.out.find(part), std::string::npos) << part;
}

TEST_F(Installed, CheckNamesEachProblemAndWhatToDoAndTouchesNothing) {
  // Builds an archive of the given number of fields, numbered from 0. With 33 fields to a record,
  // fields(40) gives one whole record and 7 fields over, which is what its case expects to be
  // told; fields(33) on either side of a 1Ah byte puts the mark between two whole records.
  auto fields = [](int count) {
    std::string bytes;
    for (int field = 0; field < count; ++field) bytes += record({std::to_string(field)});
    return bytes;
  };
  const fs::path dat = shop() / "_dat";
  struct Case {
    const char* name;
    // Does the damage. It runs in the loop below, not when the table is built, so the rows cannot
    // disturb one another.
    std::function<void()> prepare;
    std::string problem;  // a part of the PROBLEM line
    // Handed to run(), where it wins over the defaults. An empty value stands for a drive that is
    // not mapped, whatever the environment of the test run says. The default initializers let a
    // row leave out env and more.
    std::map<std::string, std::string> env = {};
    std::vector<std::string> more = {};  // further parts of the output
  };
  // Each row breaks one thing in an otherwise healthy shop. Paths in the table are worked out
  // once, here, and stay right because the loop restores the installation at the same place.
  const std::vector<Case> cases = {
      {"no path.dat", [&] { fs::remove(shop() / "path.dat"); }, "path.dat: File not found in "},
      {"path.dat naming no folder", [&] { writeFile(shop() / "path.dat", record({(root_.path() / "gone" / "").string()})); },
       "which is no folder"},
      {"path.dat naming a drive that is not mapped", [&] { writeFile(shop() / "path.dat", record({"Q:\\ABC\\"})); },
       "or set DOS_DRIVE_Q to the host folder that drive Q: stands for", {{"DOS_DRIVE_Q", ""}}},
      {"a key missing", [&] { writeFile(dat / "parambas.dat", record({"diefth", "A:\\", ""})); },
       "lack the keys arxnam, prokop, kodtem, veltis: add a record"},
      {"a parameter record of two fields", [&] { writeFile(dat / "parambas.dat", record({"diefth", "A:\\"})); },
       "Input past end of file: its last record has fewer than three fields"},
      {"a parameter file of LF lines",
       [&] {
         std::string bytes = readFile(dat / "parambas.dat");
         // Each pass erases the CR of the first CR LF left and keeps the LF, so the loop ends when
         // no pair remains.
         for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
         writeFile(dat / "parambas.dat", bytes);
       },
       "Input past end of file: its lines end in LF where CR LF is needed: convert it, with \"unix2dos "},
      {"_tmp a file",
       [&] {
         // fs::remove takes a folder only when it is empty, so the two files from SetUp must go
         // first; only then is the name free for a plain file.
         fs::remove(shop() / "_tmp" / "Kestul.exe");
         fs::remove(shop() / "_tmp" / "sorpathm.tmp");
         fs::remove(shop() / "_tmp");
         writeFile(shop() / "_tmp", "a file");
       },
       "is a file, not a folder, so the import cannot write its files there"},
      {"_dat twice, in capitals too",
       [&] {
         // Needs a file system that tells letter case apart, where _dat and _DAT can stand side by
         // side.
         fs::create_directory(shop() / "_DAT");
         fs::copy_file(dat / "parambas.dat", shop() / "_DAT" / "PARAMBAS.DAT");
       },
       "are one name to the programs, which take names without regard to letter case, but two here"},
      {"an empty export", [&] { writeFile(stick() / "EMPTY.TXT", ""); },
       "the export EMPTY.TXT is empty (0 bytes, no line): the import stops on it"},
      {"kodtem about to overflow",
       [&] {
         std::string bytes = readFile(dat / "parambas.dat");
         const std::string counter = record({"kodtem", "0", ""});
         // 2147483647 is the largest signed 32-bit number, so the single cut of JOB1.TXT is
         // already one too many. The row relies on the installed file holding kodtem at 0: if the
         // record were not found, replace would throw and the test would fail.
         bytes.replace(bytes.find(counter), counter.size(), record({"kodtem", "2147483647", ""}));
         writeFile(dat / "parambas.dat", bytes);
       },
       "the cut codes stand at 2147483647 when JOB1.TXT comes, and its 1 cut(s) would take them past 2147483647"},
      {"the archive a folder", [&] { fs::create_directory(dat / "alakopa.dat"); },
       "is a folder, not a file: the import stops where it appends the first optimization"},
      {"no _vel", [&] { fs::remove(shop() / "_vel"); }, "folder _vel is missing"},
      {"the stick's drive not mapped", [] {}, "DOS_DRIVE_A does not map", {{"DOS_DRIVE_A", ""}}},
      {"the stick not there", [&] { fs::remove_all(stick()); }, "cannot be reached"},
      {"an archive of 40 fields", [&] { writeFile(dat / "alakopa.dat", fields(40)); },
       "40 fields, 1 whole records and a last one of 7 of 33 fields"},
      {"an end-of-file mark inside the archive", [&] { writeFile(dat / "alakopa.dat", fields(33) + "\x1A" + fields(33)); },
       "an end-of-file mark (1Ah) at byte offset "},
      {"a damaged journal, which the next start refuses", [&] { writeFile(dat / "alakopa.jnl", "0\r\n"); },
       "the journal _dat\\alakopa.jnl is damaged (it is not a whole record of four fields): kestul will not start"},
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
    // The copy is taken before prepare() does its damage, since it is what the shop is restored
    // from.
    fs::copy(root_.path(), scratch.path(), fs::copy_options::recursive);
    c.prepare();
    // The snapshot inside is taken after prepare(), so the damage itself is not held against the
    // program.
    RunResult result = runTouchingNothing("kestul", {"--check"}, c.env);
    // 1 means the check ran and found something; a wrong argument would give 2.
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_NE(result.out.find("PROBLEM  "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(c.problem), std::string::npos) << result.out;
    for (const std::string& part : c.more) EXPECT_NE(result.out.find(part), std::string::npos) << part;
    EXPECT_NE(result.out.find(" problem(s).\n"), std::string::npos) << result.out;
    // Back to the healthy installation for the next case.
    fs::remove_all(root_.path());
    // remove_all took the root folder itself away, and the copy creates it again under the same
    // path, so root_, dat and the paths in the table stay valid. File permissions come back with
    // the copy, which undoes the row that makes vardo.exe not executable.
    fs::copy(scratch.path(), root_.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

// What the check tells as a note or an ok line, not a problem: the import copes.
TEST_F(Installed, CheckTellsWhatTheImportCopesWithAndTouchesNothing) {
  const fs::path dat = shop() / "_dat";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    // Searched for with an LF in front, so the label must open a line of the output; a match in
    // the middle of a line does not count.
    std::string line;  // a part of the line, label included
    std::map<std::string, std::string> env = {};
    std::vector<std::string> more = {};  // further parts of the output
  };
  const std::vector<Case> cases = {
      {"a journal of a whole append, which the next start deletes",
       [&] { writeFile(dat / "alakopa.jnl", record({"done", "0", std::string(16, '0'), "0"})); },
       "note     archive: the journal _dat\\alakopa.jnl is left from an append that ended whole: the next start deletes it"},
      {"a journal draft left over", [&] { writeFile(dat / "alakopa.jnt", "x"); },
       "note     archive: the journal draft _dat\\alakopa.jnt is left from a stop before an append began"},
#ifndef _WIN32
      {"entries named like exports and drawings that are no files, which the import leaves",
       [&] {
         // ASSERT inside a lambda leaves only the lambda: if the FIFO cannot be made, the links
         // below are not made either, but the loop goes on and runs the check.
         ASSERT_EQ(::mkfifo((stick() / "PIPE.TXT").c_str(), 0644), 0);
         fs::create_symlink(root_.path() / "nowhere", stick() / "GONE.TXT");
         // The relative target is resolved in the stick folder, so the link points to itself and
         // can never be followed to an end.
         fs::create_symlink("LOOP.TXT", stick() / "LOOP.TXT");
         fs::create_symlink("/dev/null", stick() / "NULL.PNG");
       },
       "note     stick: ",
       {},
       // In the stick folder's own order.
       {"GONE.TXT is a link to nothing", "LOOP.TXT is a loop of links", "NULL.PNG is a FIFO, a device or a socket",
        "PIPE.TXT is a FIFO, a device or a socket",
        "named like exports or drawings but no files: the import never takes them and leaves them on the stick"}},
#endif
      {"a DOS_SCREEN value the programs do not know", [] {},
       "note     screen: plain (DOS_SCREEN=PLAIN, standard output is not a terminal): DOS_SCREEN=PLAIN is none of the "
       "values the programs know",
       {{"DOS_SCREEN", "PLAIN"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    // Must come before prepare(): this copy follows links and fs::copy reports an error on a FIFO,
    // so it could not cope with the entries that one row puts on the stick.
    fs::copy(root_.path(), scratch.path(), fs::copy_options::recursive);
    c.prepare();
    RunResult result = runTouchingNothing("kestul", {"--check"}, c.env);
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_NE(result.out.find("\n" + c.line), std::string::npos) << result.out;
    for (const std::string& part : c.more) EXPECT_NE(result.out.find(part), std::string::npos) << part;
    // Notes leave both the exit status and the closing verdict as they are for a healthy shop.
    EXPECT_TRUE(result.out.ends_with("\nAll is well.\n")) << result.out;
    fs::remove_all(root_.path());
    fs::copy(scratch.path(), root_.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

// _tmp on another file system than _dat: the check says how a parameter change gets across, and the
// import then runs through.
TEST_F(Installed, TmpOnAnotherFileSystemIsNoProblemForTheCheckNorTheImport) {
#ifdef _WIN32
  GTEST_SKIP() << "no second file system to be had";
#else
  const fs::path elsewhere = "/dev/shm";
  // The word struct is needed because stat is also the name of the function called below.
  struct stat here {};
  struct stat there {};
  // Equal st_dev values mean one file system, where the case under test cannot arise. The test is
  // also skipped when either folder cannot be looked up.
  if (::stat(elsewhere.c_str(), &there) != 0 || ::stat(shop().c_str(), &here) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "/dev/shm is not another file system here";
  // The process id keeps test processes running at the same time out of each other's folder;
  // remove_all then clears what an earlier process with the same id may have left, and is content
  // when there is nothing.
  const fs::path tmp = elsewhere / ("kestul-check-" + std::to_string(::getpid()));
  fs::remove_all(tmp);
  fs::copy(shop() / "_tmp", tmp, fs::copy_options::recursive);
  fs::remove_all(shop() / "_tmp");
  // From here _tmp is reached through a link into the other file system. A rename cannot cross
  // that border, hence the copy, flush and move that the check is expected to announce.
  fs::create_directory_symlink(tmp, shop() / "_tmp");
  RunResult check = runTouchingNothing("kestul", {"--check"});
  EXPECT_EQ(check.exitStatus, 0) << check.out;
  EXPECT_NE(check.out.find(") are on different file systems: a changed parameter file is copied from "
                           "_tmp\\parambas.tmp to _dat\\parambas.dat~, flushed, and moved over _dat\\parambas.dat"),
            std::string::npos)
      << check.out;
  // Without arguments kestul runs the import, which is meant to change files, so this goes through
  // run() and not runTouchingNothing().
  RunResult import = run("kestul", {});
  EXPECT_EQ(import.exitStatus, 0) << import.err;
  // Shows that the changed parameter file made it across from _tmp to _dat: arxnam now names the
  // imported export, with its extension in small letters.
  EXPECT_NE(readFile(shop() / "_dat" / "parambas.dat").find(record({"arxnam", "JOB1.txt", ""})), std::string::npos);
  EXPECT_FALSE(fs::exists(stick() / "JOB1.TXT"));
  // The folder lies outside root_, so the test has to remove it itself. The checks above are not
  // fatal, so a failed one still lets control get here.
  fs::remove_all(tmp);
#endif
}

TEST_F(Installed, CheckNamesAnMsDosProgramAndItsEmulator) {
  // "MZ" and 62 zero bytes make 64 bytes, the size of an MS-DOS program header. The zeros come
  // from the count constructor because a literal with zero bytes in it would be cut off at the
  // first one.
  writeFile(shop() / "plimso.exe", std::string("MZ") + std::string(62, '\0'));
  writeScript(root_.path() / "emulator", "exit 0\n");
  RunResult result = runTouchingNothing("kestul", {"--check"}, {{"DOS_EMULATOR", (root_.path() / "emulator").string()}});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  // Both full paths are expected, so the line shows which file was examined and which emulator
  // DOS_EMULATOR led to.
  EXPECT_NE(result.out.find("ok       plimso.exe is an MS-DOS program (" + (shop() / "plimso.exe").string() +
                            "), started in the emulator " + (root_.path() / "emulator").string()),
            std::string::npos)
      << result.out;
}

TEST_F(Installed, CheckTellsAFolderThisUserCannotWrite) {
#ifndef _WIN32
  // Permission bits do not hold root back, so the folder would stay writable and there would be no
  // problem to report.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write everywhere";
#endif
  // Read and execute let the owner list and enter the folder but not create anything in it, so it
  // is there and yet of no use for writing.
  fs::permissions(shop() / "_dwg", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  RunResult result = runTouchingNothing("kestul", {"--check"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.out.find("folder _dwg (" + (shop() / "_dwg").string() + ") cannot be written"), std::string::npos)
      << result.out;
}

// The same check on a temporary installation, so that it runs on every host (under Wine too): all
// is well with the three programs in place and the stick folder there.
TEST(HealthCheck, AllIsWellOnThisHostAndNothingIsTouched) {
  // Uses no Installed fixture, whose SetUp skips on Windows, so the before and after comparison of
  // runTouchingNothing() is written out here.
  TempInstallation inst;
  for (const char* program : {"plimso.exe", "vardo.exe", "pictview.exe"}) writeScript(inst.install() / program, "exit 0\n");
  const auto names = entryNames(inst.root());
  const auto files = snapshot(inst.root());
  RunResult result = runBinary(KESTUL_BINARY, {"--check"}, inst.work(), {{"DOS_SCREEN", "plain"}});
  EXPECT_EQ(result.exitStatus, 0) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find(") is reachable at "), std::string::npos) << result.out;
  // The label must not turn up anywhere, which covers every item without naming them or fixing
  // their number as the installed test does.
  EXPECT_EQ(result.out.find("PROBLEM"), std::string::npos) << result.out;
  EXPECT_TRUE(result.out.ends_with("\nAll is well.\n")) << result.out;
  EXPECT_EQ(entryNames(inst.root()), names);
  EXPECT_TRUE(snapshot(inst.root()) == files);
}

}  // namespace
