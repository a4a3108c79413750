// The installation check on installations held in memory, with the host's answers faked: for each
// broken installation the lines it must give and whether it says PROBLEM, and that it writes nothing.
#include "import/check/health_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "import/archive/archive_extent.h"
#include "support/fake_check_host.h"
#include "support/fakes.h"
#include "support/memory_file_system.h"
#include "support/test_support.h"

namespace kestul {
namespace {

using testing_support::FakeCheckHost;
using testing_support::MemoryFileSystem;
using testing_support::record;
using Kind = CheckItem::Kind;

// Records of 33 fields, one field a line, as the append writes them.
std::string archiveFields(int count) {
  // Each field holds its own number, from 0 up, so the count alone settles how the archive
  // divides: 66 fields make two whole records, while 40 make one and leave 7 over (40 - 33).
  std::string bytes;
  for (int field = 0; field < count; ++field) bytes += record({std::to_string(field)});
  return bytes;
}

// An export line of 296 bytes; `count` of them.
std::string exportLines(int count) {
  // Each line is 292 filler characters, a four-character "   1" and CR LF, 298 bytes in the file.
  // Three lines are therefore the 894 bytes, and 1000 lines the 298 KB, that the free space cases
  // reckon with.
  std::string bytes;
  for (int line = 0; line < count; ++line) bytes += std::string(292, 'x') + "   1\r\n";
  return bytes;
}

// A sound installation C:\SHOP\ with the stick on A:\, an export of three cuts on it and an archive
// of two records.
struct Shop {
  // It must end with a separator, because at() joins file names straight onto it and path.dat is
  // expected to name the folder that way.
  static constexpr const char* kInstall = "C:\\SHOP\\";

  // Builds the state from which each case departs by a change or two. Whatever is set here has to
  // keep every item of the check at "ok", or the cases that expect no problem would fail for a
  // reason of their own.
  Shop() {
    files.setFile("path.dat", record({kInstall}));
    for (const char* folder : {"C:\\SHOP", "C:\\SHOP\\_dat", "C:\\SHOP\\_tmp", "C:\\SHOP\\_dwg", "C:\\SHOP\\_vel", "A:\\"})
      files.addFolder(folder);
    // Called without changes, it writes the default values. A case may call it again later, which
    // replaces the whole file and not just one record.
    params();
    for (const char* program : {"plimso.exe", "vardo.exe", "pictview.exe"}) files.setFile(at(program), "program");
    files.setFile("A:\\JOB1.TXT", exportLines(3));
    files.setFile(dat("alakopa.dat"), archiveFields(66));
    host.environmentValues["DOS_DRIVE_A"] = "/media/stick";
  }

  // parambas.dat with every key, `changes` set in it.
  void params(const std::map<std::string, std::string>& changes = {}) {
    // The defaults make a sound file: the stick on A:\, "prokop" 1 and both counters with digits
    // in them. " 000" has a leading blank and still counts as a number.
    std::map<std::string, std::string> values = {{"arxnam", ""},     {"diefth", "A:\\"}, {"prokop", "1"},
                                                 {"kodtem", "0"},    {"veltis", " 000"}, {"ekdosi", "1.1.0"}};
    // Overrides only the values. A key outside the six listed below would land in the map but
    // never reach the file, so a case that needs a missing or odd record writes the file itself.
    for (const auto& [key, value] : changes) values[key] = value;
    std::string bytes;
    // The list fixes the order of the records, which the map would otherwise sort. "ekdosi" has to
    // stay last, since one case drops it by cutting the file off where its record begins.
    for (const char* key : {"arxnam", "diefth", "prokop", "kodtem", "veltis", "ekdosi"})
      bytes += record({key, values[key], ""});
    // Each record has three fields, the third empty, because the check reads the file in threes
    // and reports a shorter last record.
    files.setFile(dat("parambas.dat"), bytes);
  }

  static std::string at(const std::string& name) { return kInstall + name; }
  static std::string dat(const std::string& name) { return at("_dat\\" + name); }

  // Both members are public so that a case can change the files or the host's answers directly,
  // before the check runs.
  MemoryFileSystem files;
  FakeCheckHost host;
};

// An expected line is given by its label and a piece of its text, so a case pins down only the
// words that matter to it.
struct Line {
  Kind kind;
  std::string part;  // a part of its text
};

// Gives the same words the printed report uses, without the padding; the printing test adds that
// itself.
std::string labelOf(Kind kind) { return kind == Kind::Ok ? "ok" : kind == Kind::Note ? "note" : "PROBLEM"; }

// Serves the failure messages: when an expected line is missing, the whole list of items shows
// what was said instead.
std::string shownItems(const std::vector<CheckItem>& items) {
  std::string text;
  for (const CheckItem& item : items) text += labelOf(item.kind) + "  " + item.text + "\n";
  return text;
}

// Kind and text must match in the same item. The right words under another label, say a note where
// a problem is due, do not count.
bool hasLine(const std::vector<CheckItem>& items, const Line& line) {
  for (const CheckItem& item : items)
    if (item.kind == line.kind && item.text.find(line.part) != std::string::npos) return true;
  return false;
}

// The check over `shop`, which must neither write, move nor delete a file.
std::vector<CheckItem> checkOf(Shop& shop) {
  // The recorder is put around the files only now, after the case has made its changes, so the
  // calls it holds are the check's own and not the set-up's.
  testing_support::RecordingFileSystem recorded(shop.files);
  std::vector<CheckItem> items = checkInstallation(recorded, shop.host);
  // rfind with position 0 can match only at the start of the call, so this is a prefix test: a
  // path that happens to contain "out " does not trip it. The recorded call is shown on failure.
  for (const std::string& call : recorded.calls)
    for (const char* change : {"out ", "append ", "remove ", "rename ", "replace "})
      EXPECT_NE(call.rfind(change, 0), 0u) << call;
  return items;
}

// Every item has to be Ok, so a stray note fails this test as well as a problem. The parts then
// show that the items were really examined: six records from the six keys, three cuts from three
// lines, two records from 66 fields.
TEST(HealthCheckInMemory, ASoundInstallationIsAllOk) {
  Shop shop;
  const std::vector<CheckItem> items = checkOf(shop);
  for (const CheckItem& item : items) EXPECT_EQ(item.kind, Kind::Ok) << item.text;
  for (const char* part : {"path.dat names the installation folder C:\\SHOP\\", "no other kestul or sorpa043 holds",
                           "6 records, every key there", "_tmp and _dat share a file system (disk 1)",
                           "through DOS_DRIVE_A=/media/stick) is reachable at A:\\: 1 export file(s) of 3 cut(s), 0 drawing(s)",
                           "2 whole records of 33 fields", "free space on disk 1 (_dat, _tmp, _dwg, _vel): 1.1 TB",
                           "plimso.exe is there and can be started", "screen: plain"})
    EXPECT_TRUE(hasLine(items, {Kind::Ok, part})) << part << "\n" << shownItems(items);
}

// Runs a table of broken installations, each on a fresh Shop. A case passes when its expected
// lines are there, its unwanted words are nowhere, and a problem is reported exactly when the case
// says so.
TEST(HealthCheckInMemory, EachBrokenInstallationGivesItsLinesAndStatus) {
  struct Case {
    const char* name;
    std::function<void(Shop&)> change;
    bool problem;              // whether the check must say PROBLEM (exit status 1)
    std::vector<Line> lines;   // lines it must give
    // Searched for in items of every kind. It catches a second, misleading explanation of the same
    // fault, such as missing keys reported for a file whose line ends are wrong.
    std::vector<std::string> absent = {};  // parts no line may hold
  };
  const std::string journal = Shop::dat("alakopa.jnl");
  // Writes the journal of an append that did not finish: "open", the archive's length before the
  // append, a checksum and the length aimed at. The checksum is taken from the archive as it
  // stands at the call, so the bytes that `length` covers must be in place by then.
  auto openJournal = [](Shop& shop, uint64_t length, uint64_t target) {
    const std::optional<uint64_t> checksum = checksumBefore(*shop.files.openInput(Shop::dat("alakopa.dat")), length);
    // Sixteen hexadecimal digits for 64 bits, zero-padded, and the closing null character.
    char hex[17];
    // The cast makes the argument fit %llx on platforms where uint64_t is unsigned long. Without a
    // checksum the field is all zeros, which keeps the journal a whole record of four fields.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(checksum.value_or(0)));
    shop.files.setFile(Shop::dat("alakopa.jnl"), record({"open", std::to_string(length), hex, std::to_string(target)}));
  };
  // Limits are tried from both sides. With three cuts to come, "kodtem" at 2147483644 ends exactly
  // on 2147483647 and is fine, while 2147483645 would pass it by one. The small disk holds
  // 2,000,000 bytes and the lone export of 894 needs 2 x 894 + 64,000 in _dat, 10 x 894 in _tmp
  // and 894 in _vel, 75,622 in all, shown as 75.6 KB.
  const std::vector<Case> cases = {
      {"no path.dat", [](Shop& s) { s.files.remove("path.dat"); }, true,
       {{Kind::Problem, "path.dat: File not found in the working folder: start kestul in the working folder"}}},
      {"an empty path.dat", [](Shop& s) { s.files.setFile("path.dat", ""); }, true,
       {{Kind::Problem, "path.dat: Input past end of file in the working folder"}}},
      {"parambas.dat of LF lines",
       [](Shop& s) {
         std::string bytes = s.files.contents(Shop::dat("parambas.dat"));
         // Removes the CR of each pair and leaves the LF. The search starts again from the front
         // each time and ends when no CR LF is left.
         for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
         s.files.setFile(Shop::dat("parambas.dat"), bytes);
       },
       true,
       {{Kind::Problem, "parameters C:\\SHOP\\_dat\\parambas.dat: Input past end of file: its lines end in LF where "
                        "CR LF is needed: convert it, with \"unix2dos C:\\SHOP\\_dat\\parambas.dat\""}},
       {"fewer than three fields", "diefth is empty"}},
      {"parambas.dat of LF lines, no LF at its end",
       [](Shop& s) {
         std::string bytes = s.files.contents(Shop::dat("parambas.dat"));
         for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
         // Without the last LF the file reads to its end with no error, so the expected text has
         // no "Input past end of file" in it. This reaches the second look at the line ends, the
         // one made after a whole read.
         bytes.pop_back();
         s.files.setFile(Shop::dat("parambas.dat"), bytes);
       },
       true, {{Kind::Problem, "parambas.dat: its lines end in LF where CR LF is needed"}}, {"lack the keys"}},
      {"a last parameter record of two fields",
       [](Shop& s) { s.files.setFile(Shop::dat("parambas.dat"), record({"diefth", "A:\\"})); }, true,
       {{Kind::Problem, "Input past end of file: its last record has fewer than three fields"}}, {"LF"}},
      {"a key missing",
       [](Shop& s) { s.files.setFile(Shop::dat("parambas.dat"), record({"diefth", "A:\\", ""})); }, true,
       {{Kind::Problem, "lack the keys arxnam, prokop, kodtem, veltis: add a record"},
        {Kind::Note, "lack the key ekdosi, which the import does not use, but sorpa043 cannot record the release"}}},
      {"an export of LF lines",
       [](Shop& s) { s.files.setFile("A:\\JOB1.TXT", std::string(296, 'x') + "\n" + std::string(296, 'y') + "\n"); },
       true,
       {{Kind::Problem, "stick: the export JOB1.TXT: its lines end in LF where CR LF is needed: convert it, with "
                        "\"unix2dos A:\\JOB1.TXT\""},
        {Kind::Problem, "as it stands the import reads it as 1 cut(s) of mangled fields, registers them and deletes "
                        "the export from the stick"}}},
      {"counters that hold no number", [](Shop& s) { s.params({{"kodtem", " "}, {"veltis", " "}}); },
       true,
       {{Kind::Problem, "kodtem is \" \", which holds no number: the import reads it as 0 and gives the cut codes "
                        "from 1 again, which the archive may hold already: set it to the last one given"},
        {Kind::Problem, "veltis is \" \", which holds no number: the import reads it as 0 and gives the optimization "
                        "codes from 1 again"}}},
      {"only the release's key missing",
       [](Shop& s) {
         std::string bytes = s.files.contents(Shop::dat("parambas.dat"));
         // With no count given, erase drops everything from the record to the end of the file,
         // which is this record alone because "ekdosi" is written last. If the record's text
         // differed from what params() writes, find would fail and erase would throw.
         bytes.erase(bytes.find(record({"ekdosi", "1.1.0", ""})));
         s.files.setFile(Shop::dat("parambas.dat"), bytes);
       },
       false, {{Kind::Note, "parambas.dat lack the key ekdosi"}}, {"every key there"}},
      {"_tmp a file",
       [](Shop& s) {
         // The folder has to go first so that the name can stand for a file. The check must then
         // say that a file is in the way, not that the folder is missing.
         s.files.removeFolder("C:\\SHOP\\_tmp");
         s.files.setFile("C:\\SHOP\\_tmp", "a file");
       },
       true,
       {{Kind::Problem, "folder _tmp (C:\\SHOP\\_tmp\\) is a file, not a folder, so the import cannot write its files "
                        "there: move that file away and create the folder _tmp"}},
       {"is missing"}},
      {"_tmp on another file system, which the import copes with",
       [](Shop& s) { s.host.fileSystems["C:\\SHOP\\_tmp"] = "disk 2"; }, false,
       {{Kind::Ok, "_tmp (disk 2) and _dat (disk 1) are on different file systems: a changed parameter file is copied "
                   "from _tmp\\parambas.tmp to _dat\\parambas.dat~, flushed, and moved over _dat\\parambas.dat there"},
        {Kind::Ok, "free space on disk 1 (_dat, _dwg, _vel)"},
        {Kind::Ok, "free space on disk 2 (_tmp)"}}},
      {"_vel not writable", [](Shop& s) { s.host.unwritable.insert("C:\\SHOP\\_vel\\"); }, true,
       {{Kind::Problem, "folder _vel (C:\\SHOP\\_vel\\) cannot be written by this user"}}},
      {"another run holding the lock",
       [](Shop& s) {
         // The file must exist for the lock to matter: the check takes a missing lock file as a
         // sign that no run holds the installation, and asks the host nothing.
         s.files.setFile(Shop::dat("kleidoma.lck"), "");
         s.host.lockedElsewhere.insert(Shop::dat("kleidoma.lck"));
       },
       true,
       {{Kind::Problem, "another kestul or sorpa043 holds the installation now (the lock on "
                        "C:\\SHOP\\_dat\\kleidoma.lck): an import started now waits about five seconds and stops"}}},
      {"a lock file this user cannot write",
       [](Shop& s) {
         s.files.setFile(Shop::dat("kleidoma.lck"), "");
         // Not held by anyone, only unwritable, so the check passes its first question about the
         // lock and reports on the second.
         s.host.unwritable.insert(Shop::dat("kleidoma.lck"));
       },
       true, {{Kind::Problem, "the lock file C:\\SHOP\\_dat\\kleidoma.lck cannot be written by this user"}}},
      {"the stick's drive not mapped, on a host without its own",
       [](Shop& s) {
         s.host.environmentValues.erase("DOS_DRIVE_A");
         s.params({{"diefth", "B:\\"}});
       },
       true,
       {{Kind::Problem, "stick (diefth B:\\, the host's own drive B:) cannot be reached (B:\\): put the stick in and "
                        "mount it, or set DOS_DRIVE_B to the host folder that drive B: stands for, or correct diefth"}}},
      {"an empty export before another", [](Shop& s) { s.files.setFile("A:\\EMPTY.TXT", ""); }, true,
       {{Kind::Problem, "stick: the export EMPTY.TXT is empty (0 bytes, no line): the import stops on it with \"Input "
                        "past end of file\", and every run after"},
        {Kind::Ok, "2 export file(s) of 3 cut(s)"}}},
      {"an export whose data ends at its first byte", [](Shop& s) { s.files.setFile("A:\\JOB1.TXT", "\x1A" + exportLines(2)); },
       true, {{Kind::Problem, "the export JOB1.TXT is empty (597 bytes, no line)"}}},
      {"kodtem reaching 2147483647 with the export's last cut", [](Shop& s) { s.params({{"kodtem", "2147483644"}}); },
       false, {{Kind::Ok, "1 export file(s) of 3 cut(s)"}}},
      {"kodtem passing 2147483647 with the export's last cut", [](Shop& s) { s.params({{"kodtem", "2147483645"}}); },
       true,
       {{Kind::Problem, "kodtem: the cut codes stand at 2147483645 when JOB1.TXT comes, and its 3 cut(s) would take "
                        "them past 2147483647, the largest there is: the import stops there with \"Overflow\", "
                        "leaving it on the stick: start a new archive"}}},
      {"kodtem passing 2147483647 with the second export",
       [](Shop& s) {
         // The count has to carry over from one export to the next: 2147483640 plus the 3 cuts of
         // JOB1.TXT gives 2147483643, and the 5 of JOB2.TXT would give 2147483648, one too many.
         s.params({{"kodtem", "2147483640"}});
         s.files.setFile("A:\\JOB2.TXT", exportLines(5));
       },
       true, {{Kind::Problem, "the cut codes stand at 2147483643 when JOB2.TXT comes, and its 5 cut(s)"}}},
      {"kodtem beyond the largest cut code", [](Shop& s) { s.params({{"kodtem", "3E+09"}}); }, true,
       {{Kind::Problem, "kodtem holds \"3E+09\", beyond the largest cut code 2147483647: the import stops with "
                        "\"Overflow\" at JOB1.TXT"}}},
      {"a full disk",
       [](Shop& s) {
         s.files.setFile("A:\\BIG.TXT", exportLines(1000));  // 298 KB
         // The need exceeds this: exports of 298,894 bytes take 2 x 298,894 + 64,000 in _dat, 10 x
         // 298,000 in _tmp for the larger one alone, and 298,894 in _vel, together 3,940,682,
         // shown as 3.9 MB.
         s.host.defaultFreeBytes = 2'000'000;
       },
       true,
       {{Kind::Problem, "free space on disk 1 (_dat, _tmp, _dwg, _vel): 2.0 MB, and importing the stick's 2 export(s) "
                        "of 298.9 KB and 0 drawing(s) of 0 bytes needs about 3.9 MB there"},
        {Kind::Problem, "the import would stop with \"Disk full\": make room"}}},
      {"room enough on a small disk", [](Shop& s) { s.host.defaultFreeBytes = 2'000'000; }, false,
       {{Kind::Ok, "free space on disk 1 (_dat, _tmp, _dwg, _vel): 2.0 MB, of which the import of the stick's "
                   "1 export(s) of 894 bytes and 0 drawing(s) of 0 bytes needs about 75.6 KB"}}},
      {"entries named like exports and drawings that are no files",
       [](Shop& s) {
         // One entry of each kind that is no file, under names that would otherwise count. They
         // must appear as notes and leave the totals alone: still one export of three cuts and no
         // drawing.
         s.files.setNotAFile("A:\\PIPE.TXT", dos::EntryKind::Other);
         s.files.setNotAFile("A:\\GONE.TXT", dos::EntryKind::Dangling);
         s.files.setNotAFile("A:\\LOOP.TXT", dos::EntryKind::Loop);
         s.files.setNotAFile("A:\\ZERO.PNG", dos::EntryKind::Other);
       },
       false,
       {{Kind::Note, "GONE.TXT is a link to nothing"}, {Kind::Note, "LOOP.TXT is a loop of links"},
        {Kind::Note, "PIPE.TXT is a FIFO, a device or a socket"}, {Kind::Note, "ZERO.PNG is a FIFO, a device or a socket"},
        {Kind::Note, "named like exports or drawings but no files: the import never takes them and leaves them on the stick"},
        {Kind::Ok, "1 export file(s) of 3 cut(s), 0 drawing(s)"}},
       {"is empty"}},
      {"a write-protected stick with an export", [](Shop& s) { s.host.unwritable.insert("A:\\"); }, true,
       {{Kind::Problem, "cannot be written by this user (is the stick write-protected?): the import appends the first "
                        "export to the archive and then stops where it deletes it from the stick"}}},
      {"a write-protected stick with drawings only",
       [](Shop& s) {
         // With the export gone there is nothing for the import to append before a failing delete,
         // so the same unwritable stick gives no problem here.
         s.files.remove("A:\\JOB1.TXT");
         s.files.setFile("A:\\D1.BMP", "BM");
         s.host.unwritable.insert("A:\\");
       },
       false, {{Kind::Ok, "0 export file(s) of 0 cut(s), 1 drawing(s)"}}},
      {".png drawings that prokop 1 does not take",
       [](Shop& s) {
         s.files.setFile("A:\\W1.PNG", "png");
         s.files.setFile("A:\\W2.PNG", "png");
         // A drawing that is taken over, placed beside two that are not. Its name must not turn up
         // in any line, which shows that the note lists only the drawings that would be lost.
         s.files.setFile("A:\\D1.BMP", "BM");
       },
       false,
       {{Kind::Note, "drawings: prokop \"1\" converts the .bmp drawings only, so the import deletes W1.PNG and W2.PNG "
                     "from the stick without taking them over"}},
       {"D1.BMP"}},
      {"drawings that no prokop value takes",
       [](Shop& s) {
         s.params({{"prokop", "2"}});
         // Added before D1.BMP, yet the expected note names D1.BMP first, so the order of the
         // names does not follow the order of creation.
         s.files.setFile("A:\\W1.PNG", "png");
         s.files.setFile("A:\\D1.BMP", "BM");
       },
       false, {{Kind::Note, "drawings: prokop \"2\" converts none, so the import deletes D1.BMP and W1.PNG"}}},
      {"a journal of an append that ended whole",
       [](Shop& s) { s.files.setFile(Shop::dat("alakopa.jnl"), record({"done", "0", std::string(16, '0'), "0"})); }, false,
       {{Kind::Note, "the journal _dat\\alakopa.jnl is left from an append that ended whole: the next start deletes it"}}},
      {"a journal of an append cut short, the archive whole before it",
       [&](Shop& s) {
         // The archive still has Shop's 66 fields here, the bytes the journal vouches for. The
         // next line adds five more fields, far short of the 5000 bytes aimed at, as a stop in the
         // middle of an append would leave it.
         openJournal(s, archiveFields(66).size(), archiveFields(66).size() + 5000);
         // Read as it stands, the file would have two records and five fields over. The check must
         // judge it at the length it will be cut back to, hence the ban on "a last one of".
         s.files.setFile(Shop::dat("alakopa.dat"), archiveFields(66) + archiveFields(5));
       },
       false,
       {{Kind::Note, "left from an import that stopped inside an append: the next start cuts the archive back to its " +
                         std::to_string(archiveFields(66).size()) + " bytes before that append, and imports that "
                         "optimization again from the stick"},
        {Kind::Ok, "alakopa.dat once the next start has cut it back: 2 whole records of 33 fields"}},
       {"restore", "a last one of"}},
      {"a journal of an append cut short, the archive broken before it",
       [&](Shop& s) {
         // The shorter archive must be in place before the journal is made, since the checksum
         // comes from its bytes. Cutting back to 40 fields still leaves 7 over, so the note about
         // the journal comes together with a problem.
         s.files.setFile(Shop::dat("alakopa.dat"), archiveFields(40));
         openJournal(s, archiveFields(40).size(), archiveFields(40).size() + 5000);
         s.files.setFile(Shop::dat("alakopa.dat"), archiveFields(40) + archiveFields(5));
       },
       true,
       {{Kind::Note, "the next start cuts the archive back"},
        {Kind::Problem, "once the next start has cut it back: 40 fields, 1 whole records and a last one of 7"}}},
      {"a damaged journal", [](Shop& s) { s.files.setFile(Shop::dat("alakopa.jnl"), "0\r\n"); }, true,
       {{Kind::Problem, "is damaged (it is not a whole record of four fields): kestul will not start"}}},
      {"a journal draft", [](Shop& s) { s.files.setFile(Shop::dat("alakopa.jnt"), "x"); }, false,
       {{Kind::Note, "the journal draft _dat\\alakopa.jnt is left from a stop before an append began"}}},
      {"the archive a folder",
       [](Shop& s) {
         // Removes the file so that a folder can take its name. The check must tell this apart
         // from an archive that has not been made yet.
         s.files.remove(Shop::dat("alakopa.dat"));
         s.files.addFolder(Shop::dat("alakopa.dat"));
       },
       true,
       {{Kind::Problem, "archive C:\\SHOP\\_dat\\alakopa.dat is a folder, not a file: the import stops where it "
                        "appends the first optimization (\"Path/File access error\")"}},
       {"not there yet"}},
      {"an archive of 40 fields", [](Shop& s) { s.files.setFile(Shop::dat("alakopa.dat"), archiveFields(40)); }, true,
       {{Kind::Problem, "40 fields, 1 whole records and a last one of 7 of 33 fields"}}},
      {"an end-of-file mark inside the archive",
       [](Shop& s) { s.files.setFile(Shop::dat("alakopa.dat"), archiveFields(33) + "\x1A" + archiveFields(33)); }, true,
       {{Kind::Problem, "an end-of-file mark (1Ah) at byte offset "}}},
      {"an archive this user cannot write", [](Shop& s) { s.host.unwritable.insert(Shop::dat("alakopa.dat")); }, true,
       {{Kind::Problem, "alakopa.dat cannot be written by this user: the import stops where it appends"}}},
      {"no plimso.exe", [](Shop& s) { s.files.remove(Shop::at("plimso.exe")); }, true,
       {{Kind::Problem, "plimso.exe is missing from the installation folder"}}},
      {"an MS-DOS vardo.exe and no emulator", [](Shop& s) { s.host.dosPrograms.insert(Shop::at("vardo.exe")); }, true,
       {{Kind::Problem, "vardo.exe (C:\\SHOP\\vardo.exe) cannot be started: an MS-DOS program"}}},
      {"an unknown DOS_SCREEN",
       [](Shop& s) {
         // The capital letter matters: "plain" is a known value and "Plain" is not. The host's
         // answer about the screen is set to match, as the fake does not work it out from the
         // variable.
         s.host.environmentValues["DOS_SCREEN"] = "Plain";
         s.host.screen = "ansi (DOS_SCREEN=Plain, standard output is a terminal)";
       },
       false,
       {{Kind::Note, "screen: ansi (DOS_SCREEN=Plain, standard output is a terminal): DOS_SCREEN=Plain is none of the "
                     "values the programs know (ansi, plain), so it counts as unset"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Shop for each case keeps one case's damage out of the next.
    Shop shop;
    c.change(shop);
    const std::vector<CheckItem> items = checkOf(shop);
    // Notes do not count here, which is what lets a case expect a note and still be no problem.
    const bool problem = std::any_of(items.begin(), items.end(), [](const CheckItem& i) { return i.kind == Kind::Problem; });
    EXPECT_EQ(problem, c.problem) << shownItems(items);
    // Only asks that these lines be present; further lines are allowed, so one change may touch
    // several items.
    for (const Line& line : c.lines) EXPECT_TRUE(hasLine(items, line)) << line.part << "\n" << shownItems(items);
    for (const std::string& part : c.absent)
      for (const CheckItem& item : items) EXPECT_EQ(item.text.find(part), std::string::npos) << item.text;
  }
}

// Compares the printed report with the items themselves, character for character, and checks the
// exit status. A note leaves the status at 0, and two problems still give 1, not 2.
TEST(HealthCheckInMemory, PrintsEachItemUnderItsLabelAndReturnsTheStatus) {
  struct Case {
    const char* name;
    std::function<void(Shop&)> change;
    int status;
    std::string closing;
  } cases[] = {
      {"sound", [](Shop&) {}, 0, "All is well.\n"},
      {"a note", [](Shop& s) { s.files.setFile("A:\\W1.PNG", "png"); }, 0, "All is well.\n"},
      {"two problems", [](Shop& s) { s.files.remove(Shop::at("plimso.exe")); s.files.remove(Shop::at("vardo.exe")); }, 1,
       "2 problem(s).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shop shop;
    c.change(shop);
    std::FILE* out = std::tmpfile();
    // ASSERT rather than EXPECT, because everything after it would use a null stream.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(runHealthCheck(shop.files, shop.host, out), c.status);
    // C requires a repositioning call between writing to a stream and reading from it, and the
    // reading has to start at the beginning.
    std::rewind(out);
    std::string printed;
    // The variable is an int because EOF must stay distinct from every byte value; it is narrowed
    // to char only once EOF is ruled out.
    for (int ch; (ch = std::fgetc(out)) != EOF;) printed += static_cast<char>(ch);
    std::fclose(out);
    // The line break in front shows that the closing line stands on its own and is not run onto
    // the last item.
    EXPECT_TRUE(printed.ends_with("\n" + c.closing)) << printed;
    // A second run over the same files gives the same items, because the check changes nothing;
    // that makes them a fair model for the printed text.
    const std::vector<CheckItem> items = checkInstallation(shop.files, shop.host);
    std::string expected;
    for (const CheckItem& item : items) {
      std::string label = labelOf(item.kind);
      // Pads the label to nine characters so the texts line up: "ok" gets seven blanks, "note"
      // five and "PROBLEM" two.
      expected += label + std::string(9 - label.size(), ' ') + item.text + "\n";
    }
    EXPECT_EQ(printed, expected + c.closing);
  }
}

}  // namespace
}  // namespace kestul
