// A file system held in memory, for tests and fuzz targets that run the stages without a disk.
//
// Paths are DOS paths as the programs build them; "\" and "/" both separate components and letter
// case does not matter. Folders exist once added with addFolder (the root always does). Files follow
// the host layer's rules as far as the stages see them: a missing file is "File not found", a missing
// folder "Path not found", a rename onto an existing file "File already exists", an append starts at
// the first end-of-file mark among the last 128 bytes. Header only, so that the fuzz targets need no
// test library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "bytes_input.h"

namespace testing_support {

class MemoryFileSystem final : public dos::FileSystem {
 public:
  MemoryFileSystem() { folders_.insert(""); }

  void addFolder(std::string_view path) { folders_.insert(keyOf(path)); }
  // The folder is gone; what it held stays, out of reach.
  void removeFolder(std::string_view path) { folders_.erase(keyOf(path)); }
  void setFile(std::string_view path, std::string_view bytes) {
    files_[keyOf(path)] = std::make_shared<std::string>(bytes);
  }
  // An entry that is listed but no file (a FIFO, a device, a link to nothing or a loop of links):
  // opening it is "Path/File access error", as on a host.
  void setNotAFile(std::string_view path, dos::EntryKind kind) {
    setFile(path, "");
    kinds_[keyOf(path)] = kind;
  }
  // The bytes of a file; "File not found" when missing.
  const std::string& contents(std::string_view path) const { return *find(path); }
  // Drops every file; the folders stay.
  void clearFiles() { files_.clear(); }
  // Reads hand out at most this many bytes at a time, so that fields and lines also break across a
  // reader's refills.
  void setReadPiece(size_t bytes) { readPiece_ = std::max<size_t>(bytes, 1); }

  std::unique_ptr<dos::InputFile> openInput(std::string_view path) override {
    if (kinds_.count(keyOf(path)) > 0) throw dos::Error(dos::ErrorCode::PathFileAccessError, std::string(path));
    return std::make_unique<BytesInput>(find(path), std::string(path), readPiece_);
  }

  std::unique_ptr<dos::OutputFile> openOutput(std::string_view path, dos::OpenMode mode) override {
    const std::string key = keyOf(path);
    if (folders_.count(folderOf(key)) == 0) throw dos::Error(dos::ErrorCode::PathNotFound, std::string(path));
    std::shared_ptr<std::string>& file = files_[key];
    // A file rewritten is emptied at its opening, as one for output (what the mode allows a host).
    if (!file || mode != dos::OpenMode::Append) file = std::make_shared<std::string>();
    if (mode == dos::OpenMode::Append) {
      const size_t tail = file->size() > 128 ? file->size() - 128 : 0;
      const size_t mark = file->find('\x1A', tail);
      if (mark != std::string::npos) file->resize(mark);
    }
    return std::make_unique<Output>(file, std::string(path));
  }

  void remove(std::string_view path) override {
    find(path);
    files_.erase(keyOf(path));
    kinds_.erase(keyOf(path));
  }

  void rename(std::string_view from, std::string_view to) override {
    std::shared_ptr<std::string> file = find(from);
    const std::string key = keyOf(to);
    if (files_.count(key) > 0) throw dos::Error(dos::ErrorCode::FileAlreadyExists, std::string(to));
    if (folders_.count(folderOf(key)) == 0) throw dos::Error(dos::ErrorCode::PathNotFound, std::string(to));
    files_.erase(keyOf(from));
    files_[key] = std::move(file);
  }

  void replace(std::string_view from, std::string_view to) override {
    std::shared_ptr<std::string> file = find(from);
    files_.erase(keyOf(from));
    files_[keyOf(to)] = std::move(file);
  }

  // A file's identity is its bytes in memory: kept by a rename, new when the file is written anew.
  std::optional<dos::FileIdentity> identify(std::string_view path) override {
    const std::shared_ptr<std::string> file = find(path);
    return dos::FileIdentity{1, reinterpret_cast<uintptr_t>(file.get()), file->size()};
  }

  bool exists(std::string_view path) override { return files_.count(keyOf(path)) > 0; }
  bool isFolder(std::string_view path) override { return folders_.count(keyOf(path)) > 0; }

  std::vector<dos::DirEntry> list(std::string_view folder) override {
    const std::string key = keyOf(folder);
    if (folders_.count(key) == 0) throw dos::Error(dos::ErrorCode::PathNotFound, std::string(folder));
    std::vector<dos::DirEntry> entries;
    for (const auto& [name, bytes] : files_) {
      if (folderOf(name) != key) continue;
      dos::DirEntry entry;
      entry.hostName = name.substr(key.empty() ? 0 : key.size() + 1);
      entry.shortName = entry.hostName;
      entry.size = bytes->size();
      if (auto kind = kinds_.find(name); kind != kinds_.end()) {
        entry.kind = kind->second;
        entry.size = 0;
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  std::string hostPath(std::string_view path) override { return std::string(path); }

 private:
  class Output final : public dos::OutputFile {
   public:
    Output(std::shared_ptr<std::string> bytes, std::string path) : bytes_(std::move(bytes)), path_(std::move(path)) {}
    void write(std::string_view bytes) override { bytes_->append(bytes); }
    void sync() override {}
    uint64_t length() override { return bytes_->size(); }
    void truncate(uint64_t length) override { bytes_->resize(static_cast<size_t>(length)); }
    void close() override {}
    const std::string& path() const override { return path_; }

   private:
    std::shared_ptr<std::string> bytes_;
    std::string path_;
  };

  // One spelling for every path: "/" between components, capitals, no separator at either end.
  static std::string keyOf(std::string_view path) {
    std::string key;
    for (char c : path) {
      if (c == '\\' || c == '/') {
        if (!key.empty() && key.back() != '/') key += '/';
        continue;
      }
      key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (!key.empty() && key.back() == '/') key.pop_back();
    return key;
  }
  static std::string folderOf(const std::string& key) {
    const size_t slash = key.rfind('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
  }

  std::shared_ptr<std::string> find(std::string_view path) const {
    const std::string key = keyOf(path);
    auto at = files_.find(key);
    if (at != files_.end()) return at->second;
    const bool folder = folders_.count(folderOf(key)) > 0;
    throw dos::Error(folder ? dos::ErrorCode::FileNotFound : dos::ErrorCode::PathNotFound, std::string(path));
  }

  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::map<std::string, dos::EntryKind> kinds_;  // entries that are no files
  std::set<std::string> folders_;
  size_t readPiece_ = SIZE_MAX;
};

}  // namespace testing_support
