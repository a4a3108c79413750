// A disk held in memory that a power cut can hit, under the real DOS file services: the host's
// primitives (host_files.h) with what was flushed kept apart from what was only written.
//
// Every file's contents stand twice: as written (what every program sees) and as flushed (what its
// last flush, OutputFile::sync or HostFiles::flush, put on the disk). Every folder's entries stand
// twice as well: as they are, and as the folder's last flush (HostFiles::flushFolder) left them; a
// created, moved or removed name reaches the disk only so. A cut after the N-th operation that changes
// the disk (open for writing, write, flush, cut back, remove, move, flush of a folder) keeps of each
// folder its flushed entries and of each file its flushed contents, unless the cut's Survival keeps
// what was only written, by device and kind: so a cut can lose every unflushed change, or keep the
// stick's deletions and lose the disk's new names, or keep names and lose contents (a file system
// that journals its folders and not the data). A name that survives gets its own file; a device that
// is a RAM disk keeps nothing at all. After the cut every operation of the dead run throws PowerCut.
//
// Paths are the host paths the DOS layer makes ("/" between components; the DOS drives are the folders
// mapDrive names, relative paths are taken from the current folder), and the test names files by
// them too. The folders are made by the test and never lost; the programs make only files. Header only.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/dos/host_files.h"
#include "bytes_input.h"

namespace testing_support {

// Thrown by every operation of a run that the power cut has ended.
struct PowerCut {};

// What of the unflushed changes of each device survives a cut.
struct Survival {
  std::set<std::string> namesKept;     // devices whose unflushed created, moved and removed names survive
  std::set<std::string> contentsKept;  // devices whose unflushed writes survive
  bool tornWrite = false;              // a cut right after a write came during it: half of that write survives
};

// One flush the programs asked for.
struct FlushCall {
  enum class Kind { OpenFile, ClosedFile, Folder } kind;
  std::string path;                  // host path of the file or folder
  bool afterReplacingMove = false;   // a folder flushed right after a file was moved into it to replace (overwrite)
  bool afterTruncate = false;        // a file flushed after it was cut back through the same handle
};

class PowerCutDisk {
 public:
  // The host folder of a DOS drive letter, and the current folder.
  void mapDrive(char letter, const std::string& root) { drives_[static_cast<char>(letter & ~0x20)] = normal(root); }
  void setCurrentFolder(const std::string& folder) { current_ = normal(folder); }
  // A device: every folder at or under `root` belongs to it (the deepest root wins). A RAM disk keeps
  // nothing through a cut.
  void addDevice(const std::string& name, const std::string& root, bool ramDisk = false) {
    devices_[normal(root)] = {name, ramDisk};
  }
  void addFolder(const std::string& path) { folders_[normal(path)]; }
  // A file as if it had stood flushed on the disk for long.
  void setFile(const std::string& path, std::string bytes) {
    auto node = std::make_shared<Node>(Node::of(std::make_shared<std::string>(std::move(bytes))));
    Folder& folder = folderOf(normal(path));
    folder.live[nameOf(normal(path))] = node;
    folder.flushed[nameOf(normal(path))] = node;
  }
  // The contents as written of a file, or nothing.
  std::optional<std::string> file(const std::string& path) const {
    const std::string p = normal(path);
    auto folder = folders_.find(parentOf(p));
    if (folder == folders_.end()) return std::nullopt;
    auto at = folder->second.live.find(nameOf(p));
    if (at == folder->second.live.end()) return std::nullopt;
    return *at->second->live;
  }
  // The names of the files in a folder, as they stand.
  std::vector<std::string> fileNames(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& [name, node] : folders_.at(normal(folder)).live) names.push_back(name);
    return names;
  }

  // The whole disk as it stands, every file's contents flushed: a state to start runs from.
  struct State {
    std::map<std::string, std::map<std::string, std::shared_ptr<std::string>>> folders;  // never changed
  };
  State state() const {
    State saved;
    for (const auto& [path, folder] : folders_) {
      auto& files = saved.folders[path];
      for (const auto& [name, node] : folder.live) files[name] = node->live;
    }
    return saved;
  }
  // A fingerprint of the disk as it stands: two equal ones are, but for a chance of 2^-64, one state.
  // `view`, when given, stands for a file's contents (host path, bytes) in it, for a test that counts
  // some differences (the time in a log line) as none.
  uint64_t fingerprint(const std::function<std::string(const std::string&, const std::string&)>& view = {}) const {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](std::string_view bytes) {
      hash = (hash ^ std::hash<std::string_view>{}(bytes)) * 1099511628211ull;
      hash = (hash ^ bytes.size()) * 1099511628211ull;
    };
    for (const auto& [path, folder] : folders_) {
      mix(path);
      for (const auto& [name, node] : folder.live) {
        mix(name);
        mix(view ? view(path + "/" + name, *node->live) : *node->live);
      }
    }
    return hash;
  }

  // Back to a saved state, powered on, with nothing pending and no cut planned; the flushes ignored
  // stay ignored.
  void restore(const State& saved) {
    folders_.clear();
    for (const auto& [path, files] : saved.folders) {
      Folder& folder = folders_[path];
      for (const auto& [name, bytes] : files) {
        auto node = std::make_shared<Node>(Node::of(bytes));
        folder.live[name] = node;
        folder.flushed[name] = node;
      }
    }
    powerOn();
  }

  // The power comes back: the next run finds what the cut left (or everything, if none came), and
  // no cut is planned.
  void powerOn() {
    dead_ = false;
    operations_ = 0;
    cutAfter_ = 0;
    lastMoveOverInto_.clear();
  }
  // A cut right after the n-th operation from now (counted from 1), keeping what `survival` keeps.
  void cutAfter(uint64_t n, Survival survival) {
    operations_ = 0;
    cutAfter_ = n;
    survival_ = std::move(survival);
  }
  bool cutCame() const { return dead_; }
  uint64_t operations() const { return operations_; }
  // Every operation from now on described ("write C:/INST/_dat/alakopa.dat"), in order; and every flush.
  void record(bool on) {
    recording_ = on;
    described_.clear();
    flushes_.clear();
  }
  const std::vector<std::string>& described() const { return described_; }
  const std::vector<FlushCall>& flushes() const { return flushes_; }
  // Flushes for which this says true do nothing (they still count as operations).
  void ignoreFlushes(std::function<bool(const FlushCall&)> ignored) { ignored_ = std::move(ignored); }

  // The host primitives over this disk, for the DOS layer (dos::makeDosFileSystem).
  std::unique_ptr<dos::HostFiles> host();

 private:
  friend class PowerCutHost;
  friend class PowerCutOutput;

  // A file's contents, written and flushed, shared with saved states and open inputs and copied before
  // a change while they are (so that a state or an input keeps what it took).
  struct Node {
    std::shared_ptr<std::string> live;
    std::shared_ptr<std::string> flushed;
    uint64_t index = nextIndex();  // which file it is, as an inode number says
    static Node of(std::shared_ptr<std::string> bytes) { return {bytes, bytes}; }
    static uint64_t nextIndex() {
      static uint64_t last = 0;
      return ++last;
    }
    std::string& changing() {
      if (live.use_count() > 1) live = std::make_shared<std::string>(*live);
      return *live;
    }
  };
  using NodePtr = std::shared_ptr<Node>;
  struct Folder {
    std::map<std::string, NodePtr> live;
    std::map<std::string, NodePtr> flushed;
  };
  struct Device {
    std::string name;
    bool ramDisk = false;
  };

  // A host path in one spelling: "/" between components, none at the end, a relative path taken
  // from the current folder (a path that starts with "/" or a drive, "C:/", is not relative).
  std::string normal(const std::string& path) const {
    // The DOS layer's own paths are mostly so already.
    if (!path.empty() && (path[0] == '/' || (path.size() >= 2 && path[1] == ':')) &&
        path.find_first_of('\\') == std::string::npos && path.find("//") == std::string::npos &&
        path.find("/./") == std::string::npos && path.back() != '/' && path.back() != '.')
      return path;
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    const bool absolute = (!p.empty() && p[0] == '/') || (p.size() >= 2 && p[1] == ':');
    if (!absolute) p = current_ + "/" + p;
    std::string out;
    for (char c : p) {
      if (c == '/' && !out.empty() && out.back() == '/') continue;
      out += c;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    // "." components, which the current folder's own path brings.
    for (size_t at; (at = out.find("/./")) != std::string::npos;) out.erase(at, 2);
    if (out.size() > 2 && out.compare(out.size() - 2, 2, "/.") == 0) out.resize(out.size() - 2);
    return out;
  }
  static std::string parentOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut == std::string::npos || cut == 0 ? "/" : path.substr(0, cut);
  }
  static std::string nameOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
  }
  Folder& folderOf(const std::string& path) { return folders_.at(parentOf(path)); }
  const Device* deviceOf(const std::string& folder) const {
    const Device* found = nullptr;
    size_t length = 0;
    for (const auto& [root, device] : devices_) {
      const bool under = folder == root || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                                            folder[root.size()] == '/');
      if (under && root.size() >= length) {
        found = &device;
        length = root.size();
      }
    }
    return found;
  }
  std::string deviceName(const std::string& folder) const {
    const Device* device = deviceOf(folder);
    return device == nullptr ? std::string() : device->name;
  }
  NodePtr node(const std::string& path) const {
    auto folder = folders_.find(parentOf(path));
    if (folder == folders_.end()) return nullptr;
    auto at = folder->second.live.find(nameOf(path));
    return at == folder->second.live.end() ? nullptr : at->second;
  }

  // Before an operation that changes the disk: a dead run changes nothing.
  void changing() const {
    if (dead_) throw PowerCut{};
  }
  // After it: counted, and the cut when it is the chosen one.
  void done(std::string what) {
    ++operations_;
    if (recording_) described_.push_back(std::move(what));
    lastMoveOverInto_.clear();
    if (cutAfter_ != 0 && operations_ == cutAfter_) cut();
    torn_ = {};
  }
  bool flushIgnored(const FlushCall& call) {
    if (recording_) flushes_.push_back(call);
    return ignored_ && ignored_(call);
  }

  [[noreturn]] void cut() {
    std::map<std::string, Folder> after;
    for (const auto& [path, folder] : folders_) {
      Folder& kept = after[path];
      const Device* device = deviceOf(path);
      if (device != nullptr && device->ramDisk) continue;
      const std::string name = device == nullptr ? std::string() : device->name;
      const auto& entries = survival_.namesKept.count(name) > 0 ? folder.live : folder.flushed;
      const bool contents = survival_.contentsKept.count(name) > 0;
      for (const auto& [file, node] : entries) {
        std::shared_ptr<std::string> bytes = contents ? node->live : node->flushed;
        if (contents && survival_.tornWrite && node == torn_.node && bytes->size() > torn_.keep)
          bytes = std::make_shared<std::string>(bytes->substr(0, torn_.keep));
        auto fresh = std::make_shared<Node>(Node::of(bytes));
        kept.live[file] = fresh;
        kept.flushed[file] = fresh;
      }
    }
    folders_ = std::move(after);
    dead_ = true;
    throw PowerCut{};
  }

  std::map<char, std::string> drives_;
  std::string current_ = "/";
  std::map<std::string, Device> devices_;
  std::map<std::string, Folder> folders_;
  bool dead_ = false;
  uint64_t operations_ = 0;
  uint64_t cutAfter_ = 0;
  Survival survival_;
  bool recording_ = false;
  std::vector<std::string> described_;
  std::vector<FlushCall> flushes_;
  std::function<bool(const FlushCall&)> ignored_;
  std::string lastMoveOverInto_;  // the folder of the last operation, when it moved a file to replace
  struct Torn {
    NodePtr node;      // the file of the last operation, when it was a write
    size_t keep = 0;   // its length with half of that write
  } torn_;
};

// A file rewritten (OpenMode::Rewrite) is written over from its start as a POSIX host does: the old
// bytes stand behind the new ones until the close, or the drop, cuts them off; a cut before that
// leaves them (with half of a write that went past the old end, when the write is torn).
class PowerCutOutput final : public dos::HostOutputFile {
 public:
  PowerCutOutput(PowerCutDisk& disk, PowerCutDisk::NodePtr node, std::string hostPath, std::string path,
                 bool rewrite = false)
      : disk_(disk), node_(std::move(node)), hostPath_(std::move(hostPath)), path_(std::move(path)), rewrite_(rewrite) {}
  // A file dropped unclosed is cut too (not counted as an operation: a cut cannot come in it).
  ~PowerCutOutput() override {
    if (rewrite_ && !closed_ && !disk_.dead_ && node_->live->size() > at_) node_->changing().resize(at_);
  }

  void write(std::string_view bytes) override {
    disk_.changing();
    std::string& live = node_->changing();
    if (!rewrite_ || at_ > live.size()) at_ = live.size();  // anything else writes behind what the file holds
    disk_.torn_ = {node_, std::max(live.size(), at_ + bytes.size() / 2)};
    live.replace(at_, std::min(bytes.size(), live.size() - at_), bytes);
    at_ += bytes.size();
    disk_.done("write " + hostPath_);
  }
  void sync() override {
    disk_.changing();
    if (!disk_.flushIgnored({FlushCall::Kind::OpenFile, hostPath_, false, truncated_})) node_->flushed = node_->live;
    disk_.done("flush " + hostPath_);
  }
  uint64_t length() override { return rewrite_ ? at_ : node_->live->size(); }
  void truncate(uint64_t length) override {
    disk_.changing();
    node_->changing().resize(static_cast<size_t>(length));
    at_ = static_cast<size_t>(length);
    truncated_ = true;
    disk_.done("cut back " + hostPath_);
  }
  void close() override {
    closed_ = true;
    if (rewrite_ && node_->live->size() > at_) {
      disk_.changing();
      node_->changing().resize(at_);
      truncated_ = true;
      disk_.done("cut at the close " + hostPath_);
    }
  }
  const std::string& path() const override { return path_; }
  uint64_t size() override { return node_->live->size(); }
  size_t readAt(uint64_t offset, char* buffer, size_t size) override {
    const std::string& live = *node_->live;
    if (offset >= live.size()) return 0;
    const size_t take = std::min(size, live.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, live.data() + offset, take);
    return take;
  }

 private:
  PowerCutDisk& disk_;
  PowerCutDisk::NodePtr node_;
  std::string hostPath_;
  std::string path_;
  bool rewrite_;
  size_t at_ = 0;  // where the next write goes
  bool closed_ = false;
  bool truncated_ = false;
};

class PowerCutHost final : public dos::HostFiles {
 public:
  explicit PowerCutHost(PowerCutDisk& disk) : disk_(disk) {}

  char separator() const override { return '/'; }
  bool isSeparator(char c) const override { return c == '/'; }
  std::string root() const override { return "/"; }
  std::string driveRoot(char letter) override {
    auto drive = disk_.drives_.find(static_cast<char>(letter & ~0x20));
    return drive == disk_.drives_.end() ? std::string() : drive->second + "/";
  }
  bool findsNamesAsWritten() const override { return true; }

  dos::HostStatus status(const std::string& path, bool) override {
    const std::string p = disk_.normal(path);
    if (disk_.folders_.count(p) > 0) {
      dos::HostStatus folder{0, true, true, false, 0, 0};
      folder.kind = dos::EntryKind::Folder;
      folder.device = deviceNumber(p);
      return folder;
    }
    if (PowerCutDisk::NodePtr node = disk_.node(p)) return statusOf(*node, PowerCutDisk::parentOf(p));
    dos::HostStatus missing{static_cast<dos::HostError>(ENOENT)};
    return missing;
  }
  dos::HostStatus identity(const std::string& path) override { return status(path, true); }
  std::optional<std::string> ownName(const std::string& folder, const std::string& name) override {
    if (status(folder + "/" + name, false).exists) return name;
    return std::nullopt;
  }
  std::vector<dos::HostEntry> entries(const std::string& folder, bool, dos::HostError& error) override {
    const std::string f = disk_.normal(folder);
    std::vector<dos::HostEntry> entries;
    auto at = disk_.folders_.find(f);
    if (at == disk_.folders_.end()) {
      error = static_cast<dos::HostError>(ENOENT);
      return entries;
    }
    for (const auto& [path, unused] : disk_.folders_)
      if (path != f && PowerCutDisk::parentOf(path) == f) entries.push_back({PowerCutDisk::nameOf(path), status(path, true)});
    for (const auto& [name, node] : at->second.live) entries.push_back({name, statusOf(*node, f)});
    return entries;
  }

  std::unique_ptr<dos::InputFile> openInput(const std::string& path, const std::string& dosPath,
                                            dos::HostError& error) override {
    const std::string p = disk_.normal(path);
    PowerCutDisk::NodePtr node = disk_.node(p);
    if (node == nullptr) {
      error = static_cast<dos::HostError>(disk_.folders_.count(p) > 0 ? EISDIR : ENOENT);
      return nullptr;
    }
    return std::make_unique<BytesInput>(node->live, dosPath);
  }
  // Every file of this disk is a regular one.
  std::unique_ptr<dos::InputFile> openRegularInput(const std::string& path, const std::string& dosPath,
                                                   dos::HostError& error) override {
    return openInput(path, dosPath, error);
  }
  dos::HostError notRegularFile() const override { return static_cast<dos::HostError>(ENXIO); }
  std::unique_ptr<dos::HostOutputFile> openOutput(const std::string& path, const std::string& dosPath, dos::OpenMode mode,
                                                  dos::HostError& error) override {
    const std::string p = disk_.normal(path);
    if (disk_.folders_.count(p) > 0 || disk_.folders_.count(PowerCutDisk::parentOf(p)) == 0) {
      error = static_cast<dos::HostError>(disk_.folders_.count(p) > 0 ? EISDIR : ENOENT);
      return nullptr;
    }
    disk_.changing();
    PowerCutDisk::NodePtr node = disk_.node(p);
    if (node == nullptr) {
      node = std::make_shared<PowerCutDisk::Node>(PowerCutDisk::Node{std::make_shared<std::string>(),
                                                                     std::make_shared<std::string>()});
      disk_.folderOf(p).live[PowerCutDisk::nameOf(p)] = node;
    } else if (mode == dos::OpenMode::Output) {
      node->live = std::make_shared<std::string>();
    }
    auto file = std::make_unique<PowerCutOutput>(disk_, node, p, dosPath, mode == dos::OpenMode::Rewrite);
    disk_.done((mode == dos::OpenMode::Append ? "open for appending " : "open for writing ") + p);
    return file;
  }
  dos::HostError remove(const std::string& path) override {
    const std::string p = disk_.normal(path);
    if (disk_.node(p) == nullptr) return static_cast<dos::HostError>(disk_.folders_.count(p) > 0 ? EISDIR : ENOENT);
    disk_.changing();
    disk_.folderOf(p).live.erase(PowerCutDisk::nameOf(p));
    disk_.done("remove " + p);
    return 0;
  }
  dos::HostError move(const std::string& from, const std::string& to, bool overwrite) override {
    const std::string source = disk_.normal(from);
    const std::string target = disk_.normal(to);
    PowerCutDisk::NodePtr node = disk_.node(source);
    if (node == nullptr || disk_.folders_.count(PowerCutDisk::parentOf(target)) == 0)
      return static_cast<dos::HostError>(ENOENT);
    if (disk_.folders_.count(target) > 0) return static_cast<dos::HostError>(EISDIR);
    const bool over = disk_.node(target) != nullptr;
    if (over && !overwrite) return static_cast<dos::HostError>(EEXIST);
    if (disk_.deviceName(PowerCutDisk::parentOf(source)) != disk_.deviceName(PowerCutDisk::parentOf(target)))
      return static_cast<dos::HostError>(EXDEV);
    disk_.changing();
    disk_.folderOf(source).live.erase(PowerCutDisk::nameOf(source));
    disk_.folderOf(target).live[PowerCutDisk::nameOf(target)] = node;
    disk_.done("move " + source + " to " + target);
    if (overwrite) disk_.lastMoveOverInto_ = PowerCutDisk::parentOf(target);
    return 0;
  }
  dos::HostError flush(const std::string& path) override {
    const std::string p = disk_.normal(path);
    PowerCutDisk::NodePtr node = disk_.node(p);
    if (node == nullptr) return static_cast<dos::HostError>(ENOENT);
    disk_.changing();
    if (!disk_.flushIgnored({FlushCall::Kind::ClosedFile, p})) node->flushed = node->live;
    disk_.done("flush " + p);
    return 0;
  }
  dos::HostError flushFolder(const std::string& path) override {
    const std::string p = disk_.normal(path);
    auto folder = disk_.folders_.find(p);
    if (folder == disk_.folders_.end()) return static_cast<dos::HostError>(ENOENT);
    disk_.changing();
    const bool afterMove = disk_.lastMoveOverInto_ == p;
    if (!disk_.flushIgnored({FlushCall::Kind::Folder, p, afterMove})) folder->second.flushed = folder->second.live;
    disk_.done("flush folder " + p);
    return 0;
  }

  bool isCrossDevice(dos::HostError error) const override { return error == static_cast<dos::HostError>(EXDEV); }
  dos::HostStatus statusOf(const PowerCutDisk::Node& node, const std::string& folder) const {
    dos::HostStatus file{0, true, false, true, node.live->size(), 0};
    file.device = deviceNumber(folder);
    file.index = node.index;
    return file;
  }
  uint64_t deviceNumber(const std::string& folder) const { return std::hash<std::string>{}(disk_.deviceName(folder)); }
  dos::ErrorCode errorCode(dos::HostError error) const override {
    switch (error) {
      case ENOENT:
        return dos::ErrorCode::FileNotFound;
      case EEXIST:
        return dos::ErrorCode::FileAlreadyExists;
      case EISDIR:
        return dos::ErrorCode::PathFileAccessError;
      default:
        return dos::ErrorCode::DeviceIoError;
    }
  }

 private:
  PowerCutDisk& disk_;
};

inline std::unique_ptr<dos::HostFiles> PowerCutDisk::host() { return std::make_unique<PowerCutHost>(*this); }

}  // namespace testing_support
