#include "import/archive/archive_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <random>
#include <unordered_set>

#include "common/cut_record.h"
#include "common/text_record.h"
#include "platform/dos/error.h"

namespace kestul {
namespace {

// An archive in memory that hands out its bytes in pieces of varying size, as a pipe might; with
// positional reads (when asked) that also end short at places of their own. It counts the bytes that
// read() handed out, and those of readAt(); skip() seeks, as a host file does. A read that reaches the
// byte given to failAt() fails as a damaged disk does.
class MemoryFile final : public dos::InputFile {
 public:
  MemoryFile(std::string bytes, uint32_t seed, bool positional = false)
      : bytes_(std::move(bytes)), random_(seed), seed_(seed), positional_(positional) {}
  size_t read(char* buffer, size_t size) override {
    size_t piece = std::min({size, bytes_.size() - at_, size_t{1} + random_() % 5000});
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
  bool readsAt() const override { return positional_; }
  size_t readAt(uint64_t offset, char* buffer, size_t size) override {
    if (!positional_) return InputFile::readAt(offset, buffer, size);
    if (offset >= bytes_.size()) return 0;
    // Short at a place that depends only on the offset, so that any thread may read.
    const size_t shortAt = 1 + static_cast<size_t>((offset * 2654435761u + seed_) % 3000);
    const size_t piece = std::min({size, bytes_.size() - static_cast<size_t>(offset), shortAt});
    failIfReaching(offset, piece);
    std::copy_n(bytes_.data() + offset, piece, buffer);
    readAtBytes_ += piece;
    return piece;
  }
  const std::string& path() const override { return path_; }
  size_t readBytes() const { return readBytes_; }
  uint64_t readAtBytes() const { return readAtBytes_; }
  void failAt(uint64_t offset) { failAt_ = offset; }

 private:
  void failIfReaching(uint64_t offset, size_t size) const {
    if (offset <= failAt_ && failAt_ < offset + size) throw dos::Error(dos::ErrorCode::DeviceIoError, path_);
  }

  std::string bytes_;
  size_t at_ = 0;
  std::mt19937 random_;
  uint32_t seed_;
  bool positional_;
  size_t readBytes_ = 0;
  std::atomic<uint64_t> readAtBytes_{0};
  uint64_t failAt_ = UINT64_MAX;
  std::string path_ = "C:\\ABC\\_dat\\alakopa.dat";
};

// What a check ends with: the answer, or the error it stops with.
struct Outcome {
  std::optional<ArchiveMatch> match;
  std::optional<dos::ErrorCode> error;
  std::string errorPath;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  if (o.match) *os << (*o.match == ArchiveMatch::SomeKeyFound ? "some key found" : "no key found");
  if (o.error) *os << "error " << static_cast<int>(*o.error) << " " << o.errorPath;
}

template <typename Check>
Outcome outcomeOf(Check check) {
  Outcome outcome;
  try {
    outcome.match = check();
  } catch (const dos::Error& e) {
    outcome.error = e.code();
    outcome.errorPath = e.path();
  }
  return outcome;
}

std::string joined(const RegistrationKey& key) {
  std::string text;
  for (const std::string& part : key) text += part + '\0';
  return text;
}

// The check as the field rules read it: record after record with readField until every key is met.
ArchiveMatch referenceCheck(dos::InputFile* file, const std::vector<RegistrationKey>& keys) {
  std::unordered_set<std::string> unfound;
  for (const RegistrationKey& key : keys) unfound.insert(joined(key));
  suite::TextReader in{std::unique_ptr<dos::InputFile>(file)};
  suite::CutRecord record;
  ArchiveMatch match = ArchiveMatch::NoKeyFound;
  while (!unfound.empty() && !in.atEnd()) {
    suite::readCutRecord(in, record);
    RegistrationKey key{record[1], record[2], record[3], record[26], record[11]};
    if (unfound.erase(joined(key)) > 0) match = ArchiveMatch::SomeKeyFound;
  }
  return match;
}

Outcome reference(const std::string& bytes, const std::vector<RegistrationKey>& keys, uint32_t seed) {
  return outcomeOf([&] { return referenceCheck(new MemoryFile(bytes, seed), keys); });
}

// The check; in pieces on several threads when `limits` asks for them (the file then has positional reads).
Outcome fast(const std::string& bytes, const std::vector<RegistrationKey>& keys, uint32_t seed, const ScanLimits& limits) {
  MemoryFile file(bytes, seed, limits.pieces.threads > 1);
  return outcomeOf([&] {
    const ArchiveScan scan = scanArchive(file, keys, limits);
    // Where the data ends, whenever the reading went that far: always when no key was found.
    EXPECT_TRUE(scan.extent || scan.match == ArchiveMatch::SomeKeyFound);
    if (scan.extent) {
      EXPECT_EQ(scan.extent->length, bytes.size());
      EXPECT_EQ(scan.extent->dataEnd, std::min(bytes.find('\x1A'), bytes.size()));
    }
    return scan.match;
  });
}

Outcome fast(const std::string& bytes, const std::vector<RegistrationKey>& keys, uint32_t seed, size_t buffer) {
  ScanLimits limits;
  limits.bufferSize = buffer;
  return fast(bytes, keys, seed, limits);
}

// Pieces of `piece` bytes on `threads` threads, however short the archive, `held` pieces at once for each.
ScanLimits inPieces(size_t piece, unsigned threads, size_t buffer = kArchiveScanBuffer, uint64_t hashBits = ~uint64_t{0},
                    unsigned held = 2) {
  ScanLimits limits;
  limits.bufferSize = buffer;
  limits.hashBits = hashBits;
  limits.pieces = {piece, threads, 0, held};
  return limits;
}

// Hashes of two bits make most hits false and every hit is compared with the key list at once: only
// the exact comparison decides.
ScanLimits narrowHashes() {
  ScanLimits limits;
  limits.bufferSize = 200;
  limits.heldKeyBytes = 0;
  limits.hashBits = 3;
  return limits;
}

std::string fieldLine(const std::string& text) { return "\"" + text + "\"\r\n"; }

// The 33 fields of a record whose key is `key`; the other fields tell the records apart.
std::vector<std::string> recordFields(const RegistrationKey& key, int serial) {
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
std::string plainRecord(const RegistrationKey& key, int serial) {
  std::string bytes;
  for (const std::string& f : recordFields(key, serial)) bytes += fieldLine(f);
  return bytes;
}

// Texts of keys that meet the field rules' corners: blanks, commas, line ends, long texts.
std::vector<RegistrationKey> keyPool() {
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

// One way of writing a record other than the plain shape, or of damaging the archive.
std::string oddRecord(const RegistrationKey& key, int serial, std::mt19937& random) {
  std::vector<std::string> fields = recordFields(key, serial);
  const size_t at = random() % 33;
  std::string bytes;
  switch (random() % 9) {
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
    default:  // NUL bytes between fields
      for (size_t i = 0; i < 33; ++i) bytes += (i == at ? std::string(1, '\0') : "") + fieldLine(fields[i]);
      return bytes;
  }
}

struct Generated {
  std::string bytes;
  std::vector<RegistrationKey> keys;
};

Generated generate(std::mt19937& random) {
  const std::vector<RegistrationKey> pool = keyPool();
  Generated g;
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
  // Keys of many jobs, so that the job prefixes are looked up by hash.
  if (random() % 4 == 0)
    for (int k = 0; k < 10; ++k) g.keys.push_back({"JOB", "REF " + std::to_string(k + 2), "   123", "POS 1", "AL-7700"});
  return g;
}

TEST(ArchiveScanTest, GivesTheAnswerOfTheFieldRulesOnGeneratedArchives) {
  std::mt19937 random(20260);
  const size_t buffers[] = {128, 129, 200, 341, 700, 4096, kArchiveScanBuffer};
  int errors = 0;
  int found = 0;
  for (int n = 0; n < 4000; ++n) {
    const Generated g = generate(random);
    const uint32_t seed = random();
    const Outcome expected = reference(g.bytes, g.keys, seed);
    errors += expected.error.has_value();
    found += expected.match == ArchiveMatch::SomeKeyFound;
    for (size_t buffer : buffers) {
      ASSERT_EQ(fast(g.bytes, g.keys, seed, buffer), expected) << "case " << n << ", buffer " << buffer;
    }
    ASSERT_EQ(fast(g.bytes, g.keys, seed, narrowHashes()), expected) << "case " << n << ", narrow hashes";
    // In pieces of a few records, so that every byte that matters falls at a piece's edge somewhere.
    if (n % 2 == 0) {
      ASSERT_EQ(fast(g.bytes, g.keys, seed, inPieces(128 + 64 * (n % 7), 3 + n % 4 / 2, kArchiveScanBuffer, ~uint64_t{0}, 1 + n % 3)), expected)
          << "case " << n << ", pieces";
    }
    if (n % 8 == 1) {
      ASSERT_EQ(fast(g.bytes, g.keys, seed, inPieces(192, 4, 200, 3)), expected) << "case " << n << ", pieces, narrow hashes";
    }
  }
  // The generated cases reach every kind of outcome.
  EXPECT_GT(errors, 200);
  EXPECT_GT(found, 500);
  EXPECT_GT(4000 - errors - found, 500);
}

// Large archives of the plain shape with one odd spot, so that the fast reading runs over many
// buffer refills before and after it.
TEST(ArchiveScanTest, LongPlainArchivesWithOneOddSpot) {
  std::mt19937 random(7);
  const std::vector<RegistrationKey> pool = keyPool();
  for (int n = 0; n < 60; ++n) {
    std::string bytes;
    const int records = 200 + static_cast<int>(random() % 400);
    const int odd = static_cast<int>(random() % static_cast<unsigned>(records));
    for (int r = 0; r < records; ++r) {
      const RegistrationKey& key = pool[random() % 3 + 1];  // never pool[0]
      bytes += r == odd ? oddRecord(key, r, random) : plainRecord(key, r);
    }
    std::vector<RegistrationKey> keys{pool[0]};
    if (n % 3 == 0) bytes += plainRecord(pool[0], -1);  // met at the very end
    if (n % 5 == 0) bytes.resize(bytes.size() - random() % 300);
    const uint32_t seed = random();
    const Outcome expected = reference(bytes, keys, seed);
    for (size_t buffer : {size_t{128}, size_t{1000}, size_t{8192}, kArchiveScanBuffer})
      ASSERT_EQ(fast(bytes, keys, seed, buffer), expected) << "case " << n << ", buffer " << buffer;
    for (size_t piece : {size_t{128}, size_t{448}, size_t{4096}})
      ASSERT_EQ(fast(bytes, keys, seed, inPieces(piece, 4)), expected) << "case " << n << ", pieces of " << piece;
  }
}

// The key of record `serial` of an archive made by plainArchive: a job prefix of its own.
RegistrationKey serialKey(int serial) { return {"JOB", "REF " + std::to_string(serial), "   123", "POS 1", "AL-7700"}; }

// Records of the plain shape, each of its own key, the first one's field 5 lengthened so that record
// `aligned` starts at a multiple of `piece`. Returns that record's offset in `edge`.
std::string plainArchive(int records, size_t piece, int aligned, size_t& edge) {
  std::vector<std::string> texts;
  for (int r = 0; r < records; ++r) texts.push_back(plainRecord(serialKey(r), r));
  size_t before = 0;
  for (int r = 0; r < aligned; ++r) before += texts[static_cast<size_t>(r)].size();
  edge = (before + piece - 1) / piece * piece;
  std::vector<std::string> first = recordFields(serialKey(0), 0);
  first[4] += std::string(edge - before, 'p');
  std::string bytes;
  for (const std::string& f : first) bytes += fieldLine(f);
  for (int r = 1; r < records; ++r) bytes += texts[static_cast<size_t>(r)];
  return bytes;
}

// What lies at the edge of a piece, and on each byte around it (a quote, a CR, an LF, a field's first
// byte; a record of the key in the first, the piece before the edge, the one behind it, the last): the plain pieces, their folding and the handover to the field reading must give the answer of
// the reading from start to end.
TEST(ArchiveScanTest, PiecesGiveTheSequentialAnswerWhateverLiesOnTheirEdges) {
  const RegistrationKey absent{"NOT", "IN", "THE", "ARCHIVE", "X"};
  constexpr int kRecords = 20;
  struct Damage {
    const char* name;
    std::function<void(std::string&, size_t)> apply;
  } damages[] = {
      {"none", [](std::string&, size_t) {}},
      {"a stray end mark", [](std::string& b, size_t at) { b[at] = '\x1A'; }},
      {"a NUL", [](std::string& b, size_t at) { b[at] = '\0'; }},
      {"a byte left out", [](std::string& b, size_t at) { b.erase(at, 1); }},
      {"a blank put in", [](std::string& b, size_t at) { b.insert(at, 1, ' '); }},
      {"an unquoted field", [](std::string& b, size_t at) {
         const size_t open = b.rfind("\r\n\"", at) + 2;
         b.erase(b.find('"', open + 1), 1);
         b.erase(open, 1);
       }},
      {"the data's end", [](std::string& b, size_t at) { b.resize(at); }},
  };
  for (size_t piece : {size_t{128}, size_t{256}, size_t{640}}) {
    for (int aligned : {1, 13}) {
      size_t edge = 0;
      const std::string bytes = plainArchive(kRecords, piece, aligned, edge);
      const std::vector<std::vector<RegistrationKey>> keySets = {
          {absent}, {serialKey(0), absent}, {serialKey(aligned)}, {serialKey(aligned - 1)},
          {serialKey(kRecords - 1), absent}, {serialKey(0), serialKey(kRecords - 1)}};
      for (const Damage& damage : damages) {
        for (int delta = -2; delta <= 2; ++delta) {
          std::string damaged = bytes;
          damage.apply(damaged, edge + static_cast<size_t>(delta));
          for (const auto& keys : keySets) {
            const Outcome expected = reference(damaged, keys, 1);
            const std::string where = std::string(damage.name) + " at " + std::to_string(delta) + " from the edge of pieces of " +
                                      std::to_string(piece) + " at record " + std::to_string(aligned);
            ASSERT_EQ(fast(damaged, keys, 1, inPieces(piece, 3)), expected) << where;
            if (keys.size() > 1) {
              ASSERT_EQ(fast(damaged, keys, 1, inPieces(piece, 4, 200, 3)), expected) << where << ", narrow hashes";
            }
          }
        }
      }
    }
  }
}

// The pieces do the reading of a long plain archive: the field reading takes only its last stretch,
// and none of it when every key is met in the pieces.
TEST(ArchiveScanTest, PiecesLeaveTheFieldReadingOnlyTheLastStretch) {
  std::string bytes;
  for (int r = 0; r < 3000; ++r) bytes += plainRecord(serialKey(r), r);
  constexpr size_t kPiece = 4096;
  {
    MemoryFile file(bytes, 1, true);
    const ArchiveScan scan = scanArchive(file, std::vector<RegistrationKey>{serialKey(-1)}, inPieces(kPiece, 4));
    EXPECT_EQ(scan.match, ArchiveMatch::NoKeyFound);
    ASSERT_TRUE(scan.extent);
    EXPECT_EQ(scan.extent->length, bytes.size());
    EXPECT_EQ(scan.extent->dataEnd, bytes.size());
    // The last piece and the overhang of the one before it, and the record that reaches into them.
    EXPECT_LT(file.readBytes(), 3 * kPiece);
    // Each piece read once, with the block before it and the overhang behind it (as long as a piece
    // here): twice the archive, not the four times of reading the plain pieces again for their records.
    EXPECT_LT(file.readAtBytes(), 2 * bytes.size() + 4 * kPiece);
  }
  {
    MemoryFile file(bytes, 1, true);
    const ArchiveScan scan = scanArchive(file, std::vector<RegistrationKey>{serialKey(1500), serialKey(2)}, inPieces(kPiece, 4));
    EXPECT_EQ(scan.match, ArchiveMatch::SomeKeyFound);
    EXPECT_FALSE(scan.extent);
    EXPECT_EQ(file.readBytes(), 0u);
  }
}

// A read error in the pieces is the answer only where the reading in order gets to it: not behind the
// record that meets the last key, however far ahead the workers have read.
TEST(ArchiveScanTest, ReadErrorsOfPiecesCountInArchiveOrder) {
  std::string bytes;
  uint64_t behindKey = 0;  // three pieces behind the end of record 300, which meets the key
  for (int r = 0; r < 3000; ++r) {
    bytes += plainRecord(serialKey(r), r);
    if (r == 300) behindKey = bytes.size() + 3 * 4096;
  }
  const struct {
    uint64_t failAt;
    int key;  // the serial of the key looked for; -1: none in the archive
    std::optional<ArchiveMatch> match;
  } cases[] = {
      {10, -1, std::nullopt},
      {bytes.size() / 2, -1, std::nullopt},
      {bytes.size() - 10, -1, std::nullopt},
      {behindKey, 300, ArchiveMatch::SomeKeyFound},
  };
  for (const auto& c : cases) {
    for (unsigned held : {1u, 2u, 4u}) {
      MemoryFile file(bytes, 1, true);
      file.failAt(c.failAt);
      const Outcome outcome = outcomeOf([&] {
        return scanArchive(file, std::vector<RegistrationKey>{serialKey(c.key)}, inPieces(4096, 4, kArchiveScanBuffer, ~uint64_t{0}, held)).match;
      });
      const std::string where = "fault at " + std::to_string(c.failAt) + ", " + std::to_string(held) + " held";
      EXPECT_EQ(outcome.match, c.match) << where;
      if (!c.match) {
        EXPECT_EQ(outcome.error, dos::ErrorCode::DeviceIoError) << where;
        EXPECT_EQ(outcome.errorPath, file.path()) << where;
      }
    }
  }
}

// Every record a candidate (the job registered before, other positions): more key texts than the
// pieces hold are left to the Scanner, with the same answer.
TEST(ArchiveScanTest, PiecesWhereEveryRecordIsACandidate) {
  const RegistrationKey job{"JOB", "REF 1", "   123", "POS", "AL-7700"};
  std::string bytes;
  for (int r = 0; r < 4000; ++r) bytes += plainRecord({job[0], job[1], job[2], "POS " + std::to_string(r), job[4]}, r);
  const RegistrationKey last{job[0], job[1], job[2], "POS 3999", job[4]};
  for (const std::vector<RegistrationKey>& keys : {std::vector<RegistrationKey>{job}, std::vector<RegistrationKey>{job, last}}) {
    const Outcome expected = reference(bytes, keys, 1);
    EXPECT_EQ(fast(bytes, keys, 1, inPieces(size_t{64} << 10, 4)), expected);
    EXPECT_EQ(fast(bytes, keys, 1, inPieces(size_t{64} << 10, 4, kArchiveScanBuffer, 3)), expected);
  }
}

TEST(ArchiveScanTest, FieldRulesThatDecideTheAnswer) {
  const RegistrationKey key{"JOB", "REF", "   123", "POS 1", "P100"};
  const std::string plain = plainRecord(key, 1);
  std::string withNul = plain;
  withNul.insert(2, 1, '\0');  // "J\0OB" reads as "JOB"
  const std::string other = plainRecord({"JOB", "REF", "   123", "POS 2", "P100"}, 2);
  // Another byte beside a line end joins the next field: its text is no longer the key's (a record
  // follows, so that the fast reading takes the first whole).
  auto beside = [&](const std::string& end) {
    std::string bytes = plain;
    return bytes.replace(bytes.find("\"\r\n\"POS 1\""), 4, "\"" + end + "\"") + other;
  };
  struct Case {
    const char* name;
    std::string archive;
    std::optional<ArchiveMatch> match;
  } cases[] = {
      {"the key", other + plain, ArchiveMatch::SomeKeyFound},
      {"NUL bytes are dropped", withNul, ArchiveMatch::SomeKeyFound},
      {"nothing is read behind the end mark", other + "\x1A" + plain, ArchiveMatch::NoKeyFound},
      {"a stray field shifts the records", fieldLine("x") + plain + fieldLine("y") + std::string(32 * 4, ' '), std::nullopt},
      {"a record cut short while the key is unmet", other.substr(0, other.size() - 10), std::nullopt},
      {"damage behind the last key met is never read", plain + "\"cut", ArchiveMatch::SomeKeyFound},
      {"a CR with another byte behind it", beside("\rx"), ArchiveMatch::NoKeyFound},
      {"an LF with another byte before it", beside("x\n"), ArchiveMatch::NoKeyFound},
  };
  for (const Case& c : cases) {
    const Outcome outcome = fast(c.archive, {key}, 1, kArchiveScanBuffer);
    EXPECT_EQ(outcome.match, c.match) << c.name;
    if (!c.match) {
      EXPECT_EQ(outcome.error, dos::ErrorCode::InputPastEndOfFile) << c.name;
    }
    EXPECT_EQ(outcome, reference(c.archive, {key}, 1)) << c.name;
  }
}

}  // namespace
}  // namespace kestul
