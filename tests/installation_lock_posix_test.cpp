// One run at a time: the built programs started together on one installation, and started while
// another process holds the installation's lock or held it when it was killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "import/import_cycle.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/services/installation_lock.h"
#include "support/fakes.h"
#include "support/in_process.h"
#include "support/test_support.h"
#include "upgrade/upgrade_run.h"

namespace {

using namespace testing_support;

const std::map<std::string, std::string> kPlain = {{"DOS_SCREEN", "plain"}, {"DOS_DELAYS", "0"}};

// Every file under `root` with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).generic_string()] = readFile(entry.path());
  return files;
}

// The files of `now` that differ from `then`, by name: what a comparison failure shows.
std::vector<std::string> differing(const std::map<std::string, std::string>& then,
                                   const std::map<std::string, std::string>& now) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : then) {
    auto found = now.find(name);
    if (found == now.end() || found->second != bytes) names.push_back(name);
  }
  for (const auto& [name, bytes] : now)
    if (!then.count(name)) names.push_back(name);
  return names;
}

// A program started without waiting for it: its output goes to files, its status comes with wait().
class Started {
 public:
  Started(const std::string& program, const fs::path& workDir, const fs::path& outputs) : outputs_(outputs) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      int in = ::open("/dev/null", O_RDONLY);
      int out = ::open((outputs.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open((outputs.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (::chdir(workDir.c_str()) != 0) ::_exit(127);
      for (const auto& [name, value] : kPlain) ::setenv(name.c_str(), value.c_str(), 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  RunResult wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    RunResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outputs_.string() + ".out");
    result.err = readFile(outputs_.string() + ".err");
    return result;
  }

 private:
  fs::path outputs_;
  pid_t pid_ = -1;
};

// A process that takes the installation's lock and holds it until it is killed.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& lockFile) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(ready[0]);
      std::unique_ptr<dos::InstallationLock> lock = dos::tryHostLock(lockFile.string(), lockFile.string());
      char held = lock ? '1' : '0';
      if (::write(ready[1], &held, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = '0';
    if (::read(ready[0], &held, 1) != 1 || held != '1') throw std::runtime_error("the holder did not get the lock");
    ::close(ready[0]);
  }
  ~LockHolder() { kill(); }
  // kill -9: the operating system drops the lock.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// An installation with the suite's programs as stand-ins, an upgrade release in _tmp and a stick of exports.
struct Site {
  Site() {
    writeScript(inst.install() / "plimso.exe", "exit 0\n");
    writeScript(inst.install() / "vardo.exe", "exit 0\n");
    writeScript(inst.install() / "galdrimo.exe", "exit 0\n");
    writeFile(inst.tmp() / "Kestul.exe", "new program");
    writeFile(inst.tmp() / "Kestul.obj", "new companion");
    writeFile(inst.tmp() / "sorpathm.tmp", record({"4.4"}));
    RunResult exports = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_export/sample_export",
                                   {"--seed", "5", "--lines", "30", "--count", "3", "--dir", inst.stick().string()},
                                   inst.root());
    if (exports.exitStatus != 0) throw std::runtime_error("sample_export: " + exports.err);
    fs::copy_file(SORPA_BINARY, inst.work() / "sorpa043");
  }
  fs::path lockFile() const { return inst.dat() / "kleidoma.lck"; }
  TempInstallation inst;
};

// The dos::Error that `run` throws, or nothing when it returns.
template <typename Run>
std::optional<dos::Error> caught(Run&& run) {
  try {
    run();
  } catch (const dos::Error& error) {
    return error;
  }
  return std::nullopt;
}

// The wait for a lock held elsewhere runs on the program's clock: with the tests' clock, five seconds
// of tries every 50 ms take no real time.
TEST(InstallationLock, TheWaitForAHeldLockRunsOnTheProgramsClock) {
  TempDir dir;
  const fs::path lockFile = dir.path() / "kleidoma.lck";
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  {
    SCOPED_TRACE("held throughout: the start gives up after the wait");
    LockHolder holder(lockFile);
    TickingClock clock;
    const auto started = std::chrono::steady_clock::now();
    std::optional<dos::Error> error =
        caught([&] { dos::lockInstallation(*files, clock, lockFile.string(), "held elsewhere", std::chrono::seconds(5)); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), dos::ErrorCode::PermissionDenied);
    EXPECT_EQ(error->path(), lockFile.string());
    EXPECT_EQ(error->detail(), "held elsewhere");
    EXPECT_EQ(clock.elapsed, std::chrono::seconds(5));
    EXPECT_EQ(clock.sleeps, 100);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  }
  {
    SCOPED_TRACE("freed during the wait: taken at the next try");
    LockHolder holder(lockFile);
    TickingClock clock;
    clock.onSleep = [&] {
      if (clock.elapsed == std::chrono::seconds(1)) holder.kill();
    };
    std::unique_ptr<dos::InstallationLock> lock =
        dos::lockInstallation(*files, clock, lockFile.string(), "held elsewhere", std::chrono::seconds(5));
    EXPECT_NE(lock, nullptr);
    EXPECT_EQ(clock.elapsed, std::chrono::seconds(1));
    EXPECT_EQ(clock.sleeps, 20);
  }
}

// A start while another process holds the lock, each program in-process on the tests' clock: it waits
// its five seconds, then stops with 70 naming the lock file, having touched nothing.
TEST(InstallationLock, AStartWhileTheLockIsHeldWaitsThenStopsHavingTouchedNothing) {
  struct Case {
    const char* name;
    void (*body)(dos::System&);
  } cases[] = {{"kestul", kestul::runImport}, {"sorpa043", sorpa::runUpgrade}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Site site;
    writeFile(site.lockFile(), "");
    LockHolder holder(site.lockFile());
    const auto before = snapshot(site.inst.root());
    ScopedCurrentFolder inWork(site.inst.work());
    std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
    InProcessSystem host(*files);
    std::optional<dos::Error> error = caught([&] { host.runToHandOver(c.body); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->exitStatus(), 70);
    EXPECT_EQ(std::string(error->what()), "Permission denied: " + site.lockFile().string() +
                                              " (another kestul or sorpa043 is running on the installation " +
                                              site.inst.installText() + "; start it again when that has ended)");
    EXPECT_EQ(host.clock.elapsed, std::chrono::seconds(5));
    EXPECT_EQ(differing(before, snapshot(site.inst.root())), std::vector<std::string>{});
  }
}

// The built programs wait on the host's clock: started while the lock is held, each runs once the
// holder has ended.
TEST(InstallationLock, TheBuiltProgramsWaitForTheLockAndRunOnceItIsFree) {
  for (const char* name : {"kestul", "sorpa043"}) {
    SCOPED_TRACE(name);
    Site site;
    LockHolder holder(site.lockFile());
    const std::string program = std::string(name) == "kestul" ? KESTUL_BINARY : (site.inst.work() / "sorpa043").string();
    Started run(program, site.inst.work(), site.inst.root() / "run");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.kill();
    RunResult result = run.wait();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    if (std::string(name) == "kestul") EXPECT_TRUE(fs::is_empty(site.inst.stick()));
    else EXPECT_EQ(site.inst.param("ekdosi"), "4.4");
  }
}

// Whether the lock is still held on the file at its path, for each way the file can go.
TEST(InstallationLock, StillInPlaceOnlyWhileTheFileAtThePathIsTheOneLocked) {
  struct Case {
    const char* name;
    void (*change)(const fs::path& lockFile, dos::InstallationLock& lock);
    bool inPlace;
  } cases[] = {
      {"untouched", [](const fs::path&, dos::InstallationLock&) {}, true},
      {"written to", [](const fs::path& file, dos::InstallationLock&) { writeFile(file, "x"); }, true},
      {"deleted", [](const fs::path& file, dos::InstallationLock&) { fs::remove(file); }, false},
      {"deleted and made anew",
       [](const fs::path& file, dos::InstallationLock&) {
         fs::remove(file);
         writeFile(file, "");
       },
       false},
      {"another file moved over it",
       [](const fs::path& file, dos::InstallationLock&) {
         writeFile(file.string() + ".new", "");
         fs::rename(file.string() + ".new", file);
       },
       false},
      {"moved away", [](const fs::path& file, dos::InstallationLock&) { fs::rename(file, file.string() + ".old"); }, false},
      {"released", [](const fs::path&, dos::InstallationLock& lock) { lock.release(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path lockFile = dir.path() / "kleidoma.lck";
    std::unique_ptr<dos::InstallationLock> lock = dos::tryHostLock(lockFile.string(), lockFile.string());
    ASSERT_NE(lock, nullptr);
    c.change(lockFile, *lock);
    EXPECT_EQ(lock->stillInPlace(), c.inPlace);
  }
}

// The lock file deleted while the run is inside plimso.exe, and a second kestul started there: the
// second takes a new lock file and imports the stick; the first, back from plimso.exe, finds its lock
// file gone and stops before its append, naming the lock file. Every optimization is in the archive
// once, and a run after them finds nothing more to do.
TEST(InstallationLock, ARunWhoseLockFileWasDeletedStopsBeforeItsAppend) {
  Site site;
  const fs::path once = site.inst.root() / "once";
  writeFile(once, "");
  writeScript(site.inst.install() / "plimso.exe",
              "if [ -e \"" + once.string() + "\" ]; then rm \"" + once.string() + "\" \"" + site.lockFile().string() +
                  "\"; " + KESTUL_BINARY + " </dev/null >/dev/null 2>\"" + (site.inst.root() / "second.err").string() +
                  "\"; echo $? >\"" + (site.inst.root() / "second.status").string() + "\"; fi\n");
  RunResult first = runBinary(KESTUL_BINARY, {}, site.inst.work(), kPlain);
  EXPECT_EQ(readFile(site.inst.root() / "second.status"), "0\n") << readFile(site.inst.root() / "second.err");
  EXPECT_EQ(first.exitStatus, 75) << first.err;
  EXPECT_EQ(first.err, "Path/File access error: " + site.lockFile().string() +
                           " (the installation's lock file was deleted or replaced while this run held it, so another "
                           "kestul or sorpa043 may be running alongside; this run stops here, before it writes. Let the "
                           "other run end, then start this one again (never delete the lock file))\n");
  const std::string archive = readFile(site.inst.dat() / "alakopa.dat");
  const auto lines = std::count(archive.begin(), archive.end(), '\n');
  EXPECT_EQ(lines, 3 * 30 * 33) << "three exports of 30 cuts, each once";
  EXPECT_TRUE(fs::is_empty(site.inst.stick()));

  RunResult after = runBinary(KESTUL_BINARY, {}, site.inst.work(), kPlain);
  EXPECT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_EQ(readFile(site.inst.dat() / "alakopa.dat"), archive);
}

// Asking whether another process holds the lock creates no lock file and takes no lock.
TEST(InstallationLock, HeldElsewhereOnlyAsks) {
  Site site;
  EXPECT_FALSE(dos::lockHeldElsewhere(site.lockFile().string()));
  EXPECT_FALSE(fs::exists(site.lockFile()));
  writeFile(site.lockFile(), "");
  EXPECT_FALSE(dos::lockHeldElsewhere(site.lockFile().string()));
  {
    LockHolder holder(site.lockFile());
    EXPECT_TRUE(dos::lockHeldElsewhere(site.lockFile().string()));
    EXPECT_TRUE(dos::lockHeldElsewhere(site.lockFile().string()));  // the question took nothing away
    holder.kill();
    EXPECT_FALSE(dos::lockHeldElsewhere(site.lockFile().string()));
  }
}

// kestul --check while another run holds the installation says so at once, and changes nothing.
TEST(InstallationLock, TheCheckTellsAnotherRunHoldingTheInstallation) {
  Site site;
  writeFile(site.lockFile(), "");
  LockHolder holder(site.lockFile());
  const auto before = snapshot(site.inst.root());
  const auto started = std::chrono::steady_clock::now();
  RunResult result = runBinary(KESTUL_BINARY, {"--check"}, site.inst.work(), kPlain);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(result.exitStatus, 1) << result.out;
  EXPECT_NE(result.out.find("PROBLEM  another kestul or sorpa043 holds the installation now (the lock on " +
                            site.lockFile().string() + "): an import started now waits about five seconds and stops"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(differing(before, snapshot(site.inst.root())), std::vector<std::string>{});
  holder.kill();
  result = runBinary(KESTUL_BINARY, {"--check"}, site.inst.work(), kPlain);
  EXPECT_NE(result.out.find("ok       no other kestul or sorpa043 holds the installation now\n"), std::string::npos)
      << result.out;
}

TEST(InstallationLock, TheLockOfAKilledProcessDoesNotBlock) {
  Site site;
  LockHolder holder(site.lockFile());
  holder.kill();
  const auto started = std::chrono::steady_clock::now();
  RunResult result = runBinary(KESTUL_BINARY, {}, site.inst.work(), kPlain);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_TRUE(fs::is_empty(site.inst.stick()));
  EXPECT_TRUE(fs::exists(site.lockFile()));
}

// A lock is released before the next program starts in place: a program started by kestul or sorpa043
// can take the lock at once.
TEST(InstallationLock, TheProgramStartedInPlaceFindsTheLockFree) {
  for (const char* next : {"vardo.exe", "galdrimo.exe"}) {
    SCOPED_TRACE(next);
    Site site;
    // The kestul started in place finds its own path.dat in the working folder and starts this
    // script again: the second round must not loop, so the script then does nothing.
    writeFile(site.inst.root() / "once", "");
    writeScript(site.inst.install() / next,
                "if [ -e \"" + (site.inst.root() / "once").string() + "\" ]; then rm \"" +
                    (site.inst.root() / "once").string() + "\"; " + KESTUL_BINARY + " </dev/null >/dev/null 2>\"" +
                    (site.inst.root() / "next.err").string() + "\"; echo $? >\"" +
                    (site.inst.root() / "next.status").string() + "\"; fi\n");
    const std::string program = std::string(next) == "vardo.exe" ? KESTUL_BINARY : (site.inst.work() / "sorpa043").string();
    RunResult result = runBinary(program, {}, site.inst.work(), kPlain);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(site.inst.root() / "next.status"), "0\n") << readFile(site.inst.root() / "next.err");
  }
}

// Two kestul started together, again and again, a few milliseconds apart: the one that comes second
// waits for the first and finds the stick empty, or stops with 70 having changed nothing. Either way
// the installation ends exactly as after one run alone. SUITE_LOCK_TRIALS and SUITE_LOCK_RECORDS
// (records already in the archive) make the trial larger; SUITE_LOCK_PLIMSO_SECONDS makes the matching
// program take that long, so that the second start gives up waiting.
TEST(InstallationLock, TwoImportsStartedTogetherEndAsOneRunAlone) {
  auto setting = [](const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : fallback;
  };
  const int trials = setting("SUITE_LOCK_TRIALS", 12);
  const int archived = setting("SUITE_LOCK_RECORDS", 2000);
  const int plimsoSeconds = setting("SUITE_LOCK_PLIMSO_SECONDS", 0);
  const std::string plimso = plimsoSeconds > 0 ? "sleep " + std::to_string(plimsoSeconds) + "\n" : "exit 0\n";
  std::string archive;
  for (int n = 0; n < archived; ++n) {
    archive += record({"ARCHIVED JOB"}) + record({"REF-" + std::to_string(n)});
    for (int field = 3; field <= 33; ++field) archive += record({std::to_string(field)});
  }

  // One run alone: what every trial must end in (the archive byte for byte, and the counters).
  auto outcome = [](const Site& site) {
    return std::vector<std::string>{readFile(site.inst.dat() / "alakopa.dat"), site.inst.param("kodtem"),
                                    site.inst.param("veltis"), site.inst.param("arxnam")};
  };
  std::vector<std::string> alone;
  {
    Site site;
    writeFile(site.inst.dat() / "alakopa.dat", archive);
    writeScript(site.inst.install() / "plimso.exe", plimso);
    RunResult result = runBinary(KESTUL_BINARY, {}, site.inst.work(), kPlain);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    alone = outcome(site);
    ASSERT_GT(alone[0].size(), archive.size());
  }
  int stoppedWith70 = 0;
  int bothRan = 0;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Site site;
    writeFile(site.inst.dat() / "alakopa.dat", archive);
    writeScript(site.inst.install() / "plimso.exe", plimso);
    const auto apart = std::chrono::milliseconds(trial * 50 / std::max(trials - 1, 1));
    Started first(KESTUL_BINARY, site.inst.work(), site.inst.root() / "first");
    std::this_thread::sleep_for(apart);
    Started second(KESTUL_BINARY, site.inst.work(), site.inst.root() / "second");
    RunResult results[] = {first.wait(), second.wait()};
    int finished = 0;
    for (const RunResult& result : results) {
      if (result.exitStatus == 0) {
        ++finished;
        continue;
      }
      EXPECT_EQ(result.exitStatus, 70) << result.err;
      EXPECT_NE(result.err.find("kleidoma.lck"), std::string::npos) << result.err;
      if (result.exitStatus == 70) ++stoppedWith70;
    }
    if (finished == 2) ++bothRan;
    EXPECT_GE(finished, 1);
    EXPECT_TRUE(outcome(site) == alone) << "the archive or the counters differ from one run alone";
    EXPECT_TRUE(fs::is_empty(site.inst.stick()));
  }
  std::printf("%d trials, %d archived records: in %d both ran to the end, %d starts stopped with 70\n", trials,
              archived, bothRan, stoppedWith70);
}

}  // namespace
