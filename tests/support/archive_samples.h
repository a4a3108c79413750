// Cut archives for the tests of the archive's reading (survey and lookup) and its fuzz target: records
// of the shape the append writes and of every other shape the field rules read, damaged ends, a file
// in memory that reads in uneven pieces and fails where asked, and the answer of the field rules
// read from the archive's start (the reference every faster reading must give). Header only.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/cut_record.h"
#include "common/text_record.h"
#include "import/archive/archive_lookup.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"

namespace testing_support {

using RegistrationKey = suite::RegistrationKey;

// Keys in memory, in the order given; it counts how often it is rewound.
class KeysInMemory final : public kestul::KeyList {
 public:
  explicit KeysInMemory(std::vector<RegistrationKey> keys) : keys_(std::move(keys)) {}
  void rewind() override {
    next_ = 0;
    ++rewinds_;
  }
  bool next(RegistrationKey& key) override {
    if (next_ >= keys_.size()) return false;
    key = keys_[next_++];
    return true;
  }
  int rewinds() const { return rewinds_; }

 private:
  std::vector<RegistrationKey> keys_;
  size_t next_ = 0;
  int rewinds_ = 0;
};

// An archive in memory with positional reads that end short at places of their own (that depend only
// on the offset, so that any thread may read). It counts the bytes handed out. A read that reaches
// the byte given to failAt() fails as a damaged disk does.
class MemoryArchive final : public dos::InputFile {
 public:
  MemoryArchive(std::string bytes, uint32_t seed) : bytes_(std::move(bytes)), random_(seed), seed_(seed) {}
  size_t read(char* buffer, size_t size) override {
    const size_t piece = std::min({size, bytes_.size() - at_, size_t{1} + random_() % 5000});
    failIfReaching(at_, piece);
    std::copy_n(bytes_.data() + at_, piece, buffer);
    at_ += piece;
    readBytes_ += piece;
    return piece;
  }
  uint64_t skip(uint64_t count) override {
    const size_t by = static_cast<size_t>(std::min<uint64_t>(count, bytes_.size() - at_));
    at_ += by;
    return by;
  }
  bool readsAt() const override { return true; }
  size_t readAt(uint64_t offset, char* buffer, size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const size_t shortAt = 1 + static_cast<size_t>((offset * 2654435761u + seed_) % 3000);
    const size_t piece = std::min({size, bytes_.size() - static_cast<size_t>(offset), shortAt});
    failIfReaching(offset, piece);
    std::copy_n(bytes_.data() + offset, piece, buffer);
    readBytes_ += piece;
    return piece;
  }
  const std::string& path() const override { return path_; }
  uint64_t readBytes() const { return readBytes_; }
  void failAt(uint64_t offset) { failAt_ = offset; }

 private:
  void failIfReaching(uint64_t offset, size_t size) const {
    if (offset <= failAt_ && failAt_ < offset + size) throw dos::Error(dos::ErrorCode::DeviceIoError, path_);
  }

  std::string bytes_;
  size_t at_ = 0;
  std::mt19937 random_;
  uint32_t seed_;
  std::atomic<uint64_t> readBytes_{0};
  uint64_t failAt_ = UINT64_MAX;
  std::string path_ = "C:\\ABC\\_dat\\alakopa.dat";
};

inline std::string fieldLine(const std::string& text) { return "\"" + text + "\"\r\n"; }

// The 33 fields of a record whose key is `key`; the other fields tell the records apart.
inline std::vector<std::string> recordFields(const RegistrationKey& key, int serial) {
  std::vector<std::string> fields(33);
  for (int i = 0; i < 33; ++i) fields[static_cast<size_t>(i)] = std::to_string(serial) + "." + std::to_string(i + 1);
  fields[0] = key[0];
  fields[1] = key[1];
  fields[2] = key[2];
  fields[25] = key[3];
  fields[10] = key[4];
  return fields;
}

// A record as the append writes it: one quoted field to a line.
inline std::string plainRecord(const RegistrationKey& key, int serial) {
  std::string bytes;
  for (const std::string& f : recordFields(key, serial)) bytes += fieldLine(f);
  return bytes;
}

// Texts of keys that meet the field rules' corners: blanks, commas, line ends, long texts.
inline std::vector<RegistrationKey> keyPool() {
  return {
      {"JOB", "REF 1", "   123", "POS 1", "AL-7700"},
      {"JOB", "REF 1", "   123", "POS 2", "AL-7700"},
      {"JOB", "REF 1", "   124", "POS 1", "AL-7700"},
      {"job", "REF 1", "   123", "POS 1", "AL-7700"},
      {"", "", "", "", ""},
      {" A ", "b,c", "d\r\ne", " ", "\n"},
      {std::string(300, 'x'), "R", "     7", std::string(70, 'p'), "AL-1"},
      {"\x8F\x90\x91", "2022/037", "  4892", "\x93\x8F\x8E", "AL-7700-650"},
  };
}

// One way of writing a record other than the shape the append writes, or of damaging the archive.
inline std::string oddRecord(const RegistrationKey& key, int serial, std::mt19937& random) {
  std::vector<std::string> fields = recordFields(key, serial);
  const size_t at = random() % 33;
  std::string bytes;
  switch (random() % 10) {
    case 0:  // five lines of 7, 7, 7, 7 and 5 fields, as the stage files hold them
      for (size_t i = 0; i < 33; ++i) {
        bytes += "\"" + fields[i] + "\"";
        bytes += (i == 6 || i == 13 || i == 20 || i == 27 || i == 32) ? "\r\n" : ",";
      }
      return bytes;
    case 1:  // one field unquoted, with blanks and a tab around it
      for (size_t i = 0; i < 33; ++i) bytes += i == at ? " \t" + fields[i] + "  \r\n" : fieldLine(fields[i]);
      return bytes;
    case 2:  // blanks before a quote and after a closing quote
      for (size_t i = 0; i < 33; ++i) bytes += i == at ? "  \"" + fields[i] + "\"  \r\n" : fieldLine(fields[i]);
      return bytes;
    case 3:  // a NUL inside a field, dropped on reading
      for (size_t i = 0; i < 33; ++i) {
        std::string f = fields[i];
        if (i == at) f.insert(random() % (f.size() + 1), 1, '\0');
        bytes += fieldLine(f);
      }
      return bytes;
    case 4:  // LF alone, CR alone, no line end, or another byte beside the CR or the LF
      for (size_t i = 0; i < 33; ++i) {
        const char* ends[] = {"\n", "\r", "", "\rx", "x\n"};
        bytes += i == at ? "\"" + fields[i] + "\"" + ends[random() % 5] : fieldLine(fields[i]);
      }
      return bytes;
    case 5:  // a stray line: an extra field that shifts every one after it
      return fieldLine("stray") + plainRecord(key, serial);
    case 6:  // an empty line
      return "\r\n" + plainRecord(key, serial);
    case 7:  // an unquoted field holding a quote and a dropped LF before a CR
      for (size_t i = 0; i < 33; ++i) bytes += i == at ? "ab\"c\n\rd\r\n" : fieldLine(fields[i]);
      return bytes;
    case 8:  // a CR, an LF or CR LF inside a quoted text: read as part of it
      for (size_t i = 0; i < 33; ++i) {
        const char* inside[] = {"\r", "\n", "\r\n", "\r\n\"", "\n\r"};
        bytes += i == at ? fieldLine(fields[i] + inside[random() % 5] + "z") : fieldLine(fields[i]);
      }
      return bytes;
    default:  // NUL bytes between fields
      for (size_t i = 0; i < 33; ++i) bytes += (i == at ? std::string(1, '\0') : "") + fieldLine(fields[i]);
      return bytes;
  }
}

struct GeneratedArchive {
  std::string bytes;
  std::vector<RegistrationKey> keys;
};

inline GeneratedArchive generateArchive(std::mt19937& random) {
  const std::vector<RegistrationKey> pool = keyPool();
  GeneratedArchive g;
  const int records = static_cast<int>(random() % 12);
  const bool damaged = random() % 2 == 0;
  for (int r = 0; r < records; ++r) {
    const RegistrationKey& key = pool[random() % pool.size()];
    g.bytes += damaged && random() % 4 == 0 ? oddRecord(key, r, random) : plainRecord(key, r);
  }
  if (damaged) {
    switch (random() % 4) {
      case 0:  // cut off anywhere, inside a field or a line end
        if (!g.bytes.empty()) g.bytes.resize(random() % g.bytes.size());
        break;
      case 1:  // the end mark somewhere, with bytes behind it
        g.bytes.insert(random() % (g.bytes.size() + 1), "\x1A\"hidden\"\r\n");
        break;
      case 2:  // blanks or a stray line after the last record
        g.bytes += random() % 2 ? "  " : "\"stray\"\r\n";
        break;
      default:
        break;
    }
  }
  const int keys = 1 + static_cast<int>(random() % 4);
  for (int k = 0; k < keys; ++k) g.keys.push_back(pool[random() % pool.size()]);
  if (random() % 3 == 0) g.keys.push_back({"NOT", "IN", "THE", "ARCHIVE", "X"});
  // Keys of many jobs.
  if (random() % 4 == 0)
    for (int k = 0; k < 10; ++k) g.keys.push_back({"JOB", "REF " + std::to_string(k + 2), "   123", "POS 1", "AL-7700"});
  return g;
}

// What reading the archive by the field rules from its start gives: its whole records, whether the
// data end inside one (and after how many of its fields), where the data end, and whether some record
// has one of the keys.
struct ReferenceReading {
  uint64_t records = 0;
  bool endsInside = false;
  int fields = 0;
  uint64_t dataEnd = 0;
  bool keyFound = false;
};

namespace detail {
// The bytes as an input file that reads them in one go.
class WholeBytes final : public dos::InputFile {
 public:
  explicit WholeBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t read(char* buffer, size_t size) override {
    const size_t take = std::min(size, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, take, buffer);
    at_ += take;
    return take;
  }
  const std::string& path() const override { return path_; }

 private:
  std::string bytes_;
  size_t at_ = 0;
  std::string path_ = "reference";
};
}  // namespace detail

inline ReferenceReading readByFieldRules(const std::string& bytes, const std::vector<RegistrationKey>& keys) {
  ReferenceReading out;
  out.dataEnd = std::min(bytes.find('\x1A'), bytes.size());
  std::unordered_set<std::string> wanted;
  auto joined = [](const RegistrationKey& key) {
    std::string text;
    for (const std::string& part : key) text += part + '\0';
    return text;
  };
  for (const RegistrationKey& key : keys) wanted.insert(joined(key));
  suite::TextReader in{std::make_unique<detail::WholeBytes>(bytes)};
  while (!in.atEnd()) {
    std::array<std::string, 33> record;
    int f = 0;
    try {
      for (; f < 33; ++f) record[static_cast<size_t>(f)] = in.readField();
    } catch (const dos::Error&) {
      out.endsInside = true;
      out.fields = f;
      return out;
    }
    ++out.records;
    if (wanted.count(joined({record[0], record[1], record[2], record[25], record[10]})) > 0) out.keyFound = true;
  }
  return out;
}

// How many whole records the field rules read from the first `length` bytes, and whether they end
// between two records there.
inline std::optional<uint64_t> wholeRecordsIn(const std::string& bytes, uint64_t length) {
  const ReferenceReading reading = readByFieldRules(bytes.substr(0, static_cast<size_t>(length)), {});
  if (reading.endsInside) return std::nullopt;
  return reading.records;
}

}  // namespace testing_support
