// An input file held in memory, for the fuzz targets that need no disk.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace fuzz {

class MemoryInput final : public dos::InputFile {
 public:
  explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
  size_t read(char* buffer, size_t size) override {
    // Small, uneven reads, so that fields and lines also break across the reader's refills.
    size_t take = std::min({size, bytes_.size() - at_, static_cast<size_t>(7)});
    if (take > 0) std::memcpy(buffer, bytes_.data() + at_, take);
    at_ += take;
    return take;
  }
  const std::string& path() const override { return path_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  std::string path_ = "memory";
};

}  // namespace fuzz
