/*
 * Keeps one byte range per prefix hash in an open-addressing table that add fills and rangesOf
 * reads. Both probe linearly from the same multiplied hash, so a change to one probe must be made
 * in the other. Slots are never removed, so an empty one ends a search.
 */
#include "import/archive/archive_prefixes.h"

#include <algorithm>
#include <functional>

namespace kestul {

PrefixTable::PrefixTable(size_t mostPrefixes, uint64_t hashBits) : most_(std::max<size_t>(mostPrefixes, 1)), hashBits_(hashBits) {}

uint64_t PrefixTable::hashOf(std::string_view prefix) const { return std::hash<std::string_view>{}(prefix) & hashBits_; }

PrefixTable::Slot* PrefixTable::find(uint64_t hash) {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t at = static_cast<size_t>(hash * 0x9E3779B97F4A7C15ull >> 7) & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.range.end == 0 || slot.hash == hash) return &slot;
  }
}

void PrefixTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  // Sizes stay powers of two (64, 128, 256), which the probe's mask needs.
  slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{});
  for (const Slot& slot : old)
    if (slot.range.end != 0) *find(slot.hash) = slot;
}

void PrefixTable::add(uint64_t hash, uint64_t begin, uint64_t end) {
  // A stored end is thus above 0, which keeps end 0 free to mark an empty slot.
  if (end <= begin) return;
  Slot* slot = find(hash);
  if (slot == nullptr || slot->range.end == 0) {
    if (used_ >= most_) {
      // While shared_ is empty its begin is 0, and a plain min would stretch the range to the
      // file's start.
      shared_.begin = shared_.end == 0 ? begin : std::min(shared_.begin, begin);
      shared_.end = std::max(shared_.end, end);
      return;
    }
    // At most half full, so that every probe ends at an empty slot soon.
    if (2 * (used_ + 1) > slots_.size()) {
      grow();
      // Growing moved the slots, so the earlier pointer is stale; the 33rd prefix takes 64 slots
      // to 128.
      slot = find(hash);
    }
    ++used_;
    slot->hash = hash;
    slot->range = {begin, end};
    return;
  }
  slot->range.begin = std::min(slot->range.begin, begin);
  slot->range.end = std::max(slot->range.end, end);
}

void PrefixTable::rangesOf(uint64_t hash, std::vector<ByteRange>& ranges) const {
  if (!slots_.empty()) {
    const size_t mask = slots_.size() - 1;
    for (size_t at = static_cast<size_t>(hash * 0x9E3779B97F4A7C15ull >> 7) & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.range.end == 0) break;
      if (slot.hash == hash) {
        ranges.push_back(slot.range);
        break;
      }
    }
  }
  // The table doesn't record which hashes overflowed, so the shared range goes to every caller.
  if (shared_.end > 0) ranges.push_back(shared_);
}

void prefixText(std::string_view job, std::string_view reference, std::string_view number, std::string& text) {
  text.clear();
  for (std::string_view field : {job, reference, number}) {
    if (!text.empty()) text += "\r\n";
    text += '"';
    text += field;
    text += '"';
  }
}

}  // namespace kestul
