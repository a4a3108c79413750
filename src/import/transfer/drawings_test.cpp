/*
 * Runs transferDrawings against real temporary folders and compares what it leaves in the drawing
 * folder, on the stick, on the screen, in the command lines and in the lists it returns. The
 * fixture builds a dos::System from host services, a recording screen and an interpreter that
 * notes its command lines. Tests that need a failure build a second System over the same folders,
 * with the file services or the program starter wrapped so that one thing goes wrong. That wrapped
 * service goes to the interpreter as well as to the context, because the transfer does much of its
 * work through dir, copy and del commands. Table tests share one installation across their cases,
 * so each case empties the folders it depends on before it starts.
 */
#include "import/transfer/drawings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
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
  // The line is noted before it runs, so a command that fails or throws still appears in the
  // record.
  dos::CommandOutcome run(const dos::Command& command) override {
    lines.push_back(command.text());
    return inner_->run(command);
  }
  // Public so that a test can clear it between cases; otherwise lines from an earlier case would
  // be found first.
  std::vector<std::string> lines;

 private:
  std::unique_ptr<dos::CommandInterpreter> inner_;
};

// Runs the drawings transfer in-process on a temporary installation with the real file services, the
// real command interpreter and the real drawing converter installed as pictview.exe.
class DrawingsTest : public ::testing::Test {
 public:
  DrawingsTest()
      : shell(dos::makeCommandInterpreter(*files, screen, *processes)),
        system{*files, screen, clock, shell, *processes},
        context{system, {*files, foldersOf(inst)}} {
    // The transfer starts the converter by its path in the installation folder, so the program has
    // to stand there before the first run.
    fs::copy_file(std::string(TOOLS_BINARY_DIR) + "/pictview/pictview.exe", inst.install() / "pictview.exe");
  }
  // The sample program numbers its files from 1 after the prefix: format "bmp" with prefix "door"
  // and the default count gives door1.bmp and door2.bmp on the stick.
  void drawings(const char* format, const char* prefix, int count = 2) {
    RunResult made = runBinary(std::string(TOOLS_BINARY_DIR) + "/sample_drawings/sample_drawings",
                               {"--dir", inst.stick().string(), "--count", std::to_string(count), "--format", format,
                                 "--prefix", prefix},
                               inst.root());
    // A fatal assertion leaves only this helper. The calling test goes on, and its later
    // expectations then fail as well.
    ASSERT_EQ(made.exitStatus, 0) << made.err;
  }
  // Rewrites the parameter file with the defaults and this one value. The context already exists
  // by then, so the tests rely on the transfer reading the parameter when it runs.
  void prokop(const std::string& value) {
    inst.writeParams(inst.defaultParamsWith({{"prokop", value}}));
  }
  // A set makes the comparison independent of the order in which the folder is read. It takes in
  // whatever entry is there, so a stray or half-written file also breaks an equality check.
  static std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    return found;
  }
  // The stage's own messages, in order, without the commands' complaints.
  std::vector<std::string> messages() const {
    std::vector<std::string> shown;
    // rfind with position 0 is a test for "starts with". The lines naming a drawing that stays on
    // the stick start with other words and are left out too.
    for (const std::string& line : screen.lines)
      if (line.rfind(" Σβήνω", 0) == 0 || line.rfind(" Φιλτράρω", 0) == 0 || line.rfind(" Ενημερώνω", 0) == 0)
        shown.push_back(line);
    return shown;
  }
  // Gives the first command line that names the converter, or an empty string when none did; the
  // empty string is how a test sees that it was not run.
  std::string converterLine() const {
    auto it = std::find_if(shell.lines.begin(), shell.lines.end(),
                           [](const std::string& line) { return line.find("pictview.exe") != std::string::npos; });
    return it == shell.lines.end() ? std::string() : *it;
  }

  // Members are built in this order, whatever the order in the constructor's list: shell needs
  // files, screen and processes, system needs shell, and context needs system and inst. Moving a
  // declaration up could hand over an object that does not exist yet.
  TempInstallation inst;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
  std::unique_ptr<dos::Processes> processes = dos::makeHostProcesses();
  RecordingScreen screen;
  TickingClock clock;
  Recorded shell;
  dos::System system;
  Context context;
};

// The messages depend on the stick holding a drawing, not on the conversion: all four are expected
// even where "prokop" selects nothing.
const std::vector<std::string> kAllFour = {" Σβήνω τα παλιά προσωρινά σχέδια.", " Φιλτράρω & μεταφέρω τα σχέδια στο δίσκο.",
                                           " Ενημερώνω τα σχέδια στο δίσκο.", " Σβήνω τα αρχεία σχεδίων από το stick"};

TEST_F(DrawingsTest, ProkopSelectsWhichKindIsConverted) {
  struct Case {
    const char* prokop;
    const char* stickFormat;
    // The names end in .bmp even for a .png stick, because the converter's output is what gets
    // copied.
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
    // The temporary folder is deliberately not emptied by this loop. The case "3" with png leaves
    // door1.bmp there, so the later case "1" with png, which expects an empty _dwg, also shows
    // that the transfer clears old temporaries itself.
    fs::remove_all(inst.dwg());
    fs::create_directories(inst.dwg());
    screen.lines.clear();
    shell.lines.clear();
    prokop(c.prokop);
    drawings(c.stickFormat, "door");
    transferDrawings(context);
    EXPECT_EQ(messages(), kAllFour);
    EXPECT_EQ(names(inst.dwg()), c.inDwg);
    // Holds for the cases that convert nothing too: drawings of a kind that is not selected are
    // deleted from the stick.
    EXPECT_TRUE(names(inst.stick()).empty());
    // In the case "1" with png the converter is still started, with *.bmp, and finds nothing; only
    // the value "2" leaves it out.
    if (*c.pattern) {
      EXPECT_EQ(converterLine(), inst.installText() + "pictview.exe " + inst.stickText() + c.pattern + " -w --o " +
                                     context.folders().tmpDir);
    } else {
      EXPECT_EQ(converterLine(), "");
    }
  }
}

// The whole list is compared, so an added, missing or moved command fails. Two steps of the order
// matter most: the temporaries are deleted before the converter writes new ones, and the stick is
// cleared only after the copy. Both listings go to the same lista.dat, so the first has to be read
// before the second is made.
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

// The copy takes every .bmp in the temporary folder, so an old.bmp left there would travel along.
// Afterwards the new win1.bmp is still in the temporary folder: the transfer does not tidy up
// behind itself.
TEST_F(DrawingsTest, OldTemporariesNeverReachTheDrawingFolder) {
  writeFile(inst.tmp() / "old.bmp", "old");
  writeFile(inst.tmp() / "old.png", "old");
  drawings("png", "win", 1);
  prokop("3");
  transferDrawings(context);
  EXPECT_EQ(names(inst.dwg()), (std::set<std::string>{"win1.bmp"}));
  EXPECT_EQ(names(inst.tmp()), (std::set<std::string>{"win1.bmp"}));
}

// With "1" only b1.bmp is converted, yet a1.png goes as well. keep.txt matches neither deletion
// pattern and stays.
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
  // Checks the whole screen instead of messages(), so a complaint from a command would fail here
  // too.
  EXPECT_TRUE(screen.lines.empty());
  // Old temporaries are cleared only once a drawing has been found, so this one survives.
  EXPECT_EQ(names(inst.tmp()), (std::set<std::string>{"old.bmp"}));
  EXPECT_TRUE(names(inst.dwg()).empty());
  // The listing has to be made before the transfer can know that there is nothing to do.
  EXPECT_TRUE(fs::exists(inst.dat() / "lista.dat"));
}

TEST_F(DrawingsTest, ADrawingWhoseCopyIsNotWholeInTheDrawingFolderStaysOnTheStick) {
  struct Case {
    const char* name;
    const char* prokop;
    // Called after the folders are emptied and "prokop" is written. It receives the fixture as an
    // argument because the table's lambdas capture nothing.
    std::function<void(DrawingsTest&)> prepare;
    std::string diskFullOn;  // the copy into _dwg written under this name finds the disk full ("" never)
    std::set<std::string> kept;  // DOS names
    // The counts and kept together account for the drawings of a case: the first one has win1.png
    // taken over, plan.bmp not selected and bad.png kept.
    size_t takenOver;
    size_t notSelected;
    std::set<std::string> stickAfter;
    std::set<std::string> dwgAfter;
  };
  const std::vector<Case> cases = {
      {"an image the converter cannot read, beside a good one and one of the other kind", "3",
       [](DrawingsTest& t) {
         t.drawings("png", "win", 1);
         writeFile(t.inst.stick() / "bad.png", "not a picture");
         writeFile(t.inst.stick() / "plan.bmp", "BM of the kind prokop 3 does not select");
       },
       "", {"BAD.PNG"}, 1, 1, {"bad.png"}, {"win1.bmp"}},
      {"no converter", "3",
       [](DrawingsTest& t) {
         t.drawings("png", "win", 2);
         // The converter stays away for this case only; the loop below copies it back before the
         // next one.
         fs::remove(t.inst.install() / "pictview.exe");
       },
       "", {"WIN1.PNG", "WIN2.PNG"}, 0, 0, {"win1.png", "win2.png"}, {}},
      {"a full disk while copying into _dwg", "3", [](DrawingsTest& t) { t.drawings("png", "win", 2); },
       "win2.bmp.$$$", {"WIN2.PNG"}, 1, 0, {"win2.png"}, {"win1.bmp"}},
      {"a conversion that failed, and an old drawing of that name in _dwg", "1",
       [](DrawingsTest& t) {
         writeFile(t.inst.stick() / "door.bmp", "BM cut short");
         // The old file has the same bytes as the drawing on the stick, so neither its presence
         // nor a comparison with the stick may count as a successful copy. The drawing stays
         // because this run produced no BMP for it.
         writeFile(t.inst.dwg() / "door.bmp", "BM cut short");
       },
       "", {"DOOR.BMP"}, 0, 0, {"door.bmp"}, {"door.bmp"}},
      {"long names, and a .bmp beside the .png of the same base name", "4",
       [](DrawingsTest& t) {
         t.drawings("png", "win", 2);
         // The copies in _dwg carry the DOS short names, KITCHE~1.BMP and KITCHE~2.BMP, not the
         // long ones.
         fs::rename(t.inst.stick() / "win1.png", t.inst.stick() / "Kitchen door.png");
         fs::rename(t.inst.stick() / "win2.png", t.inst.stick() / "Kitchen window.png");
         // Shares its base name with a selected .png, but is itself of the other kind: it counts
         // as not selected and must not be mistaken for the converted drawing.
         writeFile(t.inst.stick() / "Kitchen door.bmp", "BM of the other kind");
       },
       "", {}, 2, 1, {}, {"KITCHE~1.BMP", "KITCHE~2.BMP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::path& folder : {inst.stick(), inst.tmp(), inst.dwg()}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    if (!fs::exists(inst.install() / "pictview.exe"))
      fs::copy_file(std::string(TOOLS_BINARY_DIR) + "/pictview/pictview.exe", inst.install() / "pictview.exe");
    prokop(c.prokop);
    c.prepare(*this);
    screen.lines.clear();
    // With no fault wanted the name "never" is passed, which none of the copies in these cases
    // has.
    DiskFullFileSystem full(*files, c.diskFullOn.empty() ? "never" : c.diskFullOn, 0);
    // The copy is done by the interpreter, so it needs its own one over the failing file services;
    // the fixture's shell would write past the fault.
    Recorded commands(dos::makeCommandInterpreter(full, screen, *processes));
    dos::System faulty{full, screen, clock, commands, *processes};
    DrawingsTransfer done = transferDrawings(Context{faulty, {full, foldersOf(inst)}});

    EXPECT_EQ(std::set<std::string>(done.keptOnStick.begin(), done.keptOnStick.end()), c.kept);
    EXPECT_EQ(done.takenOver.size(), c.takenOver);
    EXPECT_EQ(done.notSelected.size(), c.notSelected);
    EXPECT_EQ(names(inst.stick()), c.stickAfter);
    EXPECT_EQ(names(inst.dwg()), c.dwgAfter);
    // The screen names a drawing by the stick folder and its DOS name, so win2.png appears as
    // WIN2.PNG.
    for (const std::string& kept : c.kept) {
      const std::string line = " Το σχέδιο " + inst.stickText() + kept + " δεν μεταφέρθηκε, μένει στο stick.";
      EXPECT_NE(std::find(screen.lines.begin(), screen.lines.end(), line), screen.lines.end()) << line;
    }
    // The stick is cleared by the two patterns only when nothing must stay on it.
    const std::string clearPattern = "del " + inst.stickText() + "*.png";
    // Only the last case keeps nothing, so it is the one where the pattern deletion must appear,
    // exactly once.
    const bool patterns = std::count(commands.lines.begin(), commands.lines.end(), clearPattern) == 1;
    EXPECT_EQ(patterns, c.kept.empty());
  }
}

// A converter that writes, for each .png of the stick, the BMP that `make` makes of its bytes.
class WritingConverter final : public dos::Processes {
 public:
  WritingConverter(fs::path stick, fs::path tmp, std::function<std::string(const std::string&)> make)
      : stick_(std::move(stick)), tmp_(std::move(tmp)), make_(std::move(make)) {}
  // Ignores the command line and works on the host folders directly, so the result depends only on
  // make_.
  dos::ProgramRun run(const std::string&, const std::vector<std::string>&) override {
    for (const auto& entry : fs::directory_iterator(stick_))
      if (entry.path().extension() == ".png")
        writeFile(tmp_ / (entry.path().stem().string() + ".bmp"), make_(readFile(entry.path())));
    // Reports success even when make_ returned something that is no BMP. The transfer therefore
    // has to judge the file, not the outcome of the run.
    return dos::ProgramRun::Ran;
  }
  // The function may not return, so an unexpected call ends in an exception that fails the test.
  [[noreturn]] void replaceWith(const std::string&, const std::string&) override { throw std::logic_error("no hand-over here"); }

 private:
  fs::path stick_, tmp_;
  std::function<std::string(const std::string&)> make_;
};

// The file services, but every write into the drawing folder comes out with its last byte changed.
class ChangingDrawingCopies final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::unique_ptr<dos::OutputFile> openOutput(std::string_view path, dos::OpenMode mode) override {
    auto file = inner().openOutput(path, mode);
    // Matches by the folder's name inside the path, so a copy first written under a temporary name
    // in _dwg is changed as well.
    if (path.find("_dwg") == std::string_view::npos) return file;
    return std::make_unique<Changing>(std::move(file));
  }

 private:
  class Changing final : public ForwardingOutputFile {
   public:
    using ForwardingOutputFile::ForwardingOutputFile;
    void write(std::string_view bytes) override {
      std::string changed(bytes);
      // Flipping the lowest bit keeps the length, so only a comparison of the bytes can notice it:
      // a final "w" becomes "v". The test for empty is needed because back() on an empty string is
      // undefined.
      if (!changed.empty()) changed.back() = static_cast<char>(changed.back() ^ 1);
      inner().write(changed);
    }
  };
};

// A BMP whose header (bytes 3-6) gives `declared` as the file's size, then `body`.
std::string bmpDeclaring(uint32_t declared, const std::string& body) {
  std::string bmp = "BM";
  // Lowest byte first, as a BMP header stores it. The test's drawing has 23 bytes, so a whole file
  // declares 6 + 23 = 29, written as 1D 00 00 00, and is 29 bytes long; the short one declares
  // 129, written as 81 00 00 00, at the same length.
  for (int i = 0; i < 4; ++i) bmp += static_cast<char>(declared >> (8 * i) & 0xFF);
  return bmp + body;
}

// A drawing is taken over, and deleted from the stick, only when the converter finished its BMP (the
// size its header gives is its length) and the copy in _dwg is that BMP byte for byte.
TEST_F(DrawingsTest, ADrawingIsTakenOverOnlyWhenItsBmpIsWholeAndItsCopyTheSame) {
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> convert;
    bool copiesChanged;
    bool takenOver;
  } cases[] = {
      {"a whole BMP, copied as it is", [](const std::string& png) { return bmpDeclaring(6 + png.size(), png); }, false,
       true},
      {"a BMP cut short: its header gives a longer file",
       [](const std::string& png) { return bmpDeclaring(6 + png.size() + 100, png); }, false, false},
      {"no BMP at all", [](const std::string& png) { return png; }, false, false},
      {"a whole BMP whose copy in _dwg differs in one byte",
       [](const std::string& png) { return bmpDeclaring(6 + png.size(), png); }, true, false},
  };
  // Once is enough: the loop empties the stick, temporary and drawing folders, not the parameter
  // file.
  prokop("3");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::path& folder : {inst.stick(), inst.tmp(), inst.dwg()}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    writeFile(inst.stick() / "win1.png", "the drawing of a window");
    screen.lines.clear();
    WritingConverter converter(inst.stick(), inst.tmp(), c.convert);
    ChangingDrawingCopies changing(*files);
    // The same services go to the interpreter, the System and the context, so the copy is written
    // and checked through one object. The wrapper alters writes into _dwg and nothing else.
    dos::FileSystem& used = c.copiesChanged ? static_cast<dos::FileSystem&>(changing) : *files;
    std::unique_ptr<dos::CommandInterpreter> commands = dos::makeCommandInterpreter(used, screen, converter);
    dos::System host{used, screen, clock, *commands, converter};
    DrawingsTransfer done = transferDrawings(Context{host, {used, foldersOf(inst)}});

    EXPECT_EQ(done.takenOver.size(), c.takenOver ? 1u : 0u);
    // The stick holds a single drawing, so it is in exactly one of the two lists.
    EXPECT_EQ(done.keptOnStick.size(), c.takenOver ? 0u : 1u);
    EXPECT_EQ(fs::exists(inst.stick() / "win1.png"), !c.takenOver);
    const std::string kept = " Το σχέδιο " + inst.stickText() + "WIN1.PNG δεν μεταφέρθηκε, μένει στο stick.";
    // Checked both ways: the message must be there for a drawing that stays and must be absent for
    // one taken over.
    EXPECT_EQ(std::find(screen.lines.begin(), screen.lines.end(), kept) != screen.lines.end(), !c.takenOver);
  }
}

TEST_F(DrawingsTest, WhereADrawingStaysTheOthersAreDeletedOneByOne) {
  drawings("png", "win", 1);
  writeFile(inst.stick() / "bad.png", "not a picture");
  writeFile(inst.stick() / "plan.bmp", "of the other kind");
  prokop("3");
  DrawingsTransfer done = transferDrawings(context);
  EXPECT_EQ(done.keptOnStick, std::vector<std::string>{"BAD.PNG"});
  std::vector<std::string> deletions;
  for (const std::string& line : shell.lines)
    if (line.rfind("del " + inst.stickText(), 0) == 0) deletions.push_back(line);
  // The order of the single deletions is not prescribed. Comparing the whole list still rules out
  // a pattern such as *.png, which would take BAD.PNG with it.
  std::sort(deletions.begin(), deletions.end());
  EXPECT_EQ(deletions, (std::vector<std::string>{"del " + inst.stickText() + "PLAN.BMP",
                                                 "del " + inst.stickText() + "WIN1.PNG"}));
}

// The host's program starter, with something done to the stick right after the converter has run.
class ThenChangeTheStick final : public dos::Processes {
 public:
  ThenChangeTheStick(dos::Processes& inner, std::function<void()> change) : inner_(inner), change_(std::move(change)) {}
  dos::ProgramRun run(const std::string& program, const std::vector<std::string>& arguments) override {
    const dos::ProgramRun ran = inner_.run(program, arguments);
    // At this point the drawings are listed and converted but not yet copied or deleted. An empty
    // function is skipped, since calling one throws std::bad_function_call.
    if (change_) change_();
    return ran;
  }
  [[noreturn]] void replaceWith(const std::string& program, const std::string& dosPath) override {
    inner_.replaceWith(program, dosPath);
    std::abort();  // never reached: the program is replaced
  }

 private:
  dos::Processes& inner_;
  std::function<void()> change_;
};

// File services whose deletions on the stick leave the file: reported done (as Wine does on a
// read-only FAT image), or refused (a write-protected stick).
class StickDeletions final : public ForwardingFileSystem {
 public:
  enum class Fault { None, ReportedDone, Refused };
  StickDeletions(dos::FileSystem& inner, fs::path stick, Fault fault)
      : ForwardingFileSystem(inner), stick_(std::move(stick)), fault_(fault) {}
  void remove(std::string_view path) override {
    // The path arrives in DOS form, so it is turned into a host path before its folder is
    // compared. Only files directly in the stick folder are affected; deleting lista.dat or old
    // temporaries still works. The comparison is textual, so stick_ must be spelled as hostPath
    // spells it.
    if (fault_ != Fault::None && fs::path(inner().hostPath(path)).parent_path() == stick_) {
      if (fault_ == Fault::Refused) throw dos::Error(dos::ErrorCode::PermissionDenied, std::string(path));
      // Returning without an error makes the deletion look done, so only looking at the stick
      // again can reveal the file.
      return;
    }
    inner().remove(path);
  }

 private:
  fs::path stick_;
  Fault fault_;
};

// A drawing leaves the stick only as the file that was converted: one that came onto the stick, or
// changed there, while the converter ran stays for the next run; and each drawing deleted must be
// gone, else it is returned for the run to stop on.
TEST_F(DrawingsTest, ADrawingLeavesTheStickOnlyAsTheFileConvertedAndIsGoneAfter) {
  struct Case {
    const char* name;
    // Left empty in the cases that test a failing deletion instead.
    std::function<void(DrawingsTest&)> whileConverting;
    StickDeletions::Fault fault;
    std::set<std::string> kept;          // DOS names
    std::set<std::string> stillOnStick;  // DOS names
    std::set<std::string> stickAfter;
  };
  // In the first case NEW.PNG was not listed, so it stays while win1 and win2 go. In the second,
  // win2.png was converted but is a different file by the time of deletion, so it stays too. In
  // the last two the drawings count as deleted, not as kept, and are returned as still there.
  const std::vector<Case> cases = {
      {"a drawing added while the converter runs",
       [](DrawingsTest& t) { writeFile(t.inst.stick() / "new.png", "a drawing not yet converted"); },
       StickDeletions::Fault::None, {"NEW.PNG"}, {}, {"new.png"}},
      {"a drawing written anew while the converter runs",
       [](DrawingsTest& t) { writeFile(t.inst.stick() / "win2.png", "drawn again"); }, StickDeletions::Fault::None,
       {"WIN2.PNG"}, {}, {"win2.png"}},
      {"deletions reported done that leave the drawings", {}, StickDeletions::Fault::ReportedDone, {},
       {"WIN1.PNG", "WIN2.PNG"}, {"win1.png", "win2.png"}},
      {"a write-protected stick", {}, StickDeletions::Fault::Refused, {}, {"WIN1.PNG", "WIN2.PNG"},
       {"win1.png", "win2.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::path& folder : {inst.stick(), inst.tmp(), inst.dwg()}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
    }
    prokop("3");
    drawings("png", "win", 2);
    screen.lines.clear();
    StickDeletions stickFiles(*files, inst.stick(), c.fault);
    // The test for an empty function comes first because a lambda around it would no longer look
    // empty, and the converter would then call it. The captured references are good for as long as
    // this iteration's converter lives.
    ThenChangeTheStick converter(*processes, c.whileConverting ? [&] { c.whileConverting(*this); } : std::function<void()>{});
    // The deletions are del commands, so the interpreter has to work on stickFiles for the fault
    // to take effect.
    Recorded commands(dos::makeCommandInterpreter(stickFiles, screen, converter));
    dos::System changing{stickFiles, screen, clock, commands, converter};
    const DrawingsTransfer done = transferDrawings(Context{changing, {stickFiles, foldersOf(inst)}});

    EXPECT_EQ(std::set<std::string>(done.keptOnStick.begin(), done.keptOnStick.end()), c.kept);
    std::set<std::string> stillOnStick;
    // The returned entries are full DOS paths; cutting off the stick folder leaves names such as
    // WIN1.PNG to compare.
    for (const std::string& path : done.stillOnStick) stillOnStick.insert(path.substr(inst.stickText().size()));
    EXPECT_EQ(stillOnStick, c.stillOnStick);
    EXPECT_EQ(names(inst.stick()), c.stickAfter);
    for (const std::string& kept : c.kept) {
      const std::string line = " Το σχέδιο " + inst.stickText() + kept + " δεν μεταφέρθηκε, μένει στο stick.";
      EXPECT_NE(std::find(screen.lines.begin(), screen.lines.end(), line), screen.lines.end()) << line;
    }
  }
}

}  // namespace
}  // namespace kestul
