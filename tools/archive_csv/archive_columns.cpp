/*
 * Gives each field of a cut record its column names and its kind, and turns field texts into
 * numbers, decimal-comma texts and dates. The two name tables are built at their first use and
 * handed out by reference, so callers share one copy of each. The number and date functions keep
 * no state and work alike: they strip the blanks, test the whole text strictly, and only then
 * convert it. A text that fails the test gives no value, or comes back unchanged where a text is
 * wanted.
 */
#include "archive_csv/archive_columns.h"

#include <cstdlib>

namespace archive_tools {

namespace {

// Every slot first gets a name made from its number, and the known fields are then overwritten. A
// field without a line below therefore still has a distinct, non-empty heading: field 4 stays
// "f04".
ColumnNames makeColumnNames() {
  ColumnNames names;
  for (int number = 1; number <= suite::kCutRecordFields; ++number) {
    names[static_cast<size_t>(number - 1)] = (number < 10 ? "f0" : "f") + std::to_string(number);
  }
  // Takes the field number counted from 1, as the constants are, and shifts it to the array's
  // index.
  auto name = [&names](int number, const char* text) { names[static_cast<size_t>(number - 1)] = text; };
  namespace field = suite::field;
  name(field::kJob, "job");
  name(field::kJobReference, "job_reference");
  name(field::kJobNumber, "job_number");
  name(field::kCountCopy, "count_copy");
  name(field::kBarCode, "bar_code");
  name(field::kGroup, "cut_group");
  name(field::kProfile, "profile");
  name(field::kProfileName, "profile_name");
  name(field::kColour, "colour");
  name(field::kColourName, "colour_name");
  name(field::kOrientation, "orientation");
  name(field::kCutLength, "cut_length");
  name(field::kBarLength, "bar_length");
  name(field::kPiece, "piece");
  name(field::kStock, "stock");
  name(field::kCount, "count");
  name(field::kZero, "zero");
  name(field::kCutCode, "cut_code");
  name(field::kLengthCopy, "length_copy");
  name(field::kOptimizationCode, "optimization_code");
  return names;
}

}  // namespace

const ColumnNames& csvColumnNames() {
  static const ColumnNames names = makeColumnNames();
  return names;
}

// As the cut record's format note has them: what the field is taken to hold, or else the export
// columns it comes from.
const ColumnNames& spreadsheetColumnNames() {
  // Position alone ties a text to its field: the entry at index n - 1 names field n, so "cut
  // length", the 17th, belongs to field 17. An entry added or dropped in the middle shifts all
  // those after it, and a list that is too short still compiles, with empty names at the end.
  static const ColumnNames names = {
      "job",                     "job reference",          "job number",
      "job date",                "export columns 61-66",   "export columns 67-72",
      "export columns 73-98",    "count (field 29)",       "bar code",
      "cut group",               "profile",                "profile description",
      "colour",                  "colour description",     "orientation",
      "export columns 189-194",  "cut length",             "export columns 201-203",
      "export columns 204-209",  "export columns 210-213", "export columns 214-217",
      "empty (field 22)",        "stock bar length",       "empty (field 24)",
      "empty (field 25)",        "piece",                  "export columns 261-272",
      "stock bar",               "count",                  "zero",
      "cut code",                "length copy (field 17)", "optimization code",
  };
  return names;
}

// A number that has no case, even one outside the record, counts as Text, the kind that asks for
// no conversion.
ColumnKind columnKind(int fieldNumber) {
  namespace field = suite::field;
  switch (fieldNumber) {
    case field::kHundredths16:
    case field::kCutLength:
    case field::kHundredths19:
    case field::kBarLength:
    case field::kLengthCopy:
      return ColumnKind::Length;
    case field::kCountCopy:
    case field::kNumber20:
    case field::kNumber21:
    case field::kCount:
      return ColumnKind::Whole;
    case field::kColumns53To60:
      return ColumnKind::Date;
    default:
      return ColumnKind::Text;
  }
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view withoutBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // Without this return a text of blanks alone would pass npos to substr, which throws. The result
  // is a view into the caller's text and must not outlive it.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text is a sign, digits and at most one point, with a digit somewhere.
bool isNumberText(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  bool digit = false;
  bool point = false;
  for (char c : text) {
    if (isDigit(c)) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Refuses the texts that pass the loop without a digit: "", "-" and ".".
  return digit;
}

// The digits as a number, when there are `minimum` to `maximum` of them and nothing else.
std::optional<int> digitsOf(std::string_view text, size_t minimum, size_t maximum) {
  // The upper bound also keeps the sum below from overflowing: the callers allow four digits at
  // most, so 9999 is the largest value.
  if (text.size() < minimum || text.size() > maximum) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The month must be 1 to 12 already, since it indexes the table unchecked.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<double> numberOf(std::string_view text) {
  text = withoutBlanks(text);
  // The test comes first because strtod would also accept "1e3", "0x1A" and "inf", and would read
  // "1,5" as 1 by stopping at the comma.
  if (!isNumberText(text)) return std::nullopt;
  // strtod reads the same texts; the copy ends the text for it.
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

std::string withDecimalComma(std::string_view text) {
  const std::string_view number = withoutBlanks(text);
  if (!isNumberText(number)) return std::string(text);
  std::string shown;
  for (size_t i = 0; i < number.size(); ++i) {
    if (number[i] != '.') {
      shown += number[i];
      continue;
    }
    // In "-.45" the point follows the sign, so a zero goes in and the result is "-0,45"; in "12."
    // it follows a digit, giving "12,". Testing i == 0 first keeps the look back inside the text.
    if (i == 0 || !isDigit(number[i - 1])) shown += '0';
    shown += ',';
  }
  return shown;
}

std::optional<CalendarDate> dateOf(std::string_view text) {
  text = withoutBlanks(text);
  const size_t first = text.find_first_of("/.-");
  if (first == std::string_view::npos) return std::nullopt;
  // Looks for the same separator as the first, so "11/01-22" has no second one and is refused. In
  // "11/01/22" the two stand at 2 and 5, which leaves "11", "01" and "22".
  const size_t second = text.find(text[first], first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::optional<int> day = digitsOf(text.substr(0, first), 1, 2);
  const std::optional<int> month = digitsOf(text.substr(first + 1, second - first - 1), 1, 2);
  const std::string_view yearText = text.substr(second + 1);
  // A year of any length but two must have exactly four digits, so "022" fails. A third separator
  // ends up in this part and fails as a non-digit.
  std::optional<int> year = yearText.size() == 2 ? digitsOf(yearText, 2, 2) : digitsOf(yearText, 4, 4);
  if (!day || !month || !year) return std::nullopt;
  if (yearText.size() == 2) *year += *year < 80 ? 2000 : 1900;
  // The order matters: daysInMonth is reached only once the month is known to be in range.
  if (*year < 1900 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
  return CalendarDate{*year, *month, *day};
}

}  // namespace archive_tools
