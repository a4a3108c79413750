#include "platform/dos/dos_program.h"

#include <gtest/gtest.h>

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
      {"PLIMSO.EXE", dosComProgram("RAN.TXT"), false},  // a COM image is told by its name alone
      {"WINDOWS.EXE", newerExecutable(std::string("PE\0\0", 4)), false},
      {"WIN16.EXE", newerExecutable("NE"), false},
      {"OS2.EXE", newerExecutable("LX"), false},
      {"ELF.COM", "\x7f" "ELF\x02\x01\x01", false},
      {"SCRIPT.COM", "#!/bin/sh\nexit 0\n", false},
      {"EMPTY.COM", "", false},
      {"TOOBIG.COM", std::string(65281, '\x90'), false},
      {"vardo.exe", "\x7f" "ELF\x02\x01\x01", false},
      {"M", "M", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos::isDosProgramImage(c.name, c.image, c.image.size()), c.dos) << c.name;
}

TEST(DosProgram, ReadsTheFileItselfToDecide) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir.path() / "VARDO.EXE", dosExeProgram("RAN.TXT"));
  testing_support::writeFile(dir.path() / "notes.txt", "plain text");
  EXPECT_TRUE(dos::isDosProgramFile((dir.path() / "VARDO.EXE").string()));
  EXPECT_FALSE(dos::isDosProgramFile((dir.path() / "notes.txt").string()));
  EXPECT_FALSE(dos::isDosProgramFile((dir.path() / "missing.exe").string()));
  EXPECT_FALSE(dos::isDosProgramFile(dir.path().string()));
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
  };
  for (const Case& c : cases)
    EXPECT_EQ(joined(dos::emulatorArguments(c.drives, *c.host, c.program, c.arguments, c.working)), c.expected)
        << c.what;
}

std::map<std::string, std::string> fakeEnvironment;
std::string lookUp(const char* name) {
  auto found = fakeEnvironment.find(name);
  return found == fakeEnvironment.end() ? "" : found->second;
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
