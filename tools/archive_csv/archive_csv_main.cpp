// archive_csv: the cut archive alakopa.dat as CSV in UTF-8, for a spreadsheet.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "archive_csv/archive_reader.h"
#include "archive_csv/csv_export.h"
#include "common/folders.h"
#include "common/installation_files.h"
#include "common/text_record.h"
#include "import/archive/archive_extent.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"

namespace {

constexpr std::string_view kUsage =
    "usage: archive_csv [--excel] [--out FILE] [ARCHIVE]\n"
    "\n"
    "Writes the cut archive as CSV (UTF-8, a header row, one row per record) to standard output or\n"
    "to FILE. ARCHIVE is the path of alakopa.dat; without it the archive of the installation that\n"
    "path.dat in the current folder names is read. An archive that ends inside a record is reported\n"
    "with the record's number; the whole records before it are written, and the exit status is 1.\n"
    "So is an end-of-file mark (1Ah) that ends the data more than 128 bytes before the file's end:\n"
    "the import refuses to append to such an archive.\n"
    "\n"
    "  --excel    for Excel in a Greek locale: a UTF-8 byte-order mark, ';' between the fields, and\n"
    "             every column named in words (\"job reference\", \"export columns 53-60\", ...)\n";

int usageError(std::string_view problem) {
  std::cerr << "archive_csv: " << problem << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outPath;
  std::string archivePath;
  const archive_tools::CsvForm* form = &archive_tools::plainCsv();
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--excel") {
      form = &archive_tools::spreadsheetCsv();
    } else if (arg == "--out") {
      if (++i >= argc) return usageError("--out needs a file");
      outPath = argv[i];
    } else if (arg.starts_with("--") || !archivePath.empty()) {
      return usageError("unexpected argument: " + std::string(arg));
    } else {
      archivePath = argv[i];
    }
  }

  try {
    std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
    if (archivePath.empty()) archivePath = suite::archiveFile(suite::loadFolders(*files));
    archive_tools::ArchiveReader archive(suite::TextReader::open(*files, archivePath));

    std::ofstream file;
    if (!outPath.empty()) {
      file.open(outPath, std::ios::binary | std::ios::trunc);
      if (!file) {
        std::cerr << "archive_csv: cannot create " << outPath << "\n";
        return 1;
      }
    }
    std::ostream& out = outPath.empty() ? std::cout : file;
    archive_tools::CsvOutcome outcome = archive_tools::writeArchiveCsv(archive, out, *form);
    out.flush();
    if (!out) {
      std::cerr << "archive_csv: cannot write " << (outPath.empty() ? "standard output" : outPath) << "\n";
      return 1;
    }
    if (outcome.ending == archive_tools::RecordRead::Incomplete) {
      std::cerr << archive_tools::incompleteMessage(dos::displayPath(archivePath), outcome.brokenRecord,
                                                    outcome.fieldsRead)
                << "\n";
      return 1;
    }
    const kestul::ArchiveExtent extent = kestul::measureArchive(*files->openInput(archivePath));
    if (kestul::endsBeforeAppendPosition(extent)) {
      std::cerr << dos::displayPath(archivePath) << ": " << kestul::describeDataEnd(extent)
                << "; the bytes behind it are not read, and the import appends nothing to it\n";
      return 1;
    }
    return 0;
  } catch (const dos::Error& error) {
    std::cerr << error.what() << "\n";
    return error.exitStatus();
  }
}
