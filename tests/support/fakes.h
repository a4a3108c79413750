// Stand-ins for the platform's screen, clock and program starter, for tests that run library code
// in-process: they record what the code asked for and never wait.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/command_interpreter.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "platform/dos/forwarding_files.h"
#include "platform/dos/codepage737.h"
#include "platform/dos/process.h"
#include "platform/dos/screen.h"

namespace testing_support {

// Records every line printed, converted to UTF-8, and every palette change.
class RecordingScreen final : public dos::Screen {
 public:
  void setGraphicsMode() override {
    resetPalette();
    events.push_back("mode");
  }
  void setForeground(int colour) override { events.push_back("colour " + std::to_string(colour)); }
  void printLine(std::string_view cp737Text) override {
    lines.push_back(dos::cp737ToUtf8(cp737Text));
    events.push_back("line " + lines.back());
  }
  void locate(int row, int column) override {
    events.push_back("locate " + std::to_string(row) + "," + std::to_string(column));
  }
  void restore() override { events.push_back("restore"); }
  void flush() override {}

  std::vector<std::string> lines;
  std::vector<std::string> events;
  std::vector<dos::Rgb6> paletteWrites;  // entry 0 only

 protected:
  void paletteChanged(int index, dos::Rgb6 colour) override {
    if (index == 0) paletteWrites.push_back(colour);
  }
};

// A clock whose time of day advances by one tick at every reading; waits return at once. Its
// monotonic clock stands still but for sleeps, which advance it by what they were asked without
// sleeping (and then call `onSleep`, if set): a wait of five seconds takes no real time.
class TickingClock final : public dos::Clock {
 public:
  double timeOfDay() override { return (ticks++) * 0.05; }
  void waitUntilPast(double) override { ++waits; }
  void pause(double) override { ++pauses; }
  std::chrono::nanoseconds now() override { return elapsed; }
  void sleepFor(std::chrono::nanoseconds duration) override {
    elapsed += duration;
    ++sleeps;
    if (onSleep) onSleep();
  }
  int ticks = 0;
  int waits = 0;
  int pauses = 0;
  int sleeps = 0;
  std::chrono::nanoseconds elapsed{0};
  std::function<void()> onSleep;
};

// Records the programs it was asked to run; runs nothing but `onRun`, when set.
class RecordingProcesses final : public dos::Processes {
 public:
  dos::ProgramRun run(const std::string& program, const std::vector<std::string>& arguments) override {
    std::string line = program;
    for (const std::string& argument : arguments) line += " " + argument;
    ran.push_back(line);
    if (onRun) onRun(program);
    return dos::ProgramRun::Ran;
  }
  std::function<void(const std::string& program)> onRun;  // what the program run does (its host path)
  [[noreturn]] void replaceWith(const std::string& program, const std::string&) override {
    throw ReplacedWith{program};
  }
  struct ReplacedWith {
    std::string program;
  };
  std::vector<std::string> ran;
};

// Records the command lines it was given, as DOS would show them; carries out none.
class RecordingShell final : public dos::CommandInterpreter {
 public:
  dos::CommandOutcome run(const dos::Command& command) override {
    lines.push_back(command.text());
    if (onRun) onRun();
    return outcome;
  }
  dos::CommandOutcome outcome;  // what every command tells
  std::vector<std::string> lines;
  std::function<void()> onRun;  // what the program run does, if anything
};

using dos::ForwardingFileSystem;
using dos::ForwardingOutputFile;

// Forwards to a real file system, but every write to a file whose DOS path ends with `pathEnd`
// fails as on a full disk once `bytesLeft` bytes have gone to such files.
class DiskFullFileSystem final : public ForwardingFileSystem {
 public:
  DiskFullFileSystem(dos::FileSystem& inner, std::string pathEnd, uint64_t bytesLeft)
      : ForwardingFileSystem(inner), pathEnd_(std::move(pathEnd)), bytesLeft_(bytesLeft) {}

  std::unique_ptr<dos::OutputFile> openOutput(std::string_view path, dos::OpenMode mode) override {
    auto file = inner().openOutput(path, mode);
    if (path.size() < pathEnd_.size() || path.substr(path.size() - pathEnd_.size()) != pathEnd_) return file;
    return std::make_unique<Limited>(std::move(file), bytesLeft_);
  }

 private:
  class Limited final : public ForwardingOutputFile {
   public:
    Limited(std::unique_ptr<dos::OutputFile> inner, uint64_t& left) : ForwardingOutputFile(std::move(inner)), left_(left) {}
    void write(std::string_view bytes) override {
      if (bytes.size() > left_) {
        inner().write(bytes.substr(0, left_));  // a partial write, as a filling disk leaves it
        left_ = 0;
        throw dos::Error(dos::ErrorCode::DiskFull, path());
      }
      left_ -= bytes.size();
      inner().write(bytes);
    }

   private:
    uint64_t& left_;
  };

  std::string pathEnd_;
  uint64_t bytesLeft_;
};

// Forwards to a real file system and records every call as "<operation> <name>", where the name is
// the last component of the DOS path ("in simia05.tmp", "out simia06.tmp", "append alakopa.dat",
// "remove simia06.tmp", "rename simia07.tmp simia06.tmp", "replace parambas.tmp parambas.dat").
class RecordingFileSystem final : public ForwardingFileSystem {
 public:
  explicit RecordingFileSystem(dos::FileSystem& inner) : ForwardingFileSystem(inner) {}

  std::unique_ptr<dos::InputFile> openInput(std::string_view path) override {
    note("in", path);
    return inner().openInput(path);
  }
  std::unique_ptr<dos::OutputFile> openOutput(std::string_view path, dos::OpenMode mode) override {
    note(mode == dos::OpenMode::Append ? "append" : "out", path);
    return inner().openOutput(path, mode);
  }
  void remove(std::string_view path) override {
    note("remove", path);
    inner().remove(path);
  }
  void rename(std::string_view from, std::string_view to) override {
    note("rename", from, to);
    inner().rename(from, to);
  }
  void replace(std::string_view from, std::string_view to) override {
    note("replace", from, to);
    inner().replace(from, to);
  }
  bool exists(std::string_view path) override {
    note("exists", path);
    return inner().exists(path);
  }

  std::vector<std::string> calls;

 private:
  static std::string_view lastName(std::string_view path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
  }
  void note(const char* operation, std::string_view path, std::string_view to = {}) {
    std::string call = std::string(operation) + " " + std::string(lastName(path));
    if (!to.empty()) call += " " + std::string(lastName(to));
    calls.push_back(std::move(call));
  }
};

}  // namespace testing_support
