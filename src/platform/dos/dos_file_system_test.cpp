// The DOS file layer over host primitives that a test changes, and what it does the same on every host.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dos/command_interpreter.h"
#include "platform/dos/error.h"
#include "platform/dos/forwarding_files.h"
#include "support/errors.h"
#include "support/fakes.h"
#include "support/test_support.h"

namespace dos {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The host's primitives, but another program takes the file to be moved away between the flush and
// the move, as a second import on the same installation can.
class SourceTakenBeforeTheMove final : public ForwardingHostFiles {
 public:
  HostError move(const std::string& from, const std::string& to, bool overwrite) override {
    host().remove(from);
    return host().move(from, to, overwrite);
  }
};

// The host's primitives, looked up one component at a time as on a host that ignores letter case.
class ComponentByComponent final : public ForwardingHostFiles {
 public:
  bool findsNamesAsWritten() const override { return false; }
};

// Where the host finds names only as written, a path that is there so is looked at once as a whole;
// it must resolve as the lookup one component at a time does, and so must every path that is not.
TEST(DosFileSystem, APathFoundAsWrittenResolvesAsTheLookupComponentByComponent) {
  TempDir dir;
  fs::create_directories(dir.path() / "Dir" / "Sub");
  writeFile(dir.path() / "Dir" / "Sub" / "file.txt", "file");
  writeFile(dir.path() / "Dir" / "Sub" / "Long name.txt", "long");
  writeFile(dir.path() / "Dir" / "Twin.txt", "mixed");
  std::error_code noLinks;
  fs::create_directory_symlink("Sub", dir.path() / "Dir" / "link", noLinks);
#ifndef _WIN32
  writeFile(dir.path() / "Dir" / "TWIN.TXT", "capitals");  // a twin only a case-sensitive host holds
#endif
  setEnvironment("DOS_DRIVE_A", (dir.path() / "Dir").string());
  setEnvironment("DOS_DRIVE_B", (dir.path() / "gone").string());
  const std::string root = dir.prefix();
  const std::string paths[] = {
      root + "Dir/Sub/file.txt",       root + "DIR\\SUB\\FILE.TXT",    root + "Dir/Sub/LONGNA~1.TXT",
      root + "Dir/Sub/Long name.txt",  root + "Dir/Sub/new.txt",        root + "Dir/Nope/x.txt",
      root + "Dir/Sub/../Sub/file.txt", root + "Dir/./Sub/FILE.txt",     root + "Dir/Sub/file.txt/x",
      root + "Dir/TWIN.TXT",           root + "Dir/Twin.txt",           root + "Dir/twin.txt",
      root + "Dir/link/file.txt",      root + "Dir/Sub",                "A:\\SUB\\FILE.TXT",
      "A:\\Sub\\file.txt",           "A:Twin.txt",                    "A:\\",
      "B:\\X.TXT",                     "B:",
  };
  std::unique_ptr<FileSystem> asWritten = makeHostFileSystem();
  std::unique_ptr<FileSystem> oneByOne = makeDosFileSystem(std::make_unique<ComponentByComponent>());
  for (const std::string& path : paths) {
    EXPECT_EQ(asWritten->hostPath(path), oneByOne->hostPath(path)) << path;
    EXPECT_EQ(asWritten->exists(path), oneByOne->exists(path)) << path;
    EXPECT_EQ(asWritten->isFolder(path), oneByOne->isFolder(path)) << path;
    EXPECT_EQ(errorOf([&] { asWritten->openInput(path); }), errorOf([&] { oneByOne->openInput(path); })) << path;
  }
  unsetEnvironment("DOS_DRIVE_A");
  unsetEnvironment("DOS_DRIVE_B");
}

// A file that comes, goes or changes its letter case between two calls is found as it stands at each.
TEST(DosFileSystem, EachCallFindsTheFolderAsItStandsThen) {
  TempDir dir;
  std::unique_ptr<FileSystem> files = makeHostFileSystem();
  const std::string path = dir.prefix() + "NEW.TXT";
  EXPECT_FALSE(files->exists(path));
  writeFile(dir.path() / "NEW.TXT", "1");
  EXPECT_TRUE(files->exists(path));
  fs::rename(dir.path() / "NEW.TXT", dir.path() / "new.txt");
  EXPECT_TRUE(files->exists(path));
#ifndef _WIN32
  // A host that ignores letter case keeps a name's case as its file system does (Wine: as it was).
  EXPECT_EQ(files->hostPath(path), (dir.path() / "new.txt").string());
#endif
  fs::remove(dir.path() / "new.txt");
  EXPECT_FALSE(files->exists(path));
  EXPECT_EQ(errorOf([&] { files->openInput(path); }), ErrorCode::FileNotFound);
}

// The host's primitives, each folder's names in alphabetical order (as NTFS and Wine give them), so
// that a name added later may come before those there already.
class AlphabeticalFolders final : public ForwardingHostFiles {
 public:
  std::vector<HostEntry> entries(const std::string& folder, bool withStatus, HostError& error) override {
    std::vector<HostEntry> entries = host().entries(folder, withStatus, error);
    std::sort(entries.begin(), entries.end(), [](const HostEntry& a, const HostEntry& b) { return a.name < b.name; });
    return entries;
  }
};

// An alias keeps meaning the file it was given to: a long name that comes into the folder later, even
// one listed before it, gets the next number, and an alias whose file is gone is given to no other.
TEST(DosFileSystem, AnAliasKeepsMeaningItsFileWhateverComesIntoTheFolderLater) {
  TempDir dir;
  writeFile(dir.path() / "Optimization M.txt", "M");
  std::unique_ptr<FileSystem> files = makeDosFileSystem(std::make_unique<AlphabeticalFolders>());
  const std::string folder = dir.prefix();
  auto aliases = [](FileSystem& of, const std::string& folder) {
    std::map<std::string, std::string> shown;
    for (const DirEntry& entry : of.list(folder)) shown[entry.hostName] = entry.shortName;
    return shown;
  };
  auto contents = [&](const std::string& name) {
    std::unique_ptr<InputFile> in = files->openInput(folder + name);
    char byte = 0;
    return in->read(&byte, 1) == 1 ? std::string(1, byte) : std::string();
  };
  EXPECT_EQ(aliases(*files, folder), (std::map<std::string, std::string>{{"Optimization M.txt", "OPTIMI~1.TXT"}}));

  writeFile(dir.path() / "Optimization A.txt", "A");
  EXPECT_EQ(contents("OPTIMI~1.TXT"), "M");
  EXPECT_EQ(contents("OPTIMI~2.TXT"), "A");
  EXPECT_EQ(aliases(*files, folder), (std::map<std::string, std::string>{{"Optimization A.txt", "OPTIMI~2.TXT"},
                                                                         {"Optimization M.txt", "OPTIMI~1.TXT"}}));

  files->remove(folder + "OPTIMI~1.TXT");
  EXPECT_EQ(readFile(dir.path() / "Optimization A.txt"), "A");
  writeFile(dir.path() / "Optimization B.txt", "B");
  EXPECT_EQ(errorOf([&] { files->openInput(folder + "OPTIMI~1.TXT"); }), ErrorCode::FileNotFound);
  EXPECT_EQ(aliases(*files, folder), (std::map<std::string, std::string>{{"Optimization A.txt", "OPTIMI~2.TXT"},
                                                                         {"Optimization B.txt", "OPTIMI~3.TXT"}}));
  // Another run (another file layer) numbers the folder afresh, in its order.
  std::unique_ptr<FileSystem> nextRun = makeDosFileSystem(std::make_unique<AlphabeticalFolders>());
  EXPECT_EQ(aliases(*nextRun, folder), (std::map<std::string, std::string>{{"Optimization A.txt", "OPTIMI~1.TXT"},
                                                                           {"Optimization B.txt", "OPTIMI~2.TXT"}}));
}

// The host's primitives, except that the folder `unreadable` cannot be read, with `failure`.
class UnreadableFolder final : public ForwardingHostFiles {
 public:
  static constexpr HostError kIoError = 0x7fff0003;
  static constexpr HostError kNoPermission = 0x7fff0004;
  UnreadableFolder(std::string unreadable, HostError failure) : unreadable_(std::move(unreadable)), failure_(failure) {}

  ErrorCode errorCode(HostError error) const override {
    if (error == kIoError) return ErrorCode::DeviceIoError;
    if (error == kNoPermission) return ErrorCode::PermissionDenied;
    return ForwardingHostFiles::errorCode(error);
  }
  std::vector<HostEntry> entries(const std::string& folder, bool withStatus, HostError& error) override {
    std::vector<HostEntry> entries = host().entries(folder, withStatus, error);
    if (fs::path(folder) != fs::path(unreadable_)) return entries;
    error = failure_;
    entries.resize(entries.size() / 2);  // the reading broke off half-way
    return entries;
  }

 private:
  std::string unreadable_;
  HostError failure_;
};

// A folder that cannot be read is no empty folder: listing it, or looking a name up in it, is its error.
TEST(DosFileSystem, AFolderThatCannotBeReadIsItsErrorNotAnEmptyFolder) {
  const struct {
    HostError failure;
    ErrorCode code;
  } cases[] = {{UnreadableFolder::kIoError, ErrorCode::DeviceIoError},
               {UnreadableFolder::kNoPermission, ErrorCode::PermissionDenied}};
  for (const auto& c : cases) {
    SCOPED_TRACE(errorName(c.code));
    TempDir dir;
    fs::create_directories(dir.path() / "stick");
    writeFile(dir.path() / "stick" / "Optimization M.txt", "M");
    writeFile(dir.path() / "stick" / "b.txt", "B");
    std::unique_ptr<FileSystem> files =
        makeDosFileSystem(std::make_unique<UnreadableFolder>((dir.path() / "stick").string(), c.failure));
    const std::string stick = dir.prefix() + "stick";
    EXPECT_EQ(errorOf([&] { files->list(stick); }), c.code);
    const std::string alias = stick + "/OPTIMI~1.TXT";
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { files->openInput(alias); }, [&] { files->remove(alias); }, [&] { files->identify(alias); }}) {
      const auto error = errorOf(call);
      EXPECT_EQ(error, c.code);
      if (error) {
        EXPECT_EQ(error->path(), alias);
      }
    }
    // A question is only answered: there is no such file to be seen.
    EXPECT_FALSE(files->exists(alias));
    // A name found as it is needs no reading of its folder.
    EXPECT_EQ(errorOf([&] { files->openInput(stick + "/b.txt"); }), std::nullopt);
  }
}

TEST(DosFileSystem, AReplaceWhoseFileVanishedNamesThatFileNotTheOneItWasToReplace) {
  TempDir dir;
  writeFile(dir.path() / "parambas.tmp", "new");
  writeFile(dir.path() / "parambas.dat", "old");
  std::unique_ptr<FileSystem> files = makeDosFileSystem(std::make_unique<SourceTakenBeforeTheMove>());
  const auto error = errorOf([&] { files->replace(dir.prefix() + "parambas.tmp", dir.prefix() + "parambas.dat"); });
  ASSERT_EQ(error, ErrorCode::FileNotFound) << "the replace went through";
  EXPECT_EQ(error->path(), dir.prefix() + "parambas.tmp");
  EXPECT_EQ(readFile(dir.path() / "parambas.dat"), "old");
}

// The host's primitives, except that a move that replaces a file fails as between two file systems,
// and the step named in `failing` fails as on a full disk.
class TwoDevices final : public ForwardingHostFiles {
 public:
  static constexpr HostError kCrossDevice = 0x7fff0001;
  static constexpr HostError kDiskFull = 0x7fff0002;
  enum class Step { None, CreateCopy, WriteCopy, MoveCopy };

  explicit TwoDevices(Step failing) : failing_(failing) {}

  bool isCrossDevice(HostError error) const override { return error == kCrossDevice; }
  ErrorCode errorCode(HostError error) const override {
    return error == kDiskFull ? ErrorCode::DiskFull : ForwardingHostFiles::errorCode(error);
  }
  std::unique_ptr<HostOutputFile> openOutput(const std::string& path, const std::string& dosPath, OpenMode mode,
                                             HostError& error) override {
    if (failing_ == Step::CreateCopy) {
      error = kDiskFull;
      return nullptr;
    }
    auto file = host().openOutput(path, dosPath, mode, error);
    if (failing_ != Step::WriteCopy || file == nullptr) return file;
    file->write("part");  // then the disk is full
    return std::make_unique<Full>(std::move(file));
  }
  HostError move(const std::string& from, const std::string& to, bool overwrite) override {
    if (overwrite && ++replacingMoves_ == 1) return kCrossDevice;
    if (failing_ == Step::MoveCopy) return kDiskFull;
    return host().move(from, to, overwrite);
  }

 private:
  // An open file whose every write fails as on a full disk.
  class Full final : public HostOutputFile {
   public:
    explicit Full(std::unique_ptr<HostOutputFile> inner) : inner_(std::move(inner)) {}
    void write(std::string_view) override { throw Error(ErrorCode::DiskFull, inner_->path()); }
    void sync() override { inner_->sync(); }
    uint64_t length() override { return inner_->length(); }
    void truncate(uint64_t length) override { inner_->truncate(length); }
    void close() override { inner_->close(); }
    const std::string& path() const override { return inner_->path(); }
    uint64_t size() override { return inner_->size(); }
    size_t readAt(uint64_t offset, char* buffer, size_t size) override { return inner_->readAt(offset, buffer, size); }

   private:
    std::unique_ptr<HostOutputFile> inner_;
  };

  Step failing_;
  int replacingMoves_ = 0;
};

TEST(DosFileSystem, ReplaceAcrossFileSystemsIsWholeOrNothing) {
  using Step = TwoDevices::Step;
  const struct {
    Step failing;
    std::optional<ErrorCode> error;
  } cases[] = {
      {Step::None, std::nullopt},
      {Step::CreateCopy, ErrorCode::DiskFull},
      {Step::WriteCopy, ErrorCode::DiskFull},
      {Step::MoveCopy, ErrorCode::DiskFull},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir.path() / "_tmp");
    fs::create_directories(dir.path() / "_dat");
    writeFile(dir.path() / "_tmp" / "parambas.tmp", "new parameters");
    writeFile(dir.path() / "_dat" / "parambas.dat", "old parameters");
    auto files = makeDosFileSystem(std::make_unique<TwoDevices>(c.failing));
    std::optional<ErrorCode> error;
    std::string named;
    try {
      files->replace(dir.prefix() + "_tmp\\parambas.tmp", dir.prefix() + "_dat\\parambas.dat");
    } catch (const Error& e) {
      error = e.code();
      named = e.path();
    }
    SCOPED_TRACE(static_cast<int>(c.failing));
    EXPECT_EQ(error, c.error);
    if (!c.error) {
      EXPECT_EQ(readFile(dir.path() / "_dat" / "parambas.dat"), "new parameters");
      EXPECT_FALSE(fs::exists(dir.path() / "_tmp" / "parambas.tmp"));
    } else {
      EXPECT_EQ(named, dir.prefix() + "_dat\\parambas.dat");
      EXPECT_EQ(readFile(dir.path() / "_dat" / "parambas.dat"), "old parameters");
      EXPECT_EQ(readFile(dir.path() / "_tmp" / "parambas.tmp"), "new parameters");
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path() / "_dat")) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"parambas.dat"});
  }
}

// A file that the programs delete or replace goes even when it is read-only (chmod 0444 on POSIX, the
// read-only attribute on Windows): the stick's export after registration, its drawings (deleted by
// `del`), parambas.dat, the stage files.
TEST(DosFileSystem, ReadOnlyFilesAreDeletedAndReplaced) {
  const struct {
    const char* what;
    std::function<void(FileSystem&, const std::string& file, const std::string& folder)> action;
    const char* after;  // the file's contents afterwards; nullptr when it is gone
  } cases[] = {
      {"remove", [](FileSystem& files, const std::string& file, const std::string&) { files.remove(file); }, nullptr},
      {"replace",
       [](FileSystem& files, const std::string& file, const std::string& folder) {
         files.replace(folder + "parambas.tmp", file);
       },
       "new"},
      {"output",
       [](FileSystem& files, const std::string& file, const std::string&) {
         auto out = files.openOutput(file, OpenMode::Output);
         out->write("new");
         out->close();
       },
       "new"},
      {"del", [](FileSystem& files, const std::string&, const std::string& folder) {
         RecordingScreen screen;
         RecordingProcesses processes;
         makeCommandInterpreter(files, screen, processes)->run(Command{{"del", folder + "*.BMP"}});
         EXPECT_EQ(screen.lines, std::vector<std::string>{});
       },
       nullptr},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.path() / "parambas.tmp", "new");
    fs::path file = dir.path() / "X.BMP";
    writeFile(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto files = makeHostFileSystem();
    EXPECT_NO_THROW(c.action(*files, dir.prefix() + "X.BMP", dir.prefix())) << c.what;
    if (c.after == nullptr)
      EXPECT_FALSE(fs::exists(file)) << c.what;
    else
      EXPECT_EQ(readFile(file), c.after) << c.what;
    if (fs::exists(file)) fs::permissions(file, fs::perms::owner_all);
  }
}

// Positional reads of a host file: several threads at once, each at its own offsets, none of them
// moving the position that read and skip go on from; short only at the end, nothing past it.
TEST(DosFileSystem, ReadsAtAnOffsetFromSeveralThreadsAtOnce) {
  TempDir dir;
  std::string bytes(300000, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  writeFile(dir.path() / "alakopa.dat", bytes);
  auto files = makeHostFileSystem();
  std::unique_ptr<InputFile> in = files->openInput(dir.prefix() + "alakopa.dat");
  ASSERT_TRUE(in->readsAt());
  char first[10];
  ASSERT_EQ(in->read(first, 5), 5u);
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      std::vector<char> buffer(70000);
      for (size_t offset = t * 997; offset < bytes.size(); offset += 40000 + t) {
        const size_t got = in->readAt(offset, buffer.data(), buffer.size());
        const size_t expected = std::min(buffer.size(), bytes.size() - offset);
        if (got == 0 || got > expected || std::string_view(buffer.data(), got) != std::string_view(bytes).substr(offset, got))
          ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  char past;
  EXPECT_EQ(in->readAt(bytes.size(), &past, 1), 0u);
  EXPECT_EQ(in->readAt(bytes.size() + 12345, &past, 1), 0u);
  EXPECT_EQ(in->readAt(bytes.size() - 1, first + 9, 10), 1u);
  EXPECT_EQ(first[9], bytes.back());
  ASSERT_EQ(in->read(first, 5), 5u);
  EXPECT_EQ(std::string_view(first, 5), std::string_view(bytes).substr(5, 5));
  EXPECT_EQ(in->skip(100), 100u);
  ASSERT_EQ(in->read(first, 5), 5u);
  EXPECT_EQ(std::string_view(first, 5), std::string_view(bytes).substr(110, 5));
}

}  // namespace
}  // namespace dos
