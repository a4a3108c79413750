#include "import/archive/archive_lookup.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "import/archive/archive_walk.h"
#include "platform/dos/error.h"

namespace kestul {

namespace {

// One text for the five fields; the field rules drop NUL bytes, so no field holds the separator.
void join(const RegistrationKey& key, std::string& text) {
  text.clear();
  for (const std::string& part : key) {
    text += part;
    text += '\0';
  }
}

// The keys as hashes, sorted; a record whose key hashes like a key is confirmed against the list.
class KeyHashes {
 public:
  KeyHashes(KeyList& list, const LookupLimits& limits) : list_(list), limits_(limits) {}

  // Learns the keys; calls `prefix` with each.
  template <typename Prefix>
  void load(Prefix&& prefix) {
    RegistrationKey key;
    std::string text;
    list_.rewind();
    while (list_.next(key)) {
      join(key, text);
      hashes_.push_back(hashOf(text));
      prefix(key);
    }
    std::sort(hashes_.begin(), hashes_.end());
    hashes_.erase(std::unique(hashes_.begin(), hashes_.end()), hashes_.end());
  }

  // Whether `text` (a record's key, joined) equals one of the keys.
  bool holds(std::string_view text) {
    if (!std::binary_search(hashes_.begin(), hashes_.end(), hashOf(text))) return false;
    list_.rewind();
    RegistrationKey key;
    std::string joined;
    while (list_.next(key)) {
      join(key, joined);
      if (joined == text) return true;
    }
    return false;
  }

 private:
  uint64_t hashOf(std::string_view text) const { return std::hash<std::string_view>{}(text) & limits_.hashBits; }

  KeyList& list_;
  const LookupLimits& limits_;
  std::vector<uint64_t> hashes_;
};

// The ranges in order, those that overlap or touch made one.
void merge(std::vector<ByteRange>& ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  size_t kept = 0;
  for (const ByteRange& range : ranges) {
    if (kept > 0 && range.begin <= ranges[kept - 1].end) {
      ranges[kept - 1].end = std::max(ranges[kept - 1].end, range.end);
    } else {
      ranges[kept++] = range;
    }
  }
  ranges.resize(kept);
}

}  // namespace

ArchiveMatch lookUpKeys(dos::InputFile& archive, const ArchiveSurvey& survey, KeyList& keys, const LookupLimits& limits) {
  KeyHashes hashes(keys, limits);
  std::vector<uint64_t> prefixes;
  std::string text;
  hashes.load([&](const RegistrationKey& key) {
    prefixText(key[0], key[1], key[2], text);
    prefixes.push_back(survey.prefixes.hashOf(text));
  });
  std::sort(prefixes.begin(), prefixes.end());
  prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());
  std::vector<ByteRange> ranges;
  for (uint64_t prefix : prefixes) survey.prefixes.rangesOf(prefix, ranges);
  merge(ranges);
  for (const ByteRange& range : ranges) {
    RecordWalker walker(archive, range.begin);
    while (walker.position() < range.end) {
      if (walker.next() != RecordWalker::Step::Record)
        throw dos::Error(dos::ErrorCode::DeviceIoError, archive.path(),
                         "the archive changed while the duplicate check was reading it");
      join(walker.record().key, text);
      if (hashes.holds(text)) return ArchiveMatch::SomeKeyFound;
    }
  }
  return ArchiveMatch::NoKeyFound;
}

}  // namespace kestul
