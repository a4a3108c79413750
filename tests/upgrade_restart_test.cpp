// The upgrade stopped dead at every operation that changes the disk, one run for each, then started
// again as the README says (when it is still in the working folder; gone, it had finished): every
// time the installation ends as after one whole upgrade.
//
// Needs a build with SUITE_FAULT_INJECTION (scripts/test.sh makes one); skipped otherwise.
#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace {

using namespace testing_support;

constexpr int kStopped = 99;
const std::string kNewProgram = "#!/bin/sh\necho new\n";

// An installation with its old import program, a release of 4.4 in _tmp and the upgrade program in
// the working folder.
struct Site {
  Site() {
    writeScript(inst.install() / "kestul", "echo old\n");
    writeScript(inst.tmp() / "kestul", "echo new\n");
    writeFile(inst.tmp() / "sorpathm.tmp", record({"4.4"}));
    writeScript(inst.install() / "galdrimo.exe", "exit 0\n");
    writeFile(inst.stick() / "A.ZIP", "z");
    fs::copy_file(SORPA_BINARY, upgrade());
  }
  fs::path upgrade() const { return inst.work() / "sorpa043"; }
  RunResult run(std::map<std::string, std::string> env = {}) const {
    env.emplace("DOS_SCREEN", "plain");
    env.emplace("DOS_DELAYS", "0");
    return runBinary(upgrade().string(), {}, inst.work(), env);
  }
  TempInstallation inst;
};

void expectUpgraded(const Site& site) {
  EXPECT_EQ(readFile(site.inst.install() / "kestul"), "#!/bin/sh\necho new\n");
  EXPECT_NE(fs::status(site.inst.install() / "kestul").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(fs::exists(site.inst.tmp() / "kestul"));
  EXPECT_EQ(site.inst.param("ekdosi"), "4.4");
  EXPECT_EQ(site.inst.param("kodtem"), "0") << "the other parameters as they were";
  EXPECT_FALSE(fs::exists(site.inst.stick() / "A.ZIP"));
  EXPECT_FALSE(fs::exists(site.upgrade()));
}

TEST(UpgradeRestart, AnUpgradeStoppedAnywhereAndStartedAgainEndsUpgraded) {
#ifndef SUITE_FAULT_INJECTION
  GTEST_SKIP() << "built without SUITE_FAULT_INJECTION";
#endif
#ifdef _WIN32
  GTEST_SKIP() << "the release here is the POSIX host's (kestul, a shell script)";
#endif
  uint64_t operations = 0;
  {
    Site site;
    TempDir counts;
    RunResult clean = site.run({{"DOS_FAULT_COUNT_FILE", (counts.path() / "count").string()}});
    ASSERT_EQ(clean.exitStatus, 0) << clean.err;
    expectUpgraded(site);
    std::istringstream(readFile(counts.path() / "count")) >> operations;
  }
  ASSERT_GT(operations, 5u);
  int finishedByTheStop = 0;
  for (uint64_t n = 1; n <= operations && !::testing::Test::HasFailure(); ++n) {
    SCOPED_TRACE("stopped at operation " + std::to_string(n) + " of " + std::to_string(operations));
    Site site;
    RunResult stopped = site.run({{"DOS_FAULT_STOP_AT", std::to_string(n)}});
    ASSERT_EQ(stopped.exitStatus, kStopped) << stopped.err;
    if (fs::exists(site.upgrade())) {
      RunResult again = site.run();
      EXPECT_EQ(again.exitStatus, 0) << again.err;
    } else {
      ++finishedByTheStop;  // it had deleted itself: all but the hand-over was done
    }
    expectUpgraded(site);
  }
  std::printf("upgrade restart test: stopped at each of %llu operations; %d stops came after it had deleted itself\n",
              static_cast<unsigned long long>(operations), finishedByTheStop);
}

}  // namespace
