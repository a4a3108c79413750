/*
 * Puts a counting layer between the program and the host: the file services, the output files they
 * open and the command interpreter are each wrapped, and the wrappers share one FaultCounter.
 * Calls that change the disk report to the counter first and reach the wrapped object only if it
 * lets them. For most calls operation() either returns or ends the process; a write instead gets
 * an outcome that FaultyOutput carries out. The plan comes from the environment once and stays
 * fixed.
 */
#include "platform/services/fault_injection.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/dos/error.h"
#include "platform/dos/forwarding_files.h"

namespace dos {

namespace {

constexpr int kStoppedStatus = 99;

// Only reads the variable; fromEnvironment does the removing. Zero stands for "no fault", so an
// unset or unusable value needs no separate flag.
uint64_t takeNumber(const char* name) {
  const char* text = std::getenv(name);
  uint64_t value = 0;
  if (text != nullptr) {
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    // The whole text must be digits up to its end: "12" gives 12, while "" (nothing consumed) and
    // "12x" (something left over) both leave 0.
    if (end != text && *end == '\0') value = parsed;
  }
  return value;
}

std::string takeText(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? std::string() : std::string(text);
}

void unset(const char* name) {
#ifdef _WIN32
  // With the Windows C runtime, setting a variable to an empty value removes it.
  _putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

class FaultyOutput final : public ForwardingOutputFile {
 public:
  FaultyOutput(std::unique_ptr<OutputFile> inner, FaultCounter& counter)
      : ForwardingOutputFile(std::move(inner)), counter_(counter) {}

  void write(std::string_view bytes) override {
    FaultCounter::WriteOutcome outcome = counter_.write(bytes.size());
    if (outcome.fate == FaultCounter::WriteFate::Whole) {
      inner().write(bytes);
      return;
    }
    // The first part goes to the real file before the fault takes effect, so a torn write leaves
    // real bytes behind. With a count of 0 the inner file is not touched.
    if (outcome.bytes > 0) inner().write(bytes.substr(0, outcome.bytes));
    // This call does not return, so the throw below is reached only for a Partial outcome.
    if (outcome.fate == FaultCounter::WriteFate::Stop) counter_.stopNow();
    throw Error(ErrorCode::DiskFull, path());
  }
  void sync() override {
    counter_.operation();
    inner().sync();
  }
  void truncate(uint64_t length) override {
    counter_.operation();
    inner().truncate(length);
  }

 private:
  FaultCounter& counter_;
};

class FaultyFiles final : public ForwardingFileSystem {
 public:
  FaultyFiles(std::unique_ptr<FileSystem> inner, FaultCounter& counter)
      : ForwardingFileSystem(std::move(inner)), counter_(counter) {}

  std::unique_ptr<OutputFile> openOutput(std::string_view path, OpenMode mode) override {
    counter_.operation();
    // The opened file gets the same counter, so its writes and syncs are numbered in one sequence
    // with removes, renames and commands.
    return std::make_unique<FaultyOutput>(inner().openOutput(path, mode), counter_);
  }
  void remove(std::string_view path) override {
    counter_.operation();
    inner().remove(path);
  }
  void rename(std::string_view from, std::string_view to) override {
    counter_.operation();
    inner().rename(from, to);
  }
  void replace(std::string_view from, std::string_view to) override {
    counter_.operation();
    inner().replace(from, to);
  }

 private:
  FaultCounter& counter_;
};

class FaultyShell final : public CommandInterpreter {
 public:
  FaultyShell(std::unique_ptr<CommandInterpreter> inner, FaultCounter& counter)
      : inner_(std::move(inner)), counter_(counter) {}
  CommandOutcome run(const Command& command) override {
    counter_.operation();
    return inner_->run(command);
  }

 private:
  std::unique_ptr<CommandInterpreter> inner_;
  FaultCounter& counter_;
};

}  // namespace

FaultPlan FaultPlan::fromEnvironment() {
  FaultPlan plan;
  plan.stopAt = takeNumber("DOS_FAULT_STOP_AT");
  plan.diskFullAt = takeNumber("DOS_FAULT_DISK_FULL_AT");
  plan.countFile = takeText("DOS_FAULT_COUNT_FILE");
  // The removal comes after all three values have been copied into the plan, since it discards the
  // text that getenv points to.
  for (const char* name : {"DOS_FAULT_STOP_AT", "DOS_FAULT_DISK_FULL_AT", "DOS_FAULT_COUNT_FILE"}) unset(name);
  return plan;
}

// Reporting here writes "0 0", so a named count file is there even when the run changes nothing.
FaultCounter::FaultCounter(FaultPlan plan) : plan_(std::move(plan)) { report(); }

FaultCounter::~FaultCounter() = default;

void FaultCounter::operation() {
  ++operations_;
  report();
  // The count is at least 1 by now, so a stopAt of 0 never matches. The report comes first, so the
  // count file includes the operation that was stopped.
  if (operations_ == plan_.stopAt) stopNow();
}

FaultCounter::WriteOutcome FaultCounter::write(size_t size) {
  ++operations_;
  ++writes_;
  report();
  // Tested before the full disk, so a stop wins when both fall on the same write. Half is rounded
  // down: 5 bytes keep 2.
  if (operations_ == plan_.stopAt) return {WriteFate::Stop, size / 2};
  // This compares writes, not operations. With diskFullAt 3, writes 1 and 2 pass whole, write 3
  // keeps half and write 4 keeps nothing.
  if (plan_.diskFullAt != 0 && writes_ >= plan_.diskFullAt)
    return {WriteFate::Partial, writes_ == plan_.diskFullAt ? size / 2 : 0};
  return {WriteFate::Whole, size};
}

void FaultCounter::stopNow() { std::_Exit(kStoppedStatus); }

void FaultCounter::report() {
  if (plan_.countFile.empty()) return;
  // Rewritten whole each time, so that a stop at any instant leaves the last count readable; the
  // report is the test's, not the program's, and goes to the host directly.
  if (std::FILE* out = std::fopen(plan_.countFile.c_str(), "w")) {
    std::fprintf(out, "%llu %llu\n", static_cast<unsigned long long>(operations_),
                 static_cast<unsigned long long>(writes_));
    std::fclose(out);
  }
}

std::unique_ptr<FileSystem> withFaults(std::unique_ptr<FileSystem> inner, FaultCounter& counter) {
  return std::make_unique<FaultyFiles>(std::move(inner), counter);
}

std::unique_ptr<CommandInterpreter> withFaults(std::unique_ptr<CommandInterpreter> inner, FaultCounter& counter) {
  return std::make_unique<FaultyShell>(std::move(inner), counter);
}

}  // namespace dos
