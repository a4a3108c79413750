#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/host_files.h"
#include "support/test_support.h"

namespace dos {
namespace {

using namespace testing_support;

// The host's primitives, but another program takes the file to be moved away between the flush and
// the move, as a second import on the same installation can.
class SourceTakenBeforeTheMove final : public HostFiles {
 public:
  char separator() const override { return host_->separator(); }
  bool isSeparator(char c) const override { return host_->isSeparator(c); }
  std::string root() const override { return host_->root(); }
  std::string driveRoot(char letter) override { return host_->driveRoot(letter); }
  HostStatus status(const std::string& path, bool followLinks) override { return host_->status(path, followLinks); }
  std::optional<std::string> ownName(const std::string& folder, const std::string& name) override {
    return host_->ownName(folder, name);
  }
  std::vector<HostEntry> entries(const std::string& folder, bool withStatus) override {
    return host_->entries(folder, withStatus);
  }
  std::unique_ptr<InputFile> openInput(const std::string& path, const std::string& dosPath, HostError& error) override {
    return host_->openInput(path, dosPath, error);
  }
  std::unique_ptr<HostOutputFile> openOutput(const std::string& path, const std::string& dosPath, OpenMode mode,
                                             HostError& error) override {
    return host_->openOutput(path, dosPath, mode, error);
  }
  HostError remove(const std::string& path) override { return host_->remove(path); }
  // Removing the file only here lets the steps before the move find it in place, and the error
  // returned is the real one of the host for a missing source.
  HostError move(const std::string& from, const std::string& to, bool overwrite) override {
    host_->remove(from);
    return host_->move(from, to, overwrite);
  }
  HostError flush(const std::string& path) override { return host_->flush(path); }
  bool isCrossDevice(HostError error) const override { return host_->isCrossDevice(error); }
  ErrorCode errorCode(HostError error) const override { return host_->errorCode(error); }

 private:
  // The real primitives, so that the statuses and error codes seen by the file system are those of
  // the host.
  std::unique_ptr<HostFiles> host_ = makeHostFiles();
};

TEST(DosFileSystem, AReplaceWhoseFileVanishedNamesThatFileNotTheOneItWasToReplace) {
  TempDir dir;
  writeFile(dir.path() / "parambas.tmp", "new");
  // The target exists as well, so a "file not found" can only mean the source.
  writeFile(dir.path() / "parambas.dat", "old");
  std::unique_ptr<FileSystem> files = makeDosFileSystem(std::make_unique<SourceTakenBeforeTheMove>());
  try {
    files->replace(dir.prefix() + "parambas.tmp", dir.prefix() + "parambas.dat");
    // FAIL records the failure and returns from the test; it throws nothing that the catch below
    // could take.
    FAIL() << "the replace went through";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::FileNotFound);
    // The path is expected as the caller gave it to replace.
    EXPECT_EQ(error.path(), dir.prefix() + "parambas.tmp");
  }
  // The failed replace must leave the old content untouched.
  EXPECT_EQ(readFile(dir.path() / "parambas.dat"), "old");
}

}  // namespace
}  // namespace dos
