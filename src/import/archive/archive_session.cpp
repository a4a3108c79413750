/*
 * Keeps one survey of the archive between calls, together with the file stamp it belongs to, so
 * that a key check need not survey an unchanged file again. start() makes a first survey, and
 * check() reuses, extends or replaces it before looking up the keys. An append goes between
 * beforeAppend() and afterAppend(), which carry the survey over to the grown file.
 */
#include "import/archive/archive_session.h"

#include <memory>

#include "platform/dos/error.h"

namespace kestul {

ArchiveSession::ArchiveSession(dos::FileSystem& files, std::string archive, unsigned workers, const SurveyLimits& limits)
    : files_(files), archive_(std::move(archive)), limits_(limits), pool_(workers) {}

void ArchiveSession::start() {
  if (!files_.exists(archive_)) return;
  try {
    files_.probeWrite(archive_);
  } catch (const dos::Error& error) {
    // Only a denial without detail gets the longer text; other errors pass on unchanged.
    if (error.code() != dos::ErrorCode::PermissionDenied || !error.detail().empty()) throw;
    throw dos::Error(error.code(), error.path(),
                     "the cut archive is read-only, so no optimization could be added to it: make it writable "
                     "(its read-only attribute off, or write permission for this user) and start again. Nothing "
                     "was taken from the stick");
  }
  std::unique_ptr<dos::InputFile> in = files_.openInput(archive_);
  survey_ = surveyArchive(*in, pool_, limits_);
  grown_ = false;
  stamp_ = in->stamp();
  refuseDamagedArchive(*survey_, archive_, true);
}

bool ArchiveSession::current(dos::InputFile& in) {
  // A missing stamp on either side counts as a change, which costs a full survey.
  if (!survey_ || !stamp_) return false;
  const std::optional<dos::FileStamp> now = in.stamp();
  return now && *now == *stamp_;
}

ArchiveSession::Check ArchiveSession::check(KeyList& keys) {
  if (!files_.exists(archive_)) {
    survey_.reset();
    return {};
  }
  std::unique_ptr<dos::InputFile> in = files_.openInput(archive_);
  if (!current(*in)) {
    survey_ = surveyArchive(*in, pool_, limits_);
    grown_ = false;
  } else if (grown_) {
    surveyOn(*in, pool_, *survey_);
    grown_ = false;
  }
  stamp_ = in->stamp();
  refuseDamagedArchive(*survey_, archive_, false);
  return {lookUpKeys(*in, *survey_, keys) == ArchiveMatch::SomeKeyFound, survey_->extent};
}

void ArchiveSession::beforeAppend() {
  if (!files_.exists(archive_)) {
    // The append makes the archive: the survey of no records, to be extended by them.
    survey_.emplace(limits_);
    grown_ = false;
    stamp_.reset();
    return;
  }
  if (!survey_) return;
  std::unique_ptr<dos::InputFile> in = files_.openInput(archive_);
  // A change made by others must be caught here: afterAppend() takes a new stamp, which would hide
  // it and let check() extend an outdated survey.
  if (!current(*in)) survey_.reset();
}

void ArchiveSession::afterAppend() {
  if (!survey_) return;
  grown_ = true;
  stamp_ = files_.openInput(archive_)->stamp();
  if (!stamp_) survey_.reset();
}

}  // namespace kestul
