// File services that forward every call to other file services, an open file that forwards to
// another, and host primitives that forward to the host's: a wrapper (the fault layer, a test's fault
// or record) overrides only the calls it changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files.h"
#include "platform/dos/host_files.h"

namespace dos {

// Passes calls through to an object behind it, so that a derived class can change a few operations
// and leave the rest alone. There is one wrapper for each of three levels: the DOS file services,
// an open output file, and the host primitives. Arguments, results and exceptions go through
// unchanged, and an opened file is handed out just as the inner object made it. The wrappers hold
// no state but the object they forward to, which an override reaches through the protected
// accessor.
class ForwardingFileSystem : public FileSystem {
 public:
  // Forwards to `inner`, which must outlive this.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}
  // Forwards to `inner` and owns it.
  explicit ForwardingFileSystem(std::unique_ptr<FileSystem> inner) : owned_(std::move(inner)), inner_(*owned_) {}

  std::unique_ptr<InputFile> openInput(std::string_view path) override { return inner_.openInput(path); }
  // The caller gets the inner file itself, so its later writes bypass this object. To change them,
  // override this call and return the file wrapped in a ForwardingOutputFile.
  std::unique_ptr<OutputFile> openOutput(std::string_view path, OpenMode mode) override {
    return inner_.openOutput(path, mode);
  }
  void probeWrite(std::string_view path) override { inner_.probeWrite(path); }
  void remove(std::string_view path) override { inner_.remove(path); }
  void rename(std::string_view from, std::string_view to) override { inner_.rename(from, to); }
  // If the inner services do this through their own rename or remove, those calls do not come back
  // to an override here.
  void replace(std::string_view from, std::string_view to) override { inner_.replace(from, to); }
  bool exists(std::string_view path) override { return inner_.exists(path); }
  bool isFolder(std::string_view path) override { return inner_.isFolder(path); }
  std::unique_ptr<InputFile> openRegularFile(std::string_view path) override { return inner_.openRegularFile(path); }
  std::optional<FileIdentity> identify(std::string_view path) override { return inner_.identify(path); }
  std::vector<DirEntry> list(std::string_view folder) override { return inner_.list(folder); }
  std::string hostPath(std::string_view path) override { return inner_.hostPath(path); }

 protected:
  // An override calls the original operation through this; calling its own name on this object
  // would recurse without end.
  FileSystem& inner() { return inner_; }

 private:
  // Null when the services are only borrowed. It must stay declared before inner_: members are
  // initialised in that order, and the owning constructor binds inner_ to *owned_.
  std::unique_ptr<FileSystem> owned_;
  FileSystem& inner_;
};

class ForwardingOutputFile : public OutputFile {
 public:
  // `inner` must not be null, as the calls below dereference it unchecked.
  explicit ForwardingOutputFile(std::unique_ptr<OutputFile> inner) : inner_(std::move(inner)) {}

  void write(std::string_view bytes) override { inner_->write(bytes); }
  void sync() override { inner_->sync(); }
  uint64_t length() override { return inner_->length(); }
  void truncate(uint64_t length) override { inner_->truncate(length); }
  void close() override { inner_->close(); }
  const std::string& path() const override { return inner_->path(); }

 protected:
  OutputFile& inner() { return *inner_; }

 private:
  std::unique_ptr<OutputFile> inner_;
};

class ForwardingHostFiles : public HostFiles {
 public:
  char separator() const override { return host_->separator(); }
  bool isSeparator(char c) const override { return host_->isSeparator(c); }
  std::string root() const override { return host_->root(); }
  std::string driveRoot(char letter) override { return host_->driveRoot(letter); }
  HostStatus status(const std::string& path, bool followLinks) override { return host_->status(path, followLinks); }
  std::optional<std::string> ownName(const std::string& folder, const std::string& name) override {
    return host_->ownName(folder, name);
  }
  std::vector<HostEntry> entries(const std::string& folder, bool withStatus, HostError& error) override {
    return host_->entries(folder, withStatus, error);
  }
  HostStatus identity(const std::string& path) override { return host_->identity(path); }
  std::unique_ptr<InputFile> openInput(const std::string& path, const std::string& dosPath, HostError& error) override {
    return host_->openInput(path, dosPath, error);
  }
  std::unique_ptr<InputFile> openRegularInput(const std::string& path, const std::string& dosPath,
                                              HostError& error) override {
    return host_->openRegularInput(path, dosPath, error);
  }
  HostError notRegularFile() const override { return host_->notRegularFile(); }
  // A HostOutputFile also has size and readAt, so a ForwardingOutputFile cannot be returned in its
  // place.
  std::unique_ptr<HostOutputFile> openOutput(const std::string& path, const std::string& dosPath, OpenMode mode,
                                             HostError& error) override {
    return host_->openOutput(path, dosPath, mode, error);
  }
  HostError remove(const std::string& path) override { return host_->remove(path); }
  HostError move(const std::string& from, const std::string& to, bool overwrite) override {
    return host_->move(from, to, overwrite);
  }
  HostError flush(const std::string& path) override { return host_->flush(path); }
  HostError flushFolder(const std::string& path) override { return host_->flushFolder(path); }
  bool isCrossDevice(HostError error) const override { return host_->isCrossDevice(error); }
  // The host interprets the number, so an error that an override makes up must be one the host
  // knows, unless this is overridden too.
  ErrorCode errorCode(HostError error) const override { return host_->errorCode(error); }

 protected:
  HostFiles& host() { return *host_; }

 private:
  // Each wrapper makes its own primitives; no constructor takes others.
  std::unique_ptr<HostFiles> host_ = makeHostFiles();
};

}  // namespace dos
