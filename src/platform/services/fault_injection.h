// Faults on demand for the crash and disk-full tests: a decorator of the file services and of the
// command interpreter that counts every operation that changes the disk and, at a chosen one, stops
// the program dead as a power cut would or fails as a full disk does.
//
// Only builds made with the CMake option SUITE_FAULT_INJECTION wrap the programs' host objects in it
// (see run_program.cpp); release builds never do, and then nothing here runs.
//
// Operations counted, in the order the program makes them:
//   OutputFile::write (one write of a buffer: TextWriter gathers its records before writing),
//   OutputFile::sync, OutputFile::truncate, FileSystem::openOutput (it creates or empties a file),
//   FileSystem::remove, rename and replace, and every command run through the command interpreter
//   (counted before it starts; its own file operations are counted one by one as well).
// Reading, listing and testing for files are not counted.
//
// Environment (read once, then removed, so that programs started from here do not inherit it):
//   DOS_FAULT_STOP_AT=N       at the N-th operation the process ends at once with status 99: nothing
//                             is flushed or closed, no destructor runs. A write stopped so keeps the
//                             first half of its bytes, as a write torn by a power cut; any other
//                             operation is not carried out.
//   DOS_FAULT_DISK_FULL_AT=N  the N-th write (counting writes only) keeps the first half of its bytes
//                             and fails with "Disk full" naming the file; every later write fails
//                             without writing anything, as the disk stays full.
//   DOS_FAULT_COUNT_FILE=path after every operation the file holds "<operations> <writes>\n", the
//                             numbers done so far (the test learns from it how far to go).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos/command_interpreter.h"
#include "platform/dos/files.h"

namespace dos {

struct FaultPlan {
  uint64_t stopAt = 0;      // 0: never
  uint64_t diskFullAt = 0;  // 0: never
  std::string countFile;    // empty: no report

  // Reads the three variables and removes them from the environment. A value that is not a whole
  // number counts as unset.
  static FaultPlan fromEnvironment();
};

// The running count shared by the decorators. It must outlive them.
class FaultCounter {
 public:
  explicit FaultCounter(FaultPlan plan);
  ~FaultCounter();
  FaultCounter(const FaultCounter&) = delete;
  FaultCounter& operator=(const FaultCounter&) = delete;

  // One operation that changes the disk; ends the process when it is the chosen one.
  void operation();
  // One write of `size` bytes: whether it goes through whole, fails as on a full disk, or stops the
  // process, and how many of its bytes the caller writes first.
  enum class WriteFate { Whole, Partial, Stop };
  struct WriteOutcome {
    WriteFate fate;
    size_t bytes;  // how many bytes to write before stopping or failing
  };
  WriteOutcome write(size_t size);
  [[noreturn]] void stopNow();

 private:
  void report();

  FaultPlan plan_;
  uint64_t operations_ = 0;
  uint64_t writes_ = 0;
};

// The file services `inner`, counted and faulted by `counter`.
std::unique_ptr<FileSystem> withFaults(std::unique_ptr<FileSystem> inner, FaultCounter& counter);
// The command interpreter `inner`, every command counted (before it runs) by `counter`.
std::unique_ptr<CommandInterpreter> withFaults(std::unique_ptr<CommandInterpreter> inner, FaultCounter& counter);

}  // namespace dos
