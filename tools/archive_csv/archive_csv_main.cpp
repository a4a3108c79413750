// archive_csv: the cut archive alakopa.dat as CSV in UTF-8, or as an Excel workbook, for a spreadsheet.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "archive_csv/archive_reader.h"
#include "archive_csv/csv_export.h"
#if ARCHIVE_CSV_XLSX
#include "archive_csv/xlsx_export.h"
#endif
#include "common/folders.h"
#include "common/installation_files.h"
#include "common/text_record.h"
#include "import/archive/archive_extent.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"

namespace {

// Serves both --help, on standard output, and usage errors, on standard error. The literals are
// joined at compile time, so the #if blocks make the text fit the build; an option changed in
// main's loop needs its change here too.
constexpr std::string_view kUsage =
    "usage: archive_csv [--excel] [--out FILE] [ARCHIVE]\n"
#if ARCHIVE_CSV_XLSX
    "       archive_csv --xlsx --out FILE.xlsx [ARCHIVE]\n"
#endif
    "\n"
    "Writes the cut archive as CSV (UTF-8, a header row, one row per record) to standard output or\n"
    "to FILE (written as FILE.part and renamed to FILE once complete, so that a failed export leaves\n"
    "an older FILE as it was), or with --xlsx as an Excel workbook. ARCHIVE is the path of alakopa.dat; without it the\n"
    "archive of the installation that path.dat in the current folder names is read. An archive that\n"
    "ends inside a record is reported with the record's number; the whole records before it are\n"
    "written, and the exit status is 1. So is an end-of-file mark (1Ah) that ends the data more than\n"
    "128 bytes before the file's end: the import refuses to append to such an archive.\n"
    "\n"
    "  --excel    CSV for Excel in a Greek locale: a UTF-8 byte-order mark, ';' between the fields,\n"
    "             the lengths and counts with the decimal comma (\"1,50\"), so that they are numbers,\n"
    "             and every column named in words (\"job reference\", \"job date\", \"cut code\", ...).\n"
    "             The spreadsheet still reads a code such as \" 001\" as the number 1 and the job date\n"
    "             by its own rules: --xlsx keeps both.\n"
#if ARCHIVE_CSV_XLSX
    "  --xlsx     an Excel workbook (.xlsx) written to the --out FILE, in any locale: the lengths and\n"
    "             counts number cells, the job date (day/month/year in the archive) a date cell, the\n"
    "             codes text cells exactly as they stand (\" 001\"), the Greek texts in Unicode; the\n"
    "             columns named as with --excel, the header row frozen, the widths fitted. A field\n"
    "             that is not the number or date of its column is text as it stands; a two-digit\n"
    "             year is 1980-2079. The workbook is written as FILE.part and renamed to FILE once\n"
    "             complete. An archive of more than 1,048,575 records goes on in the worksheets\n"
    "             \"cuts 2\", \"cuts 3\", ...\n";
#else
    "  --xlsx     (not in this build: it was built without libxlsxwriter)\n";
#endif

// Returns the status so that main can leave with it in one statement. Usage mistakes end with 2,
// which keeps them apart from the 1 of a failed or incomplete export.
int usageError(std::string_view problem) {
  std::cerr << "archive_csv: " << problem << "\n" << kUsage;
  return 2;
}

// Whether the output would overwrite the archive it is made from.
bool isTheArchive(const std::string& outPath, const std::string& archivePath) {
  std::error_code error;
  // Compares the files themselves and not the spelling of the paths, so a relative path or a link
  // to the archive is recognised. With the error code an output that does not exist yet gives
  // false instead of an exception.
  return std::filesystem::equivalent(outPath, archivePath, error);
}

}  // namespace

// Settles the arguments before it touches a file, then opens the archive, rules out an output that
// would overwrite it, writes the export, and looks last at how the data ended. A status of 1
// therefore does not mean that there is no output: the complaints about the archive's end come
// after the file has its final name.
int main(int argc, char** argv) {
  std::string outPath;
  std::string archivePath;
  // Also records whether --excel was given: the check after the loop compares this pointer with
  // the address of plainCsv(), which relies on that function returning the same object at each
  // call.
  const archive_tools::CsvForm* form = &archive_tools::plainCsv();
  bool workbook = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--excel") {
      form = &archive_tools::spreadsheetCsv();
    } else if (arg == "--xlsx") {
      workbook = true;
    } else if (arg == "--out") {
      // Steps onto the value here, so the loop does not see it as an argument of its own and a
      // file name may begin with "--".
      if (++i >= argc) return usageError("--out needs a file");
      outPath = argv[i];
    } else if (arg.starts_with("--") || !archivePath.empty()) {
      return usageError("unexpected argument: " + std::string(arg));
    } else {
      archivePath = argv[i];
    }
  }

  // These checks wait until the loop is over, so the options may come in any order.
  if (workbook) {
#if !ARCHIVE_CSV_XLSX
    return usageError("--xlsx: this archive_csv was built without libxlsxwriter");
#endif
    if (form != &archive_tools::plainCsv()) return usageError("--xlsx and --excel: give one of them");
    if (outPath.empty()) return usageError("--xlsx needs --out FILE");
  }

  try {
    std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
    // The installation's folders are loaded only when no archive was named, so an explicit path
    // works without a path.dat.
    if (archivePath.empty()) archivePath = suite::archiveFile(suite::loadFolders(*files));
    archive_tools::ArchiveReader archive(suite::TextReader::open(*files, archivePath));
    // A file is made beside its name, as FILE.part.
    const std::string archiveFile = files->hostPath(archivePath);
    // Both names matter: the export is written to the .part file, and the rename then replaces
    // outPath. With --out x and an archive called x.part, the archive would be emptied as soon as
    // the output was opened. Standard output has no name to check.
    if (!outPath.empty() && (isTheArchive(outPath, archiveFile) || isTheArchive(outPath + ".part", archiveFile))) {
      std::cerr << "archive_csv: " << outPath << ": the export would overwrite the archive "
                << dos::displayPath(archivePath) << "\n";
      return 2;
    }

    archive_tools::ExportOutcome outcome;
    if (workbook) {
#if ARCHIVE_CSV_XLSX
      // A workbook that cannot be written ends with 1 here, while a dos::Error raised on the way
      // passes on to the outer handler, which has its own status.
      try {
        outcome = archive_tools::writeArchiveXlsx(archive, outPath);
      } catch (const archive_tools::XlsxWriteError& error) {
        std::cerr << "archive_csv: " << error.what() << "\n";
        return 1;
      }
#endif
    } else {
      const std::string partPath = outPath + ".part";
      std::ofstream file;
      if (!outPath.empty()) {
        // Binary mode keeps Windows from turning each LF into CR LF, and trunc drops what an
        // earlier, interrupted run may have left in the .part file.
        file.open(partPath, std::ios::binary | std::ios::trunc);
        if (!file) {
          std::cerr << "archive_csv: cannot create " << partPath << "\n";
          return 1;
        }
      }
      std::ostream& out = outPath.empty() ? std::cout : file;
      outcome = archive_tools::writeArchiveCsv(archive, out, *form);
      // Flushing and closing come before the test because a full disk may show only when the
      // buffered bytes are written out. The file must also be closed before the rename, as Windows
      // does not normally rename an open file.
      out.flush();
      if (!outPath.empty()) file.close();
      if (!out || (!outPath.empty() && !file)) {
        std::cerr << "archive_csv: cannot write " << (outPath.empty() ? "standard output" : partPath) << "\n";
        if (!outPath.empty()) std::filesystem::remove(partPath);
        return 1;
      }
      if (!outPath.empty()) {
        std::error_code moved;
        // Only this step touches an older outPath. The error code form lets a failure be reported
        // and the .part file be removed before leaving.
        std::filesystem::rename(partPath, outPath, moved);
        if (moved) {
          std::cerr << "archive_csv: cannot rename " << partPath << " to " << outPath << ": " << moved.message() << "\n";
          std::filesystem::remove(partPath);
          return 1;
        }
      }
    }
    // Tested after the rename on purpose: the whole records before the break stay in the output,
    // and the status tells the caller that the archive was cut short.
    if (outcome.ending == archive_tools::RecordRead::Incomplete) {
      std::cerr << archive_tools::incompleteMessage(dos::displayPath(archivePath), outcome.brokenRecord,
                                                    outcome.fieldsRead)
                << "\n";
      return 1;
    }
    // Opens the archive a second time to measure it, and only after a reading that did not end
    // inside a record, so at most one of the two complaints is printed.
    const kestul::ArchiveExtent extent = kestul::measureArchive(*files->openInput(archivePath));
    if (kestul::endsBeforeAppendPosition(extent)) {
      std::cerr << dos::displayPath(archivePath) << ": " << kestul::describeDataEnd(extent)
                << "; the bytes behind it are not read, and the import appends nothing to it\n";
      return 1;
    }
    return 0;
  } catch (const dos::Error& error) {
    std::cerr << error.what() << "\n";
    // The error brings its own exit status, so a failure in the file layer need not end with 1 or
    // 2.
    return error.exitStatus();
  }
}
