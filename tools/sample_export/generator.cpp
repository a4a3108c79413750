/*
 * Builds a sample export in memory, line by line, from random draws that depend only on the
 * options. generateExport first draws what holds for the whole file (job, date, windows, profiles
 * with their colours), then cuts bar after bar and puts each cut into a blank line of fixed
 * columns. For the dense shape, DenseShape rewrites each finished line with draws from a generator
 * of its own, so both shapes describe the same cuts. The order of the draws is part of the result:
 * one draw more or less changes what follows it. seriesMember derives the options for each file of
 * a series.
 */
#include "sample_export/generator.h"

#include <array>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "sample_export/windows1253.h"

namespace sample_export {

namespace {

// Both pick and seriesMember choose by position, so adding, removing or moving an entry changes
// the files that existing seeds give. The same goes for the other tables that are drawn from.
constexpr std::array<std::string_view, 8> kJobs = {
    "ΚΑΤΟΙΚΙΑ ΚΗΦΙΣΙΑΣ", "ΞΕΝΟΔΟΧΕΙΟ ΑΚΤΗ",     "ΑΠΟΘΗΚΗ ΠΡΟΪΟΝΤΩΝ", "Μονοκατοικία Ύδρας",
    "ΓΡΑΦΕΙΑ ΛΙΜΑΝΙΟΥ",  "Σχολείο Ωραιοκάστρου", "Ιατρείο Άνω Πόλης", "Καφενείο Έδεσσας",
};

// The code is put into its columns without conversion, so it has to stay plain ASCII; the
// description goes through putGreek. A stockLength of 65000 is 650 cm.
struct Profile {
  std::string_view code;
  std::string_view description;
  int stockLength;  // hundredths of a cm
  int cutAngle;     // degrees
};

constexpr std::array<Profile, 8> kProfiles = {{
    {"AL-4501", "Κάσα παραθύρου", 65000, 45},
    {"AL-4502", "Φύλλο ανοιγόμενο", 65000, 45},
    {"AL-4510", "Ταμπλάς, διπλός", 60000, 90},
    {"AL-4520", "Πηχάκι τζαμιού", 60000, 90},
    {"AL-6001", "Κάσα συρόμενη", 65000, 45},
    {"AL-6002", "Φύλλο συρόμενο", 65000, 45},
    {"AL-6030", "Οδηγός ρολού", 60000, 90},
    {"AL-7700", "Κατωκάσι πόρτας", 65000, 90},
}};

// As with profiles, the code is written unconverted and the description converted.
struct Colour {
  std::string_view code;
  std::string_view description;
};

constexpr std::array<Colour, 6> kColours = {{
    {"9016", "Λευκό ματ"},
    {"8019", "Καφέ σκούρο"},
    {"ANOD", "Ανοδιωμένο ασημί"},
    {"7016", "Γκρι ανθρακί"},
    {"1015", "Ελεφαντόδοντο"},
    {"WOOD", "Ώχρα, σαγρέ \"ξύλο\""},
}};

// Here the code is Greek too, and is converted like the description.
struct WindowType {
  std::string_view code;
  std::string_view description;
};

constexpr std::array<WindowType, 6> kWindowTypes = {{
    {"ΠΑ1Φ", "Παράθυρο μονόφυλλο"},
    {"ΠΑ2Φ", "Παράθυρο δίφυλλο"},
    {"ΜΠ2Φ", "Μπαλκονόπορτα δίφυλλη"},
    {"ΣΥΡ2", "Συρόμενο δύο φύλλων"},
    {"ΠΟΡ1", "Πόρτα εισόδου"},
    {"ΦΕΓ", "Φεγγίτης ανακλινόμενος"},
}};

constexpr std::array<std::string_view, 2> kHorizontalParts = {"ΑΝΩ", "ΚΑΤΩ"};
constexpr std::array<std::string_view, 3> kVerticalParts = {"ΑΡΙΣΤΕΡΑ", "ΔΕΞΙΑ", "ΜΕΣΗ"};
constexpr std::array<std::string_view, 4> kFloors = {"ΥΠΟΓΕΙΟ", "ΙΣΟΓΕΙΟ", "1ος ΟΡΟΦΟΣ", "2ος ΟΡΟΦΟΣ"};

// These three are in hundredths of a cm, like stockLength: 200 is 2 cm and 40 is 4 mm.
constexpr int kTrim = 200;  // left at the ends of every bar
constexpr int kKerf = 40;   // lost to the saw at every cut
// The piece length is the cut length less this: a cut of 12000 is written as 012000 with a piece
// length of 011980.
constexpr int kMachiningAllowance = 20;

// Whole numbers from the engine's raw output only: std::mt19937 is the same everywhere, the
// standard distributions are not.
class Dice {
 public:
  explicit Dice(uint32_t seed) : engine_(seed) {}
  // Gives 0 to n - 1 and takes one number from the engine; n must not be 0.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }
  // Both ends are included: between(21, 25) is 21 + below(5). low must not exceed high.
  int between(int low, int high) { return low + static_cast<int>(below(static_cast<uint32_t>(high - low + 1))); }
  template <typename T, size_t N>
  const T& pick(const std::array<T, N>& items) {
    // Returns a reference into the table, not a copy. generateExport depends on this when it keeps
    // and compares addresses of entries.
    return items[below(N)];
  }

 private:
  std::mt19937 engine_;
};

enum class Align { Left, Right };

// Puts Windows-1253 bytes into columns [column, column + width): cut to the width (a right-aligned
// text keeps its last bytes), padded with blanks.
void put(std::string& line, size_t column, size_t width, std::string_view text, Align align = Align::Left) {
  // Cutting works on bytes, so the text must already be converted. A right-aligned 12345 in four
  // columns becomes 2345.
  if (text.size() > width) text = align == Align::Left ? text.substr(0, width) : text.substr(text.size() - width);
  // column counts from 1. "4321" right-aligned in the six columns from 41 skips two and starts at
  // column 43.
  size_t start = column - 1 + (align == Align::Right ? width - text.size() : 0);
  // Replaces as many bytes as it writes, so the line keeps its length. Bytes of the column beside
  // a shorter text stay as they are: the padding comes from the blanks the line was made of.
  line.replace(start, text.size(), text);
}

void putGreek(std::string& line, size_t column, size_t width, std::string_view utf8) {
  // Converts before put cuts, so each character is one byte by then and a cut cannot split one.
  put(line, column, width, utf8ToWindows1253(utf8));
}

std::string digits(int value, int width) {
  // The width is a minimum: 7 in three digits gives 007, while a longer number keeps its digits.
  // At most 15 characters fit.
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

struct Window {
  int position;
  const WindowType* type;
  std::string_view floor;
};

// One profile in one colour, with its own run of bar numbers from 1. Different entries therefore
// use the same numbers, and a bar is identified only by number, profile and colour together.
struct Line {
  const Profile* profile;
  const Colour* colour;
  int nextBar = 1;
};

// --- The dense shape --------------------------------------------------------------------------------

constexpr std::array<std::string_view, 24> kGreekWords = {
    "αλουμινίου", "ανοιγόμενο", "ΣΥΡΟΜΕΝΟ",   "θερμοδιακοπή", "Ϊδιοκτησία",  "ψευδοπρεσβύτερος", "Ύψος",
    "πλαισίου",   "ΚΟΥΦΩΜΑΤΟΣ", "ϋπερυψωμένο", "διπλοϋαλοπίνακας", "Ώρα", "λευκού",   "ΓΩΝΙΑΣ",
    "προφίλ",     "Έξοδος",     "κατωκάσι",    "Ήπειρος",      "ξύλου",        "ΑΝΑΚΛΙΝΟΜΕΝΟ",   "φεγγίτη",
    "μπαλκονόπορτας", "Όροφος", "ΐσως",
};

// A Greek text of exactly `width` Windows-1253 bytes, words and blanks, neither end a blank.
std::string greekText(Dice& dice, size_t width) {
  std::string text;
  while (text.size() < width) {
    if (!text.empty()) text += ' ';
    text += utf8ToWindows1253(dice.pick(kGreekWords));
  }
  // The loop ends with at least `width` bytes, so this only cuts.
  text.resize(width);
  // The cut can fall just behind a blank: "ξύλου" and a following word cut to 6 bytes would end in
  // one. The first byte is safe from that, as a word always comes first.
  if (text.back() == ' ') text.back() = '\xE1';  // α
  return text;
}

// `value` (0 to 999999) in one of the forms a column of `width` bytes (4 or 6) may hold, chosen by `form`.
std::string numberForm(int value, size_t width, uint32_t form) {
  const std::string plain = std::to_string(value);
  std::string text;
  // The forms vary the notation and need not keep the value: 65000 in six columns becomes 650.00
  // in form 5, but 6E4 in form 6.
  switch (form % 12) {
    case 0: text = digits(value, static_cast<int>(width)); break;                       // 001234
    case 1: text = std::string(width - std::min(width, plain.size()), ' ') + plain; break;  //   1234
    case 2: text = plain + std::string(width - std::min(width, plain.size()), ' '); break;  // 1234
    case 3: text = "-" + digits(value, static_cast<int>(width) - 1); break;              // -01234
    case 4: text = "+" + plain; break;                                                   // +1234
    case 5: text = plain.substr(0, plain.size() / 2 + 1) + "." + plain.substr(plain.size() / 2 + 1); break;  // 123.4
    case 6: text = plain.substr(0, 1) + "E" + std::to_string(plain.size() - 1); break;   // 1E3
    case 7: text = plain.substr(0, 2) + "d+" + std::to_string(plain.size() - 2); break;  // 12d+2
    case 8: text = " " + plain.substr(0, 1) + " " + plain.substr(1); break;              //  1 234
    case 9: text = std::string(width, ' '); break;                                       // blanks
    case 10: text = plain.substr(0, 2) + ",5x"; break;                                  // 12,5x
    default: text = "." + plain + "e1"; break;                                           // .1234e1
  }
  // Some forms outgrow the column and lose their end: 65000 in the last form is .65000e1, cut to
  // .65000. Shorter ones are filled with blanks, so the result has exactly `width` bytes.
  if (text.size() > width) text = text.substr(0, width);
  return text + std::string(width - text.size(), ' ');
}

// What the dense shape keeps for a whole file: the texts of the job, of each profile and colour.
class DenseShape {
 public:
  // A separate generator, so that the draws made here do not shift those of generateExport. With
  // shared dice the dense file would have other cuts than the sample one.
  explicit DenseShape(uint32_t seed) : dice_(seed ^ 0x9E3779B9u) {
    job_ = greekText(dice_, 20);
    reference_ = greekText(dice_, 20);
    // Drawn once for the file, since the codes identify a bar: a new text on each line would tear
    // the cuts of one bar apart.
    for (size_t i = 0; i < kProfiles.size(); ++i) {
      profileCodes_[i] = greekText(dice_, 15);
      profileNames_[i] = greekText(dice_, 17);
    }
    for (size_t i = 0; i < kColours.size(); ++i) {
      colourCodes_[i] = greekText(dice_, 6);
      colourNames_[i] = greekText(dice_, 26);
    }
  }

  // A new bar: the form of its bar number and count.
  void nextBar() { barForm_ = dice_.below(3); }

  // Rewrites a line of the sample shape.
  void rewrite(std::string& line, size_t profile, size_t colour) {
    // Expects a line that generateExport has filled completely, because the numbers below are read
    // back out of it. The job number in columns 41-46 is left as it was.
    put(line, 1, 20, job_);
    put(line, 21, 20, reference_);
    for (auto [column, width] : {std::pair<size_t, size_t>{47, 6}, {53, 8}, {61, 6}, {67, 6}, {73, 26}, {99, 12},
                                 {218, 1}, {225, 6}, {231, 30}, {261, 12}, {273, 20}})
      put(line, column, width, greekText(dice_, width));
    // The bar number and the count: one form for all cuts of a bar.
    for (auto [column, width] : {std::pair<size_t, size_t>{111, 4}, {kLineLength - 3, 4}}) {
      std::string_view text = std::string_view(line).substr(column - 1, width);
      // A copy rather than a view, since the put below writes over the same bytes. Bar number 12
      // then becomes "0012", "12  " or "  12", depending on barForm_.
      const std::string number(text.substr(text.find_first_not_of(' ')));
      const std::string form = barForm_ == 0   ? digits(std::stoi(number), static_cast<int>(width))
                               : barForm_ == 1 ? number + std::string(width - number.size(), ' ')
                                               : std::string(width - number.size(), ' ') + number;
      put(line, column, width, form);
    }
    put(line, 115, 15, profileCodes_[profile]);
    put(line, 130, 17, profileNames_[profile]);
    put(line, 147, 6, colourCodes_[colour]);
    put(line, 153, 26, colourNames_[colour]);
    // On about one line in three the orientation is replaced by Greek text, so it is then neither
    // HORIZONTAL nor VERTICAL.
    if (dice_.below(3) == 0) put(line, 179, 10, greekText(dice_, 10));
    for (auto [column, width] : {std::pair<size_t, size_t>{189, 6}, {195, 6}, {204, 6}, {210, 4}, {214, 4}, {219, 6}}) {
      // Reads the zero-filled number before it is overwritten; std::stoi works in base 10, so
      // 012800 is 12800. Each column draws its own form, so the two bar lengths of a line may look
      // different.
      const int value = std::stoi(line.substr(column - 1, width));
      put(line, column, width, numberForm(value, width, dice_.below(12)));
    }
    // The angle has three columns, but numberForm is made for four or six, so it formats for four
    // and the last byte is dropped: a zero-filled 90 goes from 0090 to 009.
    put(line, 201, 3, numberForm(std::stoi(line.substr(200, 3)), 4, dice_.below(12)).substr(0, 3));
  }

 private:
  Dice dice_;
  std::string job_;
  std::string reference_;
  std::array<std::string, kProfiles.size()> profileCodes_;
  std::array<std::string, kProfiles.size()> profileNames_;
  std::array<std::string, kColours.size()> colourCodes_;
  std::array<std::string, kColours.size()> colourNames_;
  // 0 is zero-filled, 1 left-aligned, 2 right-aligned; nextBar changes it and rewrite only reads
  // it.
  uint32_t barForm_ = 0;
};

}  // namespace

std::span<const std::string_view> sampleJobs() { return kJobs; }

ExportOptions seriesMember(const ExportOptions& first, int index) {
  ExportOptions member = first;
  member.seed = first.seed + static_cast<uint32_t>(index - 1);
  // Neighbouring members take neighbouring jobs: seed 11 starts at 11 % 8 = 3, the next file takes
  // 4. After eight files the names repeat, and the job number tells the files apart.
  if (first.job.empty()) member.job = kJobs[(first.seed + static_cast<uint32_t>(index - 1)) % kJobs.size()];
  // Seeded from the first file, not the member, so that every index finds the same base and the
  // numbers run on from it.
  Dice dice(first.seed);
  int base = first.jobNumber != 0 ? first.jobNumber : dice.between(1000, 9000);
  // Wraps within 1 to 999999: base 999999 with index 2 gives 999999 % 999999 + 1 = 1. The result
  // cannot be 0, which would ask generateExport to draw a number.
  member.jobNumber = (base - 1 + index - 1) % 999999 + 1;
  return member;
}

std::string generateExport(const ExportOptions& options) {
  if (options.lines < 1) throw std::invalid_argument("the file needs at least one line");
  Dice dice(options.seed);

  // The job is drawn only when none is given. Naming one saves a draw, so the same seed then gives
  // other windows and cuts as well.
  std::string job = utf8ToWindows1253(options.job.empty() ? dice.pick(kJobs) : std::string_view(options.job));
  int jobNumber = options.jobNumber != 0 ? options.jobNumber : dice.between(1000, 9999);
  int year = dice.between(21, 25);
  std::string reference = utf8ToWindows1253("ΠΡΟΣΦ. 20") + digits(year, 2) + "/" + digits(dice.between(1, 250), 3);
  // Days stop at 28, so the date exists in every month. The year is the one in the job reference.
  std::string date = digits(dice.between(1, 28), 2) + "/" + digits(dice.between(1, 12), 2) + "/" + digits(year, 2);

  std::vector<Window> windows(static_cast<size_t>(dice.between(4, 8)));
  for (size_t i = 0; i < windows.size(); ++i) {
    // Inside braces the draws run from left to right, so the type is drawn before the floor.
    windows[i] = {static_cast<int>(i) + 1, &dice.pick(kWindowTypes), dice.pick(kFloors)};
  }

  // Three or four distinct profiles in the job's colour, the third of them also in a second colour.
  const Colour& colour = dice.pick(kColours);
  // Compares addresses of table entries and draws again until they differ, which can end because
  // the table has more than one colour.
  const Colour* second = &dice.pick(kColours);
  while (second == &colour) second = &dice.pick(kColours);
  std::vector<Line> productLines;
  int profiles = dice.between(3, 4);
  while (static_cast<int>(productLines.size()) < profiles) {
    const Profile* profile = &dice.pick(kProfiles);
    bool taken = false;
    for (const Line& known : productLines) taken = taken || known.profile == profile;
    if (!taken) productLines.push_back({profile, &colour});
  }
  // The extra entry comes right after the profile it repeats, so the order is p0, p1, p2, p2 in
  // the second colour, and p3 if there is one. At least three entries exist here, so begin() + 3
  // is valid.
  productLines.insert(productLines.begin() + 3, {productLines[2].profile, second});

  std::optional<DenseShape> dense;
  if (options.shape == Shape::Dense) dense.emplace(options.seed);

  std::string out;
  out.reserve(static_cast<size_t>(options.lines) * (kLineLength + 2));
  int written = 0;
  // Goes round the product lines, each carrying on with its own nextBar. All three loops test
  // `written`, so the file stops at the requested line even in the middle of a bar.
  for (size_t turn = 0; written < options.lines; ++turn) {
    Line& current = productLines[turn % productLines.size()];
    const Profile& profile = *current.profile;
    int bars = dice.between(2, 4);
    for (int bar = 0; bar < bars && written < options.lines; ++bar) {
      // One bar in three or so stands for two or three identical ones. It takes up that many
      // numbers: bar 1 with count 3 is followed by bar 4.
      int count = dice.below(3) == 0 ? dice.between(2, 3) : 1;
      int barNumber = current.nextBar;
      current.nextBar += count;
      int room = profile.stockLength - kTrim;
      int cuts = dice.between(2, 6);
      // Once per bar and before its first cut, so that its lines share one form of bar number and
      // count.
      if (dense) dense->nextBar();
      for (int cut = 0; cut < cuts && written < options.lines; ++cut) {
        int length = dice.between(300, 2400) * 10;
        // Lengths run from 3000 to 24000. Even the shortest bar has 59800 to give and two of the
        // longest cuts with kerf take 48080, so the first two fit; a later one that does not ends
        // the bar.
        if (length + kKerf > room) break;
        room -= length + kKerf;
        const Window& window = windows[dice.below(static_cast<uint32_t>(windows.size()))];
        bool horizontal = dice.below(2) == 0;
        std::string_view part = horizontal ? dice.pick(kHorizontalParts) : dice.pick(kVerticalParts);

        // Starts each line as blanks, which put needs for its padding and which leaves the unused
        // columns empty.
        std::string line(kLineLength, ' ');
        put(line, 1, 20, job);
        put(line, 21, 20, reference);
        put(line, 41, 6, std::to_string(jobNumber), Align::Right);
        put(line, 53, 8, date);
        put(line, 61, 6, std::to_string(window.position), Align::Right);
        putGreek(line, 67, 6, window.type->code);
        putGreek(line, 73, 26, window.type->description);
        put(line, 111, 4, std::to_string(barNumber), Align::Right);
        put(line, 115, 15, profile.code);
        putGreek(line, 130, 17, profile.description);
        put(line, 147, 6, current.colour->code);
        putGreek(line, 153, 26, current.colour->description);
        put(line, 179, 10, horizontal ? "HORIZONTAL" : "VERTICAL");
        put(line, 189, 6, digits(length - kMachiningAllowance, 6));
        put(line, 195, 6, digits(length, 6));
        put(line, 201, 3, digits(horizontal ? 0 : 90, 3));
        put(line, 204, 6, digits(profile.stockLength, 6));
        put(line, 210, 4, digits(profile.cutAngle, 4));
        put(line, 214, 4, digits(profile.cutAngle, 4));
        put(line, 219, 6, digits(profile.stockLength, 6));
        // Window 3 of type ΠΑ2Φ with the part ΑΝΩ gives "Θ03 ΠΑ2Φ ΑΝΩ".
        putGreek(line, 231, 30,
                 "Θ" + digits(window.position, 2) + " " + std::string(window.type->code) + " " + std::string(part));
        putGreek(line, 261, 12, window.floor);
        put(line, 273, 20, std::string(profile.code) + "-" + std::to_string(profile.stockLength / 100));
        put(line, kLineLength - 3, 4, std::to_string(count), Align::Right);
        // Has to follow all the puts, since rewrite reads their numbers. The pointers refer to
        // entries of the two tables, so subtracting the start of the table gives the index.
        if (dense)
          dense->rewrite(line, static_cast<size_t>(current.profile - kProfiles.data()),
                         static_cast<size_t>(current.colour - kColours.data()));
        out += line;
        out += "\r\n";
        ++written;
      }
    }
  }
  return out;
}

}  // namespace sample_export
