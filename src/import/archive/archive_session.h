// The cut archive as one run of the import knows it: surveyed once at the start (archive_survey.h),
// before anything is taken from the stick, and refused then when no optimization could be checked
// against it or added to it; every duplicate check of the run looks its keys up in that survey
// (archive_lookup.h), which each append of the run extends by the records it added.
//
// The survey stands for the archive only while the archive is as the run last saw it: its stamp
// (files.h) the same as after the survey or after the run's own last append. Anything else that
// changed it (plimso.exe runs between a check and its append) makes the next check survey it again,
// and so does a file system that gives no stamps.
#pragma once

#include <optional>
#include <string>

#include "import/archive/archive_extent.h"
#include "import/archive/archive_lookup.h"
#include "import/archive/archive_pool.h"
#include "import/archive/archive_survey.h"
#include "platform/dos/files.h"

namespace kestul {

class ArchiveSession {
 public:
  // `workers`: the processors the run may use (archive_pool.h).
  ArchiveSession(dos::FileSystem& files, std::string archive, unsigned workers, const SurveyLimits& limits = {});

  // At the start of the run: an archive that is there is surveyed and refused when damaged
  // (refuseDamagedArchive) or read-only ("Permission denied" naming it, with what to do).
  void start();

  struct Check {
    bool registered = false;
    std::optional<ArchiveExtent> extent;  // where the archive's data ends, when there is an archive
  };
  // The duplicate check: whether some record of the archive has one of the keys. No archive: false.
  // An archive found damaged now is refused (the stick file stays).
  Check check(KeyList& keys);

  // Around each append: just before the first byte is written, and once the append is whole.
  void beforeAppend();
  void afterAppend();

  PiecePool& pool() { return pool_; }
  const std::optional<ArchiveSurvey>& survey() const { return survey_; }

 private:
  // Whether the survey stands for the archive open as `in`.
  bool current(dos::InputFile& in);

  dos::FileSystem& files_;
  std::string archive_;
  SurveyLimits limits_;
  PiecePool pool_;
  std::optional<ArchiveSurvey> survey_;
  std::optional<dos::FileStamp> stamp_;  // of the archive as survey_ (and grown_) describe it
  bool grown_ = false;                   // records were appended behind survey_'s data end
};

}  // namespace kestul
