// Stand-ins for the platform's screen, clock and program starter, for tests that run library code
// in-process: they record what the code asked for and never wait.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/codepage737.h"
#include "platform/process.h"
#include "platform/screen.h"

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

// A clock whose time of day advances by one tick at every reading; waits return at once.
class TickingClock final : public dos::Clock {
 public:
  double timeOfDay() override { return (ticks++) * 0.05; }
  void waitUntilPast(double) override { ++waits; }
  void pause(double) override { ++pauses; }
  int ticks = 0;
  int waits = 0;
  int pauses = 0;
};

// Records the programs it was asked to run; runs nothing.
class RecordingProcesses final : public dos::Processes {
 public:
  bool run(const std::string& program, const std::vector<std::string>& arguments) override {
    std::string line = program;
    for (const std::string& argument : arguments) line += " " + argument;
    ran.push_back(line);
    return true;
  }
  [[noreturn]] void replaceWith(const std::string& program, const std::string&) override {
    throw ReplacedWith{program};
  }
  struct ReplacedWith {
    std::string program;
  };
  std::vector<std::string> ran;
};

}  // namespace testing_support
