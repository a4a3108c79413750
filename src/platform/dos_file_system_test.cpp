// The DOS file layer over host primitives that a test changes: moves between file systems.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/command_interpreter.h"
#include "platform/error.h"
#include "platform/host_files.h"
#include "support/fakes.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// The host's primitives, except that a move that replaces a file fails as between two file systems,
// and the steps named in `failing` fail as on a full disk.
class TwoDevices final : public dos::HostFiles {
 public:
  static constexpr dos::HostError kCrossDevice = 0x7fff0001;
  static constexpr dos::HostError kDiskFull = 0x7fff0002;
  enum class Step { None, CreateCopy, WriteCopy, MoveCopy };

  explicit TwoDevices(Step failing) : failing_(failing) {}

  char separator() const override { return host_->separator(); }
  bool isSeparator(char c) const override { return host_->isSeparator(c); }
  std::string root() const override { return host_->root(); }
  std::string driveRoot(char letter) override { return host_->driveRoot(letter); }
  bool isCrossDevice(dos::HostError error) const override { return error == kCrossDevice; }
  dos::ErrorCode errorCode(dos::HostError error) const override {
    return error == kDiskFull ? dos::ErrorCode::DiskFull : host_->errorCode(error);
  }
  dos::HostStatus status(const std::string& path, bool followLinks) override { return host_->status(path, followLinks); }
  std::optional<std::string> ownName(const std::string& folder, const std::string& name) override {
    return host_->ownName(folder, name);
  }
  std::vector<dos::HostEntry> entries(const std::string& folder, bool withStatus) override {
    return host_->entries(folder, withStatus);
  }
  std::unique_ptr<dos::InputFile> openInput(const std::string& path, const std::string& dosPath,
                                            dos::HostError& error) override {
    return host_->openInput(path, dosPath, error);
  }
  std::unique_ptr<dos::HostOutputFile> openOutput(const std::string& path, const std::string& dosPath,
                                                  dos::OpenMode mode, dos::HostError& error) override {
    if (failing_ == Step::CreateCopy) {
      error = kDiskFull;
      return nullptr;
    }
    auto file = host_->openOutput(path, dosPath, mode, error);
    if (failing_ != Step::WriteCopy || file == nullptr) return file;
    file->write("part");  // then the disk is full
    return std::make_unique<Full>(std::move(file));
  }
  dos::HostError flush(const std::string& path) override { return host_->flush(path); }
  dos::HostError remove(const std::string& path) override { return host_->remove(path); }
  dos::HostError move(const std::string& from, const std::string& to, bool overwrite) override {
    if (overwrite && ++replacingMoves_ == 1) return kCrossDevice;
    if (failing_ == Step::MoveCopy) return kDiskFull;
    return host_->move(from, to, overwrite);
  }

 private:
  // An open file whose every write fails as on a full disk.
  class Full final : public dos::HostOutputFile {
   public:
    explicit Full(std::unique_ptr<dos::HostOutputFile> inner) : inner_(std::move(inner)) {}
    void write(std::string_view) override { throw dos::Error(dos::ErrorCode::DiskFull, inner_->path()); }
    void sync() override { inner_->sync(); }
    uint64_t length() override { return inner_->length(); }
    void truncate(uint64_t length) override { inner_->truncate(length); }
    void close() override { inner_->close(); }
    const std::string& path() const override { return inner_->path(); }
    uint64_t size() override { return inner_->size(); }
    size_t readAt(uint64_t offset, char* buffer, size_t size) override { return inner_->readAt(offset, buffer, size); }

   private:
    std::unique_ptr<dos::HostOutputFile> inner_;
  };

  std::unique_ptr<dos::HostFiles> host_ = dos::makeHostFiles();
  Step failing_;
  int replacingMoves_ = 0;
};

TEST(DosFileSystem, ReplaceAcrossFileSystemsIsWholeOrNothing) {
  using Step = TwoDevices::Step;
  const struct {
    Step failing;
    std::optional<dos::ErrorCode> error;
  } cases[] = {
      {Step::None, std::nullopt},
      {Step::CreateCopy, dos::ErrorCode::DiskFull},
      {Step::WriteCopy, dos::ErrorCode::DiskFull},
      {Step::MoveCopy, dos::ErrorCode::DiskFull},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::create_directories(dir.path() / "_tmp");
    fs::create_directories(dir.path() / "_dat");
    writeFile(dir.path() / "_tmp" / "parambas.tmp", "new parameters");
    writeFile(dir.path() / "_dat" / "parambas.dat", "old parameters");
    auto files = dos::makeDosFileSystem(std::make_unique<TwoDevices>(c.failing));
    std::optional<dos::ErrorCode> error;
    std::string named;
    try {
      files->replace(dir.prefix() + "_tmp\\parambas.tmp", dir.prefix() + "_dat\\parambas.dat");
    } catch (const dos::Error& e) {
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

}  // namespace

// A file that the programs delete or replace goes even when it is read-only (chmod 0444 on POSIX, the
// read-only attribute on Windows): the stick's export after registration, its drawings (deleted by
// `del`), parambas.dat, the stage files.
TEST(DosFileSystem, ReadOnlyFilesAreDeletedAndReplaced) {
  const struct {
    const char* what;
    std::function<void(dos::FileSystem&, const std::string& file, const std::string& folder)> action;
    const char* after;  // the file's contents afterwards; nullptr when it is gone
  } cases[] = {
      {"remove", [](dos::FileSystem& files, const std::string& file, const std::string&) { files.remove(file); },
       nullptr},
      {"replace",
       [](dos::FileSystem& files, const std::string& file, const std::string& folder) {
         files.replace(folder + "parambas.tmp", file);
       },
       "new"},
      {"output",
       [](dos::FileSystem& files, const std::string& file, const std::string&) {
         auto out = files.openOutput(file, dos::OpenMode::Output);
         out->write("new");
         out->close();
       },
       "new"},
      {"del", [](dos::FileSystem& files, const std::string&, const std::string& folder) {
         testing_support::RecordingScreen screen;
         testing_support::RecordingProcesses processes;
         dos::makeCommandInterpreter(files, screen, processes)->run(dos::Command{{"del", folder + "*.BMP"}});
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
    auto files = dos::makeHostFileSystem();
    EXPECT_NO_THROW(c.action(*files, dir.prefix() + "X.BMP", dir.prefix())) << c.what;
    if (c.after == nullptr)
      EXPECT_FALSE(fs::exists(file)) << c.what;
    else
      EXPECT_EQ(readFile(file), c.after) << c.what;
    if (fs::exists(file)) fs::permissions(file, fs::perms::owner_all);
  }
}
