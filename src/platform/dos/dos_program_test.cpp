#include "platform/dos/dos_program.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/dos_images.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using dos::HostConventions;
using testing_support::dosComProgram;
using testing_support::dosExeProgram;

const HostConventions kPosix{false, false, ':', ""};
const HostConventions kWindows{true, true, ';', ".exe"};

// An MZ header whose new-header offset (3Ch) leads to `signature`.
std::string newerExecutable(const std::string& signature) {
  std::string image(0x80, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  image[0x18] = 0x40;
  image[0x3C] = 0x40;
  return image.replace(0x40, signature.size(), signature);
}

TEST(DosProgram, RecognisesMsDosImagesAndNothingElse) {
  struct Case {
    const char* name;
    std::string image;
    bool dos;
  } cases[] = {
      {"VARDO.EXE", dosExeProgram("RAN.TXT"), true},
      {"vardo.exe", "ZM" + std::string(62, '\0'), true},
      {"WRITE.COM", dosComProgram("RAN.TXT"), true},
      {"write.com", dosComProgram("RAN.TXT"), true},
      {"PLIMSO.EXE", dosComProgram("RAN.TXT"), true},  // DOS loads a COM image whatever its name
      {"WINDOWS.EXE", newerExecutable(std::string("PE\0\0", 4)), false},
      {"WIN16.EXE", newerExecutable("NE"), false},
      {"OS2.EXE", newerExecutable("LX"), false},
      {"ELF.COM", "\x7f" "ELF\x02\x01\x01", false},
      {"SCRIPT.COM", "#!/bin/sh\nexit 0\n", false},
      {"EMPTY.COM", "", false},
      {"TOOBIG.COM", std::string(65281, '\x90'), false},
      {"vardo.exe", "\x7f" "ELF\x02\x01\x01", false},
      {"NOTES.COM", "hello, world\r\n", false},  // text is no program, whatever its name
      {"M", "M", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::isDosProgramImage(c.name, c.image, c.image.size()), c.dos) << c.name;
}

// The bytes of a host program of this build (an ELF program on POSIX, a PE program on Windows).
std::string hostProgramBytes() {
  std::string path = KESTUL_BINARY;
#ifdef _WIN32
  if (path[0] == '/') path = "Z:" + path;
  if (!fs::exists(path)) path += ".exe";
#endif
  return testing_support::readFile(path);
}

TEST(DosProgram, ReadsWhatAnImageIsAndWhatIsWrongWithIt) {
  const std::string program = hostProgramBytes();
#ifdef _WIN32
  const bool windows = true;
  const dos::ImageKind own = dos::ImageKind::Windows;
#else
  const bool windows = false;
  const dos::ImageKind own = dos::ImageKind::Elf;
#endif
  std::string dosExe = dosExeProgram("RAN.TXT");
  struct Case {
    const char* what;
    std::string image;
    uint64_t size;  // the file's length (the image is its head)
    dos::ImageKind kind;
    std::string flawStart;  // "" for none
  } cases[] = {
      {"this host's own program", program, program.size(), own, ""},
      {"this host's program cut short", program.substr(0, 4096), 4096, own, "cut short: its "},
      {"cut inside its headers", program.substr(0, 300), 300, own, "cut short: its "},
      {"an MS-DOS program", dosExe, dosExe.size(), dos::ImageKind::MsDos, ""},
      {"an MS-DOS program cut short", dosExe.substr(0, 40), 40, dos::ImageKind::MsDos, "cut short: its header gives "},
      {"a COM image named .EXE", dosComProgram("RAN.TXT"), 50, dos::ImageKind::MsDos, ""},
      {"a Windows program cut before its new header", newerExecutable("PE").substr(0, 0x41), 0x41,
       dos::ImageKind::Windows, "cut short: its headers reach byte 68"},
      {"a 16-bit Windows program", newerExecutable("NE"), 0x80, dos::ImageKind::OtherNewer, ""},
      {"a script", "#! /bin/sh -e\nexit 0\n", 21, dos::ImageKind::Script, ""},
      {"a script naming nothing", "#!\nexit 0\n", 10, dos::ImageKind::Script, "its #! line names no interpreter"},
      {"a 13-byte text file", "hello, world\n", 13, dos::ImageKind::Text, ""},
      {"a text file in a code page", "\x80\x81\x82 \xE0\r\n\x1A", 8, dos::ImageKind::Text, ""},
      {"an empty file", "", 0, dos::ImageKind::Empty, ""},
      {"a large binary", std::string(100, '\x01'), 100000, dos::ImageKind::Unknown, ""},
  };
  for (const Case& c : cases) {
    dos::ProgramImage image = dos::readProgramImage("vardo.exe", c.image, c.size, windows);
    EXPECT_EQ(image.kind, c.kind) << c.what;
    if (c.flawStart.empty()) {
      EXPECT_EQ(image.flaw, "") << c.what;
    } else {
      EXPECT_EQ(image.flaw.substr(0, c.flawStart.size()), c.flawStart) << c.what << ": " << image.flaw;
    }
  }
  EXPECT_EQ(dos::readProgramImage("x", "#! /bin/sh -e\n", 14, windows).interpreter, "/bin/sh");
}

std::map<std::string, std::string> fakeEnvironment;
std::string lookUp(const char* name) {
  auto found = fakeEnvironment.find(name);
  return found == fakeEnvironment.end() ? "" : found->second;
}

// The start plan on real files: the start and the check both ask it, so what it refuses is what
// the start refuses, with the cause.
TEST(DosProgram, PlansTheStartOfEachKindOfFile) {
  testing_support::TempDir dir;
  const fs::path bin = dir.path() / "bin";
  const std::string program = hostProgramBytes();
  auto put = [&](const std::string& name, const std::string& bytes, bool executable = false) {
    testing_support::writeFile(dir.path() / name, bytes);
    if (executable) fs::permissions(dir.path() / name, fs::perms::owner_all, fs::perm_options::replace);
    return (dir.path() / name).string();
  };
  fs::create_directories(bin);
#ifdef _WIN32
  put("bin/dosbox.exe", program);
  const std::string emulator = (bin / "dosbox.exe").string();
  const std::string searchPath = bin.string();
#else
  testing_support::writeScript(bin / "dosbox", "exit 0\n");
  const std::string emulator = (bin / "dosbox").string();
  const std::string searchPath = bin.string();
#endif
  using Way = dos::StartPlan::Way;
  struct Case {
    const char* what;
    std::string path;
    bool emulator;  // whether an emulator is to be found
    Way way;
    dos::ErrorCode error;
    std::string why;  // the start of plan.why
  };
  std::vector<Case> cases = {
      {"this host's program", put("own.exe", program, true), false, Way::Host, {}, ""},
      {"a program cut short", put("cut.exe", program.substr(0, 4096), true), false, Way::Refused,
       dos::ErrorCode::PermissionDenied,
#ifdef _WIN32
       "a Windows program, cut short: its "},
#else
       "an ELF program, cut short: its "},
#endif
      {"a 13-byte text file", put("vardo.exe", "hello, world\n"), true, Way::Refused, dos::ErrorCode::PermissionDenied,
       "a text file of 13 bytes, not a program"},
      {"an empty file", put("empty.exe", ""), true, Way::Refused, dos::ErrorCode::PermissionDenied,
       "an empty file, not a program: put the suite's empty.exe there"},
      {"a folder", dir.path().string(), true, Way::Refused, dos::ErrorCode::PermissionDenied, "a folder, not a program"},
      {"nothing there", (dir.path() / "none.exe").string(), true, Way::Refused, dos::ErrorCode::FileNotFound,
       "not there"},
      {"an MS-DOS program and an emulator", put("DOS.EXE", dosExeProgram("RAN.TXT")), true, Way::Emulator, {}, ""},
      {"a COM image named .exe and no emulator", put("com.exe", dosComProgram("RAN.TXT")), false, Way::Refused,
       dos::ErrorCode::PermissionDenied, "an MS-DOS program, and no DOS emulator to run it"},
  };
#ifndef _WIN32
  const std::string script = put("script.exe", "#!/bin/sh\nexit 0\n", true);
  const std::string lost = put("lost.exe", "#!" + (dir.path() / "no-shell").string() + "\nexit 0\n", true);
  const std::string plain = put("plain.exe", "#!/bin/sh\nexit 0\n");
  const std::string unexecutable = put("elf.exe", program);
  cases.push_back({"a script", script, false, Way::Host, {}, ""});
  cases.push_back({"a script whose interpreter is missing", lost, false, Way::Refused, dos::ErrorCode::FileNotFound,
                   "a script for " + (dir.path() / "no-shell").string() + ", whose interpreter " +
                       (dir.path() / "no-shell").string() + " is not there"});
  cases.push_back({"a script not executable", plain, false, Way::Refused, dos::ErrorCode::PermissionDenied,
                   "not executable: make it executable (chmod +x)"});
  cases.push_back({"an ELF program not executable", unexecutable, false, Way::Refused,
                   dos::ErrorCode::PermissionDenied, "not executable"});
  cases.push_back({"a Windows program", put("win.exe", newerExecutable(std::string("PE\0\0", 4))), true, Way::Refused,
                   dos::ErrorCode::PermissionDenied, "a Windows program, which this host cannot start"});
#else
  cases.push_back({"a script", put("script.exe", "#!/bin/sh\nexit 0\n"), false, Way::Refused,
                   dos::ErrorCode::PermissionDenied, "a script (#! line), which Windows cannot start"});
#endif
  for (const Case& c : cases) {
    fakeEnvironment = {{"PATH", c.emulator ? searchPath : (dir.path() / "nothing").string()}};
    dos::StartPlan plan = dos::startPlan(c.path, lookUp, dos::kThisHost);
    EXPECT_EQ(plan.way, c.way) << c.what << ": " << plan.why;
    if (c.way == Way::Refused) {
      EXPECT_EQ(plan.error, c.error) << c.what;
      EXPECT_EQ(plan.why.substr(0, c.why.size()), c.why) << c.what << ": " << plan.why;
    }
    if (c.way == Way::Emulator) {
      EXPECT_EQ(plan.emulator, emulator) << c.what;
    }
  }
#ifndef _WIN32
  // The start names the missing interpreter as the file not found, not the script that is there.
  fakeEnvironment = {};
  dos::Error error = dos::refusalOf(dos::startPlan(lost, lookUp, dos::kThisHost), "C:\\ABC\\vardo.exe");
  EXPECT_EQ(std::string(error.what()), "File not found: " + (dir.path() / "no-shell").string() +
                                           " (the interpreter of " + lost + ", a script for " +
                                           (dir.path() / "no-shell").string() +
                                           ", is not there: install it, or put a program that runs on this host in "
                                           "its place)");
#endif
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " | ") + word;
  return out;
}

TEST(DosProgram, EmulatorCommandMountsTheDrivesAndStartsInTheWorkingFolder) {
  struct Case {
    const char* what;
    std::map<char, std::string> drives;
    const HostConventions* host;
    std::string program;
    std::vector<std::string> arguments;
    std::string working;
    std::string expected;
  } cases[] = {
      {"a DOS installation moved as it is", {{'C', "/srv/c"}, {'A', "/media/stick/"}}, &kPosix, "/srv/c/ABC/vardo.exe",
       {}, "/srv/c/work",
       "-c | mount A \"/media/stick/\" | -c | mount C \"/srv/c\" | -c | C: | -c | cd \\WORK | -c | C:\\ABC\\VARDO.EXE | "
       "-c | exit"},
      {"arguments that are host paths become DOS paths", {{'C', "/srv/c"}, {'A', "/media/stick"}}, &kPosix,
       "/srv/c/ABC/pictview.exe", {"/media/stick/*.png", "-w", "--o", "/srv/c/ABC/_tmp/"}, "/srv/c/work",
       "-c | mount A \"/media/stick\" | -c | mount C \"/srv/c\" | -c | C: | -c | cd \\WORK | -c | "
       "C:\\ABC\\PICTVIEW.EXE A:\\*.png -w --o C:\\ABC\\_TMP\\ | -c | exit"},
      {"the deepest mapping wins", {{'C', "/srv"}, {'D', "/srv/shop"}}, &kPosix, "/srv/shop/vardo.exe", {}, "/srv/work",
       "-c | mount C \"/srv\" | -c | mount D \"/srv/shop\" | -c | C: | -c | cd \\WORK | -c | D:\\VARDO.EXE | -c | exit"},
      {"no mapping: the working folder is C:, the program's folder the next letter", {}, &kPosix,
       "/srv/shop/vardo.exe", {"A:\\X.TXT"}, "/home/op/Work Folder",
       "-c | mount C \"/home/op/Work Folder\" | -c | mount D \"/srv/shop/\" | -c | C: | -c | cd \\ | -c | "
       "D:\\VARDO.EXE A:\\X.TXT | -c | exit"},
      {"a long name on the way is not reached through the drive", {{'C', "/srv/c"}}, &kPosix,
       "/srv/c/Long Folder/plimso.exe", {}, "/srv/c/WORK",
       "-c | mount C \"/srv/c\" | -c | mount D \"/srv/c/Long Folder/\" | -c | C: | -c | cd \\WORK | -c | "
       "D:\\PLIMSO.EXE | -c | exit"},
      {"Windows: the host's own drives", {{'A', "D:\\sticks\\one"}}, &kWindows, "C:\\ABC\\galdrimo.exe", {"E:\\x"},
       "c:\\work",
       "-c | mount A \"D:\\sticks\\one\" | -c | mount C \"C:\\\" | -c | mount E \"E:\\\" | -c | C: | -c | cd \\WORK | "
       "-c | C:\\ABC\\GALDRIMO.EXE E:\\x | -c | exit"},
      {"an argument outside every drive: its folder on a drive of its own", {}, &kPosix,
       "/srv/shop/pictview.exe", {"/media/stick/*.png", "-w", "--o", "/srv/shop/_tmp/"}, "/srv/shop",
       "-c | mount C \"/srv/shop\" | -c | mount D \"/media/stick/\" | -c | C: | -c | cd \\ | -c | "
       "C:\\PICTVIEW.EXE D:\\*.png -w --o C:\\_TMP\\ | -c | exit"},
      {"an argument under a long name", {{'C', "/srv/c"}}, &kPosix, "/srv/c/ABC/pictview.exe",
       {"/srv/c/Long Folder/*.png", "/srv/c/ABC/_tmp/"}, "/srv/c/WORK",
       "-c | mount C \"/srv/c\" | -c | mount D \"/srv/c/Long Folder/\" | -c | C: | -c | cd \\WORK | -c | "
       "C:\\ABC\\PICTVIEW.EXE D:\\*.png C:\\ABC\\_TMP\\ | -c | exit"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(joined(dos::emulatorArguments(c.drives, *c.host, c.program, c.arguments, c.working)), c.expected)
        << c.what;
  // The run's own drive takes the last free letter, and the errorlevel is recorded there.
  EXPECT_EQ(joined(dos::emulatorArguments({{'C', "/srv/c"}, {'Y', "/srv/y"}}, kPosix, "/srv/c/ABC/vardo.exe", {},
                                          "/srv/c/WORK", "/tmp/kestul-dos-1")),
            "-c | mount C \"/srv/c\" | -c | mount Y \"/srv/y\" | -c | mount X \"/tmp/kestul-dos-1\" | -c | C: | "
            "-c | cd \\WORK | -c | C:\\ABC\\VARDO.EXE | -c | call X:\\LEVEL.BAT | -c | exit");
}

TEST(DosProgram, TheBatchFileRecordsEveryErrorlevel) {
  const std::string batch = dos::errorlevelBatch("Y:\\LEVEL.TXT");
  // Asked from 255 down, each level jumps to the line that records it.
  EXPECT_EQ(batch.substr(0, 11), "@echo off\r\n");
  EXPECT_LT(batch.find("if errorlevel 255 goto L255\r\n"), batch.find("if errorlevel 1 goto L1\r\n"));
  EXPECT_NE(batch.find(":L7\r\necho 7 >Y:\\LEVEL.TXT\r\ngoto end\r\n"), std::string::npos);
  EXPECT_NE(batch.find("if errorlevel 1 goto L1\r\necho 0 >Y:\\LEVEL.TXT\r\n"), std::string::npos);
  EXPECT_EQ(batch.substr(batch.size() - 6), ":end\r\n");
}

// After the emulator: the recorded errorlevel, else the emulator's own status; its complaints but
// those about sound; the run folder gone.
TEST(DosProgram, AnEmulatedRunEndsWithTheProgramsErrorlevel) {
  testing_support::TempDir dir;
  struct Case {
    const char* what;
    std::optional<std::string> record;
    int emulatorStatus;
    int status;
  } cases[] = {
      {"errorlevel 7", "7 \r\n", 0, 7},
      {"errorlevel 0", "0 \r\n", 0, 0},
      {"no record: the emulator stopped before the program ended", std::nullopt, 3, 3},
      {"a record that is no number", "x\r\n", 0, 0},
  };
  for (const Case& c : cases) {
    fs::path folder = dir.path() / "run";
    fs::create_directories(folder);
    if (c.record) testing_support::writeFile(folder / "LEVEL.TXT", *c.record);
    testing_support::writeFile(folder / "emulator.err",
                               "ALSA lib seq_hw.c:466:(snd_seq_hw_open) open /dev/snd/seq failed: No such file\n"
                               "MIXER:Can't open audio: No available audio device , running in nosound mode.\n"
                               "Exit to error: something the program met\n");
    dos::EmulatorCommand command{"dosbox", {}, folder.string(), (folder / "emulator.err").string()};
    dos::EmulatorEnd end = dos::finishEmulatorRun(command, c.emulatorStatus);
    EXPECT_EQ(end.status, c.status) << c.what;
    EXPECT_EQ(end.complaints, "Exit to error: something the program met\n") << c.what;
    EXPECT_FALSE(fs::exists(folder)) << c.what;
  }
}

TEST(DosProgram, FindsTheEmulatorNamedInTheEnvironmentOrDosboxInPath) {
#ifdef _WIN32
  GTEST_SKIP() << "the emulators here are shell scripts";
#endif
  testing_support::TempDir dir;
  fs::path bin = dir.path() / "bin";
  testing_support::writeScript(bin / "dosbox", "exit 0\n");
  testing_support::writeScript(bin / "my-emulator", "exit 0\n");
  testing_support::writeFile(dir.path() / "other" / "dosbox", "not executable");
  std::string path = (dir.path() / "other").string() + ":" + bin.string();

  fakeEnvironment = {{"PATH", path}};
  EXPECT_EQ(dos::findEmulator(lookUp, kPosix), (bin / "dosbox").string()) << "an unexecutable one is passed over";
  fakeEnvironment = {{"PATH", path}, {"DOS_EMULATOR", "my-emulator"}};
  EXPECT_EQ(dos::findEmulator(lookUp, kPosix), (bin / "my-emulator").string());
  fakeEnvironment = {{"PATH", ""}, {"DOS_EMULATOR", (bin / "my-emulator").string()}};
  EXPECT_EQ(dos::findEmulator(lookUp, kPosix), (bin / "my-emulator").string());
  fakeEnvironment = {{"PATH", path}, {"DOS_EMULATOR", (dir.path() / "missing").string()}};
  EXPECT_EQ(dos::findEmulator(lookUp, kPosix), std::nullopt) << "a named emulator that is not there is none";
  fakeEnvironment = {{"PATH", (dir.path() / "other").string()}};
  EXPECT_EQ(dos::findEmulator(lookUp, kPosix), std::nullopt);
}

}  // namespace
