#include "common/write_behind.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/services/processors.h"

namespace suite {

namespace {

class WriteBehindFile final : public dos::OutputFile {
 public:
  explicit WriteBehindFile(std::unique_ptr<dos::OutputFile> file) : file_(std::move(file)) {}

  // The write in flight is finished (its failure is not reported: close() reports errors).
  ~WriteBehindFile() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void write(std::string_view bytes) override {
    std::string copy(bytes);
    writeTaking(copy);
  }

  // The first two pieces are written at once: a file of two pieces or less (most are) starts no
  // thread, which with its wake-ups costs more than it saves on a short file.
  void writeTaking(std::string& bytes) override {
    if (!thread_.joinable() && (writes_++ < 2 || !startThread())) {
      file_->write(bytes);
      bytes.clear();
      return;
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      settle(lock);
      pending_.swap(bytes);
      busy_ = true;
    }
    bytes.clear();
    wake_.notify_one();
  }

  void sync() override {
    settle();
    file_->sync();
  }
  uint64_t length() override {
    settle();
    return file_->length();
  }
  void truncate(uint64_t length) override {
    settle();
    file_->truncate(length);
  }
  void close() override {
    settle();
    file_->close();
  }
  const std::string& path() const override { return file_->path(); }

 private:
  // Waits for the write in flight; throws what it failed with, once.
  void settle(std::unique_lock<std::mutex>& lock) {
    written_.wait(lock, [this] { return !busy_; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  void settle() {
    if (!thread_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    settle(lock);
  }

  bool startThread() {
    try {
      thread_ = std::thread([this] { run(); });
      return true;
    } catch (const std::system_error&) {
      return false;  // no thread to be had: every write is made at once
    }
  }

  // The thread: each buffer handed over is written, until the file is done with.
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return busy_ || quit_; });
      if (!busy_) return;
      lock.unlock();
      std::exception_ptr failure;
      try {
        file_->write(pending_);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      failure_ = failure;
      busy_ = false;
      written_.notify_one();
    }
  }

  std::unique_ptr<dos::OutputFile> file_;
  std::mutex mutex_;
  std::condition_variable wake_;     // a buffer handed over, or quit_
  std::condition_variable written_;  // busy_ cleared
  std::string pending_;              // the buffer in flight (the thread's while busy_)
  bool busy_ = false;
  bool quit_ = false;
  std::exception_ptr failure_;       // what the last write failed with, until reported
  uint64_t writes_ = 0;              // pieces written at once, before the thread
  std::thread thread_;
};

}  // namespace

std::unique_ptr<dos::OutputFile> writeBehind(std::unique_ptr<dos::OutputFile> file) {
  if (dos::processorsAvailable() < 2) return file;
  return std::make_unique<WriteBehindFile>(std::move(file));
}

}  // namespace suite
