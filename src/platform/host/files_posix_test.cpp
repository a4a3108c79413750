#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "support/errors.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::errorOf;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// A folder tree with a stick mapped to drive A:
//   Stick/Optim1.txt, Stick/Optimization 2026.txt, My Folder/a.dat
class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "Stick");
    fs::create_directories(dir.path() / "My Folder");
    writeFile(dir.path() / "Stick" / "Optim1.txt", "optim1");
    writeFile(dir.path() / "Stick" / "Optimization 2026.txt", "long");
    writeFile(dir.path() / "My Folder" / "a.dat", "a");
    ::setenv("DOS_DRIVE_A", (dir.path() / "Stick").c_str(), 1);
    ::unsetenv("DOS_DRIVE_B");
  }
  void TearDown() override { ::unsetenv("DOS_DRIVE_A"); }

  std::string root() const { return dir.path().string(); }

  TempDir dir;
  std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
};

TEST_F(HostFiles, ResolvesDosPaths) {
  const struct {
    std::string path;
    std::string contents;
  } cases[] = {
      {"A:\\OPTIM1.TXT", "optim1"},                  // mapped drive, case-insensitive file
      {"a:/optim1.txt", "optim1"},                   // lower-case drive letter, "/" separator
      {"A:OPTIM1.TXT", "optim1"},                    // drive without separator: its root
      {"A:\\OPTIMI~1.TXT", "long"},                  // alias back to the long host name
      {"A:\\optimization 2026.TXT", "long"},         // long name itself, any case
      {root() + "/stick\\Optim1.TXT", "optim1"},     // mixed separators, folder in another case
      {root() + "\\STICK\\optim1.txt", "optim1"},    // a host path written with "\" throughout
      {root() + "/My Folder/A.DAT", "a"},            // a blank in a folder name
      {root() + "/MY FOLDER/a.dat", "a"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<dos::InputFile> in;
    ASSERT_NO_THROW(in = files->openInput(c.path)) << c.path;
    char buffer[32];
    size_t got = in->read(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got), c.contents) << c.path;
  }
}

TEST_F(HostFiles, TellsMissingFileFromMissingFolder) {
  const struct {
    std::string path;
    dos::ErrorCode code;
  } cases[] = {
      {"B:\\X.TXT", dos::ErrorCode::PathNotFound},  // a drive that is mapped nowhere
      {"A:\\MISSING.TXT", dos::ErrorCode::FileNotFound},
      {"A:\\NOFOLDER\\X.TXT", dos::ErrorCode::PathNotFound},
      {root() + "/Stick/missing.txt", dos::ErrorCode::FileNotFound},
      {root() + "/nofolder/x.txt", dos::ErrorCode::PathNotFound},
      {root() + "/nofolder/deeper/x.txt", dos::ErrorCode::PathNotFound},
      {root() + "/Stick/Optim1.txt/x", dos::ErrorCode::PathNotFound},  // a file on the way
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf([&] { files->openInput(c.path); }), c.code) << c.path;
    EXPECT_EQ(errorOf([&] { files->remove(c.path); }), c.code) << c.path;
  }
}

TEST_F(HostFiles, NewFileKeepsItsNameAsWritten) {
  auto out = files->openOutput(root() + "/STICK/NewFile.Txt", dos::OpenMode::Output);
  out->write("new");
  out->close();
  EXPECT_EQ(readFile(dir.path() / "Stick" / "NewFile.Txt"), "new");
  EXPECT_FALSE(fs::exists(dir.path() / "STICK"));
}

// Skipping seeks in a file and reads past the bytes of a pipe; either way it stops at the end.
TEST_F(HostFiles, SkipMovesOnToTheEndAndNoFurther) {
  const fs::path file = dir.path() / "skip.dat";
  const fs::path fifo = dir.path() / "skip.fifo";
  writeFile(file, "0123456789");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { writeFile(fifo, "0123456789"); });
  for (const fs::path& path : {file, fifo}) {
    SCOPED_TRACE(path.string());
    std::unique_ptr<dos::InputFile> in = files->openInput(path.string());
    char bytes[4] = {};
    EXPECT_EQ(in->skip(3), 3u);
    ASSERT_EQ(in->read(bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "34");
    EXPECT_EQ(in->skip(UINT64_MAX), 5u);
    EXPECT_EQ(in->skip(1), 0u);
    EXPECT_EQ(in->read(bytes, sizeof bytes), 0u);
  }
  writer.join();
}

TEST_F(HostFiles, OutputEmptiesAnExistingFile) {
  auto out = files->openOutput("A:\\optim1.txt", dos::OpenMode::Output);
  out->write("x");
  out->close();
  EXPECT_EQ(readFile(dir.path() / "Stick" / "Optim1.txt"), "x");
}

// A file rewritten holds what was written and nothing of what it held before, however it ends:
// closed, dropped unclosed (as by an error on the way) or cut back on the way.
TEST_F(HostFiles, RewriteLeavesWhatWasWrittenAndNothingBehindIt) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no such file
    bool closed;
    bool cutBack;  // "new" written, cut back to "ne", then "w!"
  };
  const Case cases[] = {
      {"a new file", std::nullopt, true, false},
      {"a longer file, closed", std::string(300000, 'o'), true, false},
      {"a longer file, dropped", std::string(300000, 'o'), false, false},
      {"a shorter file", "o", true, false},
      {"a longer file, cut back on the way", "old bytes", true, true},
      {"a longer file, cut back and dropped", "old bytes", false, true},
  };
  const fs::path host = dir.path() / "My Folder" / "b.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(host);
    if (c.before) writeFile(host, *c.before);
    {
      auto out = files->openOutput(root() + "/My Folder/b.dat", dos::OpenMode::Rewrite);
      out->write("new");
      if (c.cutBack) {
        out->truncate(2);
        out->write("w!");
      }
      EXPECT_EQ(out->length(), c.cutBack ? 4u : 3u);
      if (c.closed) out->close();
    }
    EXPECT_EQ(readFile(host), c.cutBack ? "new!" : "new");
  }
}

TEST_F(HostFiles, AppendStartsAtTheFirstEndMarkAmongTheLast128Bytes) {
  const std::string early = "a\x1A" + std::string(200, 'b');  // the mark lies before the last 128 bytes
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"", "+"},
      {"abc", "abc+"},
      {"abc\x1A", "abc+"},
      {"abc\x1A" "def\x1A", "abc+"},
      {early, early + "+"},
      {std::string(300, 'c') + "\x1A", std::string(300, 'c') + "+"},
      // The window's edges: a mark 128 bytes from the end is among the last 128, one 129 bytes back is not.
      {"x\x1A" + std::string(127, 'b'), "x+"},
      {"\x1A" + std::string(128, 'b'), "\x1A" + std::string(128, 'b') + "+"},
  };
  for (const auto& c : cases) {
    writeFile(dir.path() / "log.dat", c.before);
    auto out = files->openOutput(root() + "/log.dat", dos::OpenMode::Append);
    EXPECT_EQ(out->length(), c.after.size() - 1);
    out->write("+");
    out->close();
    EXPECT_EQ(readFile(dir.path() / "log.dat"), c.after) << c.before.size() << " bytes before";
  }
}

TEST_F(HostFiles, AppendCreatesAMissingFile) {
  auto out = files->openOutput(root() + "/new.dat", dos::OpenMode::Append);
  out->write("x");
  out->close();
  EXPECT_EQ(readFile(dir.path() / "new.dat"), "x");
}

TEST_F(HostFiles, RenameNeverOverwrites) {
  writeFile(dir.path() / "Stick" / "02.vel", "two");
  EXPECT_EQ(errorOf([&] { files->rename("A:\\02.VEL", "A:\\OPTIM1.TXT"); }), dos::ErrorCode::FileAlreadyExists);
  EXPECT_EQ(readFile(dir.path() / "Stick" / "02.vel"), "two");
  EXPECT_EQ(readFile(dir.path() / "Stick" / "Optim1.txt"), "optim1");

  EXPECT_EQ(errorOf([&] { files->rename("A:\\03.VEL", "A:\\04.VEL"); }), dos::ErrorCode::FileNotFound);

  EXPECT_EQ(errorOf([&] { files->rename("A:\\02.VEL", root() + "/My Folder/01.vel"); }), std::nullopt);
  EXPECT_EQ(readFile(dir.path() / "My Folder" / "01.vel"), "two");
  EXPECT_FALSE(fs::exists(dir.path() / "Stick" / "02.vel"));
}

TEST_F(HostFiles, ReplaceMovesOverAnExistingFile) {
  writeFile(dir.path() / "parambas.tmp", "new");
  writeFile(dir.path() / "parambas.dat", "old");
  files->replace(root() + "/PARAMBAS.TMP", root() + "/parambas.dat");
  EXPECT_EQ(readFile(dir.path() / "parambas.dat"), "new");
  EXPECT_FALSE(fs::exists(dir.path() / "parambas.tmp"));
}

TEST_F(HostFiles, ExistsAndIsFolderTellFilesFromFolders) {
  EXPECT_TRUE(files->exists("A:\\OPTIM1.TXT"));
  EXPECT_FALSE(files->exists(root() + "/stick"));
  EXPECT_TRUE(files->isFolder(root() + "/stick"));
  EXPECT_TRUE(files->isFolder("A:\\"));
  EXPECT_FALSE(files->isFolder("A:\\OPTIM1.TXT"));
  EXPECT_FALSE(files->exists("A:\\NOFOLDER\\X.TXT"));
}

TEST_F(HostFiles, ListsEntriesWithShortNames) {
  std::vector<dos::DirEntry> entries = files->list(root());
  ASSERT_EQ(entries.size(), 2u);
  for (const dos::DirEntry& entry : entries) {
    EXPECT_TRUE(entry.isDirectory) << entry.hostName;
    EXPECT_EQ(entry.shortName, entry.hostName == "Stick" ? "STICK" : "MYFOLD~1");
  }
  std::vector<dos::DirEntry> stick = files->list("a:");
  ASSERT_EQ(stick.size(), 2u);
  for (const dos::DirEntry& entry : stick) {
    EXPECT_FALSE(entry.isDirectory);
    EXPECT_EQ(entry.shortName, entry.hostName == "Optim1.txt" ? "OPTIM1.TXT" : "OPTIMI~1.TXT");
    EXPECT_EQ(entry.size, entry.hostName == "Optim1.txt" ? 6u : 4u);
  }
  EXPECT_EQ(errorOf([&] { files->list(root() + "/nofolder"); }), dos::ErrorCode::PathNotFound);
}

// What each entry is, links followed, and what can be opened as a regular file: only a regular file,
// and no open ever waits (a FIFO without a writer) or hands out a device.
TEST_F(HostFiles, OnlyARegularFileIsOpenedAsOneAndEveryEntryTellsWhatItIs) {
  const fs::path stick = dir.path() / "Stick";
  ASSERT_EQ(::mkfifo((stick / "fifo.txt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", stick / "zero.txt");
  fs::create_symlink(dir.path() / "nowhere", stick / "lost.txt");
  fs::create_symlink("loop.txt", stick / "loop.txt");
  fs::create_symlink("Optim1.txt", stick / "link.txt");
  fs::create_directories(stick / "folder.txt");
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (stick / "sock.txt").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct {
    const char* name;
    dos::EntryKind kind;
    std::optional<dos::ErrorCode> opening;  // what openRegularFile throws
  } cases[] = {
      {"Optim1.txt", dos::EntryKind::Regular, std::nullopt},
      {"link.txt", dos::EntryKind::Regular, std::nullopt},
      {"folder.txt", dos::EntryKind::Folder, dos::ErrorCode::PathFileAccessError},
      {"fifo.txt", dos::EntryKind::Other, dos::ErrorCode::PathFileAccessError},
      {"zero.txt", dos::EntryKind::Other, dos::ErrorCode::PathFileAccessError},
      {"sock.txt", dos::EntryKind::Other, dos::ErrorCode::PathFileAccessError},
      {"lost.txt", dos::EntryKind::Dangling, dos::ErrorCode::FileNotFound},
      {"loop.txt", dos::EntryKind::Loop, dos::ErrorCode::PathFileAccessError},
  };
  std::map<std::string, dos::EntryKind> listed;
  for (const dos::DirEntry& entry : files->list("A:\\")) listed[entry.hostName] = entry.kind;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listed.at(c.name), c.kind);
    const std::string path = "A:\\" + std::string(c.name);
    const auto error = errorOf([&] { files->openRegularFile(path); });
    EXPECT_EQ(error.has_value(), c.opening.has_value()) << (error ? error->what() : "opened");
    if (error && c.opening) {
      EXPECT_EQ(*error, *c.opening);
      EXPECT_EQ(error->path(), path);
    }
    EXPECT_EQ(files->identify(path).has_value(), c.kind == dos::EntryKind::Regular);
    EXPECT_EQ(files->exists(path), c.kind == dos::EntryKind::Regular);
  }
  ::close(socket);
}

// A file is the same file under another name, and another file under the same name once it is
// written anew beside it and moved over it; its size is the one it has when looked at.
TEST_F(HostFiles, AFileKeepsItsIdentityUnderAnotherNameAndANewFileHasItsOwn) {
  const std::optional<dos::FileIdentity> first = files->identify("A:\\OPTIM1.TXT");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 6u);
  files->rename("A:\\OPTIM1.TXT", "A:\\moved.txt");
  const std::optional<dos::FileIdentity> moved = files->identify("A:\\MOVED.TXT");
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(*moved, *first);
  writeFile(dir.path() / "Stick" / "new.txt", "other");
  fs::rename(dir.path() / "Stick" / "new.txt", dir.path() / "Stick" / "moved.txt");
  const std::optional<dos::FileIdentity> replaced = files->identify("A:\\MOVED.TXT");
  ASSERT_TRUE(replaced.has_value());
  EXPECT_FALSE(replaced->sameFile(*first));
  EXPECT_EQ(replaced->size, 5u);
  EXPECT_EQ(errorOf([&] { files->identify("A:\\GONE.TXT"); }), dos::ErrorCode::FileNotFound);
  EXPECT_EQ(errorOf([&] { files->identify("A:\\NOFOLDER\\X.TXT"); }), dos::ErrorCode::PathNotFound);
}

// What the file services say to `attempt` as a user who is not root (root may write everywhere): as
// root the attempt runs in a child process that has taken another user's rights first.
std::optional<dos::ErrorCode> errorAsAnotherUser(const std::function<void(dos::FileSystem&)>& attempt) {
  auto run = [&]() -> int {
    std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
    const auto error = errorOf([&] { attempt(*files); });
    return error ? error->exitStatus() : 0;
  };
  if (::geteuid() != 0) {
    const int status = run();
    return status == 0 ? std::nullopt : std::optional(static_cast<dos::ErrorCode>(status));
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    ::_exit(run());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 1) << "no other user to be";
  return WEXITSTATUS(status) == 0 ? std::nullopt : std::optional(static_cast<dos::ErrorCode>(WEXITSTATUS(status)));
}

// A new file in a folder that may not be written to is "Permission denied", whether a file of that
// name was looked for or not; so is an old file there that is read-only.
TEST_F(HostFiles, ANewFileInAFolderThatMayNotBeWrittenToIsPermissionDenied) {
  const fs::path readOnly = dir.path() / "ro";
  fs::create_directories(readOnly);
  writeFile(readOnly / "old.dat", "old");
  fs::permissions(readOnly / "old.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);
  fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  for (const char* name : {"new.dat", "old.dat"}) {
    SCOPED_TRACE(name);
    for (dos::OpenMode mode : {dos::OpenMode::Output, dos::OpenMode::Append}) {
      EXPECT_EQ(errorAsAnotherUser([&](dos::FileSystem& files) { files.openOutput((readOnly / name).string(), mode); }),
                dos::ErrorCode::PermissionDenied);
    }
  }
  fs::permissions(readOnly, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
