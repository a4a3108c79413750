#include "import/stages/field_normalisation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

#include "common/show_message.h"
#include "common/number_text.h"
#include "common/text_helpers.h"
#include "common/text_record.h"
#include "import/stages/single_precision.h"
#include "import/stages/stage_files.h"

namespace kestul {

namespace field = suite::field;

namespace {

// How each field is made from the export line: its byte columns (counted from 1), what its text
// becomes, and how it is shaped. Columns 47-52, 99-110, 218, 225-230 and 293 up to the last four bytes
// are not used; the count is the last four bytes of the line, wherever it ends. Fields not listed
// are empty, but for field 30, always " 0", and field 8, a copy of the count as shaped.
enum class Convert {
  None,
  Number,       // a plain number text
  Hundredths,   // hundredths, as a number with two decimals
  Orientation,  // "HORIZ..." or "VERTI..." become the orientation words
};
enum class Shape {
  Trim,          // blanks cut off at both ends
  RightAligned,  // right-aligned in `width` bytes (a longer text keeps its last ones)
  Middle,        // bytes 2 to 5
};

constexpr long kLastBytes = 0;  // the column `first` of the count

struct FieldRule {
  int field;
  long first;
  long columns;
  Convert convert;
  Shape shape;
  long width = 0;
};

constexpr FieldRule kFieldRules[] = {
    {field::kJob, 1, 20, Convert::None, Shape::Trim},
    {field::kJobReference, 21, 20, Convert::None, Shape::Trim},
    {field::kJobNumber, 41, 6, Convert::None, Shape::RightAligned, 6},
    {field::kColumns53To60, 53, 8, Convert::None, Shape::RightAligned, 8},
    {field::kColumns61To66, 61, 6, Convert::None, Shape::RightAligned, 6},
    {field::kColumns67To72, 67, 6, Convert::None, Shape::Trim},
    {field::kColumns73To98, 73, 26, Convert::None, Shape::Trim},
    {field::kGroup, 111, 4, Convert::None, Shape::RightAligned, 4},
    {field::kProfile, 115, 15, Convert::None, Shape::Trim},
    {field::kProfileName, 130, 17, Convert::None, Shape::Trim},
    {field::kColour, 147, 6, Convert::None, Shape::Trim},
    {field::kColourName, 153, 26, Convert::None, Shape::Trim},
    {field::kOrientation, 179, 10, Convert::Orientation, Shape::Trim},
    {field::kHundredths16, 189, 6, Convert::Hundredths, Shape::RightAligned, 6},
    {field::kCutLength, 195, 6, Convert::Hundredths, Shape::RightAligned, 6},
    {field::kColumns201To203, 201, 3, Convert::None, Shape::RightAligned, 3},
    {field::kHundredths19, 204, 6, Convert::Hundredths, Shape::RightAligned, 6},
    {field::kNumber20, 210, 4, Convert::Number, Shape::Middle},
    {field::kNumber21, 214, 4, Convert::Number, Shape::Middle},
    {field::kBarLength, 219, 6, Convert::Hundredths, Shape::RightAligned, 6},
    {field::kPiece, 231, 30, Convert::None, Shape::Trim},
    {field::kColumns261To272, 261, 12, Convert::None, Shape::Trim},
    {field::kStock, 273, 20, Convert::None, Shape::Trim},
    {field::kCount, kLastBytes, 4, Convert::None, Shape::RightAligned, 4},
};
constexpr std::string_view kZeroText = " 0";

constexpr bool isConverted(const FieldRule& rule) {
  return rule.convert == Convert::Number || rule.convert == Convert::Hundredths;
}
constexpr size_t kConvertedFields = [] {
  size_t count = 0;
  for (const FieldRule& rule : kFieldRules) count += isConverted(rule);
  return count;
}();
// A converted column's bytes and their count make one 64-bit key.
static_assert([] {
  for (const FieldRule& rule : kFieldRules)
    if (isConverted(rule) && rule.columns >= 8) return false;
  return true;
}());

// The texts of one record, built from one line: each field a view (into the line, a converted text
// or a constant) behind a number of blanks.
class NormalRecord {
 public:
  void cut(std::string_view line) {
    texts_.fill({});
    blanks_.fill(0);
    size_t slot = 0;
    for (const FieldRule& rule : kFieldRules) {
      std::string_view text = rule.first == kLastBytes ? lastBytes(line, rule.columns) : columns(line, rule);
      switch (rule.convert) {
        case Convert::None:
          break;
        case Convert::Number:
        case Convert::Hundredths:
          text = converted(slot++, text, rule.convert);
          break;
        case Convert::Orientation:
          if (text.substr(0, 5) == "HORIZ") text = horizontalWord();
          else if (text.substr(0, 5) == "VERTI") text = verticalWord();
          break;
      }
      set(rule.field, shaped(text, rule), rule);
    }
    texts_[index(field::kZero)] = kZeroText;
    texts_[index(field::kCountCopy)] = texts_[index(field::kCount)];
    blanks_[index(field::kCountCopy)] = blanks_[index(field::kCount)];
  }

  // The record as five text records of 7, 7, 7, 7 and 5 fields. The record is made in a buffer of its
  // own with room behind the last byte, so that the short texts and blanks are put in by a few
  // fixed-size moves (copyShort) instead of a call for each.
  void write(suite::TextWriter& out) {
    // Each field, its blanks and two quotes, a comma or CR LF behind it: three bytes more at the end
    // of each line.
    size_t length = 3 * suite::kCutRecordFields + suite::kCutRecordLineWidths.size();
    size_t longest = 0;
    for (size_t f = 0; f < texts_.size(); ++f) {
      length += blanks_[f] + texts_[f].size();
      longest = std::max(longest, std::max(blanks_[f], texts_[f].size()));
    }
    const bool inPlace = length + kRoom > record_.size() || longest > kRoom;
    char* to = inPlace ? out.extend(length) : record_.data();
    size_t f = 0;
    for (int width : suite::kCutRecordLineWidths) {
      for (int i = 0; i < width; ++i, ++f) {
        *to++ = '"';
        if (inPlace) {
          std::memset(to, ' ', blanks_[f]);
          to = std::copy(texts_[f].begin(), texts_[f].end(), to + blanks_[f]);
        } else {
          std::memset(to, ' ', kRoom);  // a fixed size: no call
          to += blanks_[f];
          copyShort(to, texts_[f]);
          to += texts_[f].size();
        }
        *to++ = '"';
        *to++ = ',';
      }
      to[-1] = '\r';
      *to++ = '\n';
    }
    if (!inPlace) out.writeBytes(std::string_view(record_.data(), length));
  }

 private:
  static size_t index(int number) { return static_cast<size_t>(number - 1); }

  // The number text of a column. A job's lengths repeat from line to line, though not always on
  // neighbouring lines, so the texts of each converted field are kept by the column's bytes in a
  // table of kKept places (the last text to fall on a place stays there; 384 KiB in all), but for a
  // text longer than a place holds, which is made again each time.
  std::string_view converted(size_t slot, std::string_view raw, Convert convert) {
    uint64_t key = uint64_t{raw.size() + 1} << 56;  // the bytes and one more than their count: never 0
    for (size_t i = 0; i < raw.size(); ++i) key |= uint64_t{static_cast<unsigned char>(raw[i])} << (8 * i);
    Conversion& c = conversions_[slot * kKept + static_cast<size_t>((key * 0x9E3779B97F4A7C15) >> (64 - kKeptBits))];
    if (c.key == key) return std::string_view(c.text, c.size);
    std::string& text = long_[slot];
    text = numberColumn(raw, convert == Convert::Hundredths);
    if (text.size() > sizeof c.text) return text;
    c.key = key;
    c.size = static_cast<uint8_t>(text.size());
    std::memcpy(c.text, text.data(), text.size());
    return std::string_view(c.text, c.size);
  }

  static std::string_view columns(std::string_view line, const FieldRule& rule) {
    const size_t from = static_cast<size_t>(rule.first - 1);
    return from >= line.size() ? std::string_view() : line.substr(from, static_cast<size_t>(rule.columns));
  }
  static std::string_view lastBytes(std::string_view line, long count) {
    const size_t n = static_cast<size_t>(count);
    return n >= line.size() ? line : line.substr(line.size() - n);
  }

  std::string_view shaped(std::string_view text, const FieldRule& rule) {
    switch (rule.shape) {
      case Shape::Trim: {
        const size_t first = text.find_first_not_of(' ');
        if (first == std::string_view::npos) return {};
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
      }
      case Shape::RightAligned: {
        const size_t width = static_cast<size_t>(rule.width);
        return text.size() >= width ? text.substr(text.size() - width) : text;
      }
      case Shape::Middle:
        return text.size() > 1 ? text.substr(1, 4) : std::string_view();
    }
    return text;
  }

  void set(int number, std::string_view text, const FieldRule& rule) {
    texts_[index(number)] = text;
    if (rule.shape == Shape::RightAligned && text.size() < static_cast<size_t>(rule.width))
      blanks_[index(number)] = static_cast<size_t>(rule.width) - text.size();
  }

  // A text of up to kRoom bytes, by two moves that may overlap; no byte beyond the text's is read or
  // written.
  static void copyShort(char* to, std::string_view text) {
    const char* from = text.data();
    const size_t n = text.size();
    if (n >= 16) {  // two moves of 16 that overlap, up to 32
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
  }

  static constexpr size_t kRoom = 32;
  std::array<std::string_view, suite::kCutRecordFields> texts_;
  std::array<size_t, suite::kCutRecordFields> blanks_;
  std::array<char, 2048> record_;
  static constexpr int kKeptBits = 11;
  static constexpr size_t kKept = size_t{1} << kKeptBits;
  struct Conversion {
    uint64_t key;  // the column's bytes and their count (see converted()); 0 for none
    uint8_t size;
    char text[23];
  };
  static_assert(std::is_trivial_v<Conversion>);  // its zero bytes are its empty state
  // All 0 from calloc, which takes fresh memory for a table this size: only the pages that texts fall
  // on are ever touched.
  struct Free {
    void operator()(Conversion* table) const { std::free(table); }
  };
  std::unique_ptr<Conversion[], Free> conversions_{allocate()};
  static Conversion* allocate() {
    void* table = std::calloc(kConvertedFields * kKept, sizeof(Conversion));
    if (table == nullptr) throw std::bad_alloc();
    return static_cast<Conversion*>(table);
  }
  std::array<std::string, kConvertedFields> long_;  // the last text of each converted field
};

}  // namespace

const std::string& horizontalWord() {
  static const std::string word = suite::cp737("ΟΡΙΖΟΝΤΙΟ");
  return word;
}

const std::string& verticalWord() {
  static const std::string word = suite::cp737("ΚΑΘΕΤΟ");
  return word;
}

namespace {

// The value of a column of digits, blanks (tabs, CR and LF, which the number rules skip as they skip
// blanks) and one sign before the digits; none for any other column.
std::optional<int64_t> plainInteger(std::string_view columns) {
  int64_t value = 0;
  bool negative = false;
  bool begun = false;  // a sign or a digit seen
  for (char c : columns) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if ((c == '+' || c == '-') && !begun) {
      negative = c == '-';
      begun = true;
    } else if (c >= '0' && c <= '9' && value < 100000000) {
      value = value * 10 + (c - '0');
      begun = true;
    } else {
      return std::nullopt;
    }
  }
  return negative ? -value : value;
}

}  // namespace

std::string numberColumn(std::string_view columns, bool hundredths) {
  const std::optional<int64_t> integer = plainInteger(columns);
  if (!integer || std::abs(*integer) > 999999) {
    const double value = suite::numericValue(columns);
    return hundredths ? twoDecimals(suite::numberText(value / 100)) : suite::numberText(value);
  }
  const int64_t v = std::abs(*integer);
  if (!hundredths) return (*integer < 0 ? "-" : " ") + std::to_string(v);
  // Up to 999999 hundredths the rules give the digits themselves: the value times 100 comes back
  // exact in single precision, and so do its two decimals (tested for every one of them).
  if (v == 0) return "0.00";
  const char cents[] = {static_cast<char>('0' + v % 100 / 10), static_cast<char>('0' + v % 10), '\0'};
  return (v >= 100 ? std::to_string(v / 100) : std::string()) + "." + cents;
}

std::string twoDecimals(std::string_view text) {
  float x = toSingle(suite::numericValue(text) * 100);
  x = std::trunc(x);
  x = x / 100.0f;
  std::string s = suite::numberText(x).substr(1);
  if (s.size() > 2 && s[s.size() - 3] == '.') return s;
  if (s.size() > 1 && s[s.size() - 2] == '.') return s + "0";
  return s + ".00";
}

void normaliseFields(const suite::Installation& site) {
  suite::TextReader in = suite::TextReader::open(site.files, stageFile(site, kConvertedLines));
  suite::TextWriter out = openStageOutput(site, stageFile(site, kNormalised));
  NormalRecord record;
  std::string scratch;
  while (!in.atEnd()) {
    record.cut(in.readField(scratch));
    record.write(out);
  }
  out.close();
}

}  // namespace kestul
