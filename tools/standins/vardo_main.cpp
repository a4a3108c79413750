// vardo.exe: stands in for the suite's main application, which the import starts when it is done.
// It shows what the cut archive now holds and ends.
#include <cstdio>
#include <memory>

#include "archive_csv/archive_reader.h"
#include "common/folders.h"
#include "common/installation_files.h"
#include "common/text_record.h"
#include "platform/dos/error.h"
#include "platform/dos/files.h"
#include "standins/archive_summary.h"

int main() {
  // Printed before anything is read, so this heading appears even when the folders cannot be
  // loaded.
  std::printf("vardo.exe: stand-in for the suite's main application; the cut archive holds:\n");
  try {
    std::unique_ptr<dos::FileSystem> files = dos::makeHostFileSystem();
    std::string archivePath = suite::archiveFile(suite::loadFolders(*files));
    // An archive that does not exist is reported as empty with status 0, before a reader is opened
    // on it.
    if (!files->exists(archivePath)) {
      std::printf("  the archive is empty: there is no %s yet\n", dos::displayPath(archivePath).c_str());
      return 0;
    }
    archive_tools::ArchiveReader archive(suite::TextReader::open(*files, archivePath));
    standins::ArchiveSummary summary = standins::summarizeArchive(archive);
    // The totals of the whole records are shown even when the archive breaks off; the broken
    // record is reported after them.
    for (const std::string& line : standins::summaryLines(summary)) std::printf("  %s\n", line.c_str());
    if (summary.ending == archive_tools::RecordRead::Incomplete) {
      // Flushed so that the totals come out before the message on standard error.
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n",
                   archive_tools::incompleteMessage(dos::displayPath(archivePath), summary.brokenRecord,
                                                    summary.fieldsRead)
                       .c_str());
      return 1;
    }
    return 0;
  } catch (const dos::Error& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", error.what());
    // The error's own status is passed on, so a caller can tell a missing path.dat, 53 in the
    // tests, from an incomplete archive, 1.
    return error.exitStatus();
  }
}
