// bench_spawn: runs one program and reports what it cost, for the benchmark's driver (run_bench.py).
//
//   bench_spawn [--cpus 0,1] [--err FILE] -- PROGRAM ARGS...
//
// Starts PROGRAM with posix_spawn (standard input and output on /dev/null, standard error into FILE
// when given), on the given processors when --cpus is given (the mask is inherited, as under
// taskset), and reaps it with wait4. Prints one line: wall seconds, CPU seconds (user and system of
// every thread and of every child it waited for), peak resident KiB, exit status (128 + the signal
// when killed). This program is small on purpose: a process started by posix_spawn inherits the peak
// resident size of the one that starts it, which from a Python driver would be its own.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  const char* cpus = nullptr;
  const char* err = nullptr;
  int first = 1;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "--") == 0) {
      ++first;
      break;
    }
    if (first + 1 >= argc) break;
    if (std::strcmp(argv[first], "--cpus") == 0) {
      cpus = argv[++first];
    } else if (std::strcmp(argv[first], "--err") == 0) {
      err = argv[++first];
    }
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: bench_spawn [--cpus LIST] [--err FILE] -- PROGRAM ARGS...\n");
    return 2;
  }
  if (cpus != nullptr) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const char* at = cpus; *at != '\0';) {
      char* end = nullptr;
      const long cpu = std::strtol(at, &end, 10);
      if (end == at) break;
      CPU_SET(static_cast<int>(cpu), &set);
      at = *end == ',' ? end + 1 : end;
    }
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
      std::perror("bench_spawn: sched_setaffinity");
      return 2;
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (err != nullptr) posix_spawn_file_actions_addopen(&actions, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t child;
  if (const int failed = posix_spawnp(&child, argv[first], &actions, nullptr, argv + first, environ)) {
    std::fprintf(stderr, "bench_spawn: %s: %s\n", argv[first], std::strerror(failed));
    return 2;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("bench_spawn: wait4");
    return 2;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %.6f %ld %d\n", wall, cpu, usage.ru_maxrss, code);
  return 0;
}
