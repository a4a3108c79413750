// A file open for reading over bytes held in memory: the bytes as they stood when it was opened (a
// later write to the same name makes new bytes), read from the start or at any offset, at most
// `piece` bytes a read (short reads, as a host may give them). Header only, for the fuzz targets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos/files.h"

namespace testing_support {

class BytesInput final : public dos::InputFile {
 public:
  BytesInput(std::shared_ptr<const std::string> bytes, std::string path, size_t piece = SIZE_MAX)
      : bytes_(std::move(bytes)), path_(std::move(path)), piece_(piece) {}
  size_t read(char* buffer, size_t size) override {
    const size_t take = std::min({size, bytes_->size() - at_, piece_});
    std::memcpy(buffer, bytes_->data() + at_, take);
    at_ += take;
    return take;
  }
  uint64_t skip(uint64_t count) override {
    const size_t by = static_cast<size_t>(std::min<uint64_t>(count, bytes_->size() - at_));
    at_ += by;
    return by;
  }
  bool readsAt() const override { return true; }
  size_t readAt(uint64_t offset, char* buffer, size_t size) override {
    if (offset >= bytes_->size()) return 0;
    const size_t take = std::min({size, bytes_->size() - static_cast<size_t>(offset), piece_});
    std::memcpy(buffer, bytes_->data() + offset, take);
    return take;
  }
  const std::string& path() const override { return path_; }

 private:
  std::shared_ptr<const std::string> bytes_;
  size_t at_ = 0;
  std::string path_;
  size_t piece_;
};

}  // namespace testing_support
