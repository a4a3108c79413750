#include "import/transfer/drawings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/fakes.h"
#include "support/installation_folders.h"
#include "support/test_support.h"

namespace kestul {
namespace {

using namespace testing_support;

// Records each command line and carries it out with the real interpreter.
class Recorded final : public dos::CommandInterpreter {
 public:
  explicit Recorded(std::unique_ptr<dos::CommandInterpreter> inner) : inner_(std::move(inner)) {}
  void run(const dos::Command& command) override {
    lines.push_back(command.text());
    inner_->run(command);
  }
  std::vector<std::string> lines;

 private:
  std::unique_ptr<dos::CommandInterpreter> inner_;
};

// Runs the drawings transfer in-process on a temporary installation with the real file services, the
// real command interpreter and the real drawing converter installed as pictview.exe.
class DrawingsTest : public ::testing::Test {
 protected:
  DrawingsTest()
      : shell(dos::makeCommandInterpreter(*files, screen, *processes)),
        system{*files, screen, clock, shell, *processes},
        context{system, {*files, foldersOf(inst)}} {
    fs::copy_file(std::string(TOOLS_BINARY_DIR) + "/pictview/pictview.exe", inst.install() / "pictview.exe");
  }
  void drawings(const char* format, const char* prefix, int count = 2) {
    RunResult made = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_drawings/sample_drawings",
                               {"--dir", inst.stick().string(), "--count", std::to_string(count), "--format", format,
                                 "--prefix", prefix},
                               inst.root());
    ASSERT_EQ(made.exitStatus, 0) << made.err;
  }
  void prokop(const std::string& value) {
    auto params = inst.defaultParams();
    for (auto& [key, v] : params)
      if (key == "prokop") v = value;
    inst.writeParams(params);
  }
  static std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    return found;
  }
  // The stage's own messages, in order, without the commands' complaints.
  std::vector<std::string> messages() const {
    std::vector<std::string> shown;
    for (const std::string& line : screen.lines)
      if (line.rfind(" Σβήνω", 0) == 0 || line.rfind(" Φιλτράρω", 0) == 0 || line.rfind(" Ενημερώνω", 0) == 0)
        shown.push_back(line);
    return shown;
  }
  std::string converterLine() const {
    auto it = std::find_if(shell.lines.begin(), shell.lines.end(),
                           [](const std::string& line) { return line.find("pictview.exe") != std::string::npos; });
    return it == shell.lines.end() ? std::string() : *it;
  }

  TempInstallation inst;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  std::unique_ptr<dos::Processes> processes = dos::makeHostProcesses();
  RecordingScreen screen;
  TickingClock clock;
  Recorded shell;
  dos::System system;
  Context context;
};

const std::vector<std::string> kAllFour = {" Σβήνω τα παλιά προσωρινά σχέδια.", " Φιλτράρω & μεταφέρω τα σχέδια στο δίσκο.",
                                           " Ενημερώνω τα σχέδια στο δίσκο.", " Σβήνω τα αρχεία σχεδίων από το stick"};

TEST_F(DrawingsTest, ProkopSelectsWhichKindIsConverted) {
  struct Case {
    const char* prokop;
    const char* stickFormat;
    std::set<std::string> inDwg;
    const char* pattern;  // what the converter was given, "" when it was not run
  } cases[] = {
      {"1", "bmp", {"door1.bmp", "door2.bmp"}, "*.bmp"},
      {"3", "png", {"door1.bmp", "door2.bmp"}, "*.png"},
      {"4", "png", {"door1.bmp", "door2.bmp"}, "*.png"},
      {"1", "png", {}, "*.bmp"},  // only the kind that "prokop" does not select: nothing to convert
      {"3", "bmp", {}, "*.png"},
      {"2", "png", {}, ""},   // a value that selects nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("prokop ") + c.prokop + ", stick " + c.stickFormat);
    fs::remove_all(inst.dwg());
    fs::create_directories(inst.dwg());
    screen.lines.clear();
    shell.lines.clear();
    prokop(c.prokop);
    drawings(c.stickFormat, "door");
    transferDrawings(context);
    EXPECT_EQ(messages(), kAllFour);
    EXPECT_EQ(names(inst.dwg()), c.inDwg);
    EXPECT_TRUE(names(inst.stick()).empty());
    if (*c.pattern) {
      EXPECT_EQ(converterLine(), inst.installText() + "pictview.exe " + inst.stickText() + c.pattern + " -w --o " +
                                     context.folders().tmpDir);
    } else {
      EXPECT_EQ(converterLine(), "");
    }
  }
}

TEST_F(DrawingsTest, CommandLinesInTheirOrder) {
  drawings("bmp", "d", 1);
  prokop("1");
  transferDrawings(context);
  const std::string& dat = context.folders().datDir;
  const std::string& tmp = context.folders().tmpDir;
  const std::string stick = inst.stickText();
  EXPECT_EQ(shell.lines, (std::vector<std::string>{
                             "dir " + stick + "*.bmp > " + dat + "lista.dat",
                             "dir " + stick + "*.png > " + dat + "lista.dat",
                             "del " + tmp + "*.bmp",
                             "del " + tmp + "*.png",
                             inst.installText() + "pictview.exe " + stick + "*.bmp -w --o " + tmp,
                             "copy " + tmp + "*.bmp " + inst.installText() + "_dwg",  // without its trailing separator
                             "del " + stick + "*.bmp",
                             "del " + stick + "*.png",
                         }));
}

TEST_F(DrawingsTest, OldTemporariesNeverReachTheDrawingFolder) {
  writeFile(inst.tmp() / "old.bmp", "old");
  writeFile(inst.tmp() / "old.png", "old");
  drawings("png", "win", 1);
  prokop("3");
  transferDrawings(context);
  EXPECT_EQ(names(inst.dwg()), (std::set<std::string>{"win1.bmp"}));
  EXPECT_EQ(names(inst.tmp()), (std::set<std::string>{"win1.bmp"}));
}

TEST_F(DrawingsTest, BothKindsAreClearedFromTheStickWhateverWasConverted) {
  drawings("png", "a", 1);
  drawings("bmp", "b", 1);
  writeFile(inst.stick() / "keep.txt", "x");
  prokop("1");
  transferDrawings(context);
  EXPECT_EQ(names(inst.dwg()), (std::set<std::string>{"b1.bmp"}));
  EXPECT_EQ(names(inst.stick()), (std::set<std::string>{"keep.txt"}));
}

TEST_F(DrawingsTest, NoDrawingsNoMessageNothingDone) {
  writeFile(inst.stick() / "a.txt", "x");
  writeFile(inst.tmp() / "old.bmp", "old");
  transferDrawings(context);
  EXPECT_TRUE(screen.lines.empty());
  EXPECT_EQ(names(inst.tmp()), (std::set<std::string>{"old.bmp"}));
  EXPECT_TRUE(names(inst.dwg()).empty());
  EXPECT_TRUE(fs::exists(inst.dat() / "lista.dat"));
}

}  // namespace
}  // namespace kestul
