// Sample optimization exports: the fixed-column files that the optimizer writes for the workshop.
//
// One line per cut, 296 bytes and CR LF, in Windows-1253 (Greek job names, profile descriptions and
// colours). Columns, counted from 1:
//     1-20  job name              21-40  job reference          41-46  job number, right-aligned
//    53-60  date of the job       61-66  window position         67-72  window type code
//    73-98  window description   111-114 bar number of the export, right-aligned
//  115-129  profile code         130-146 profile description    147-152 colour code
//  153-178  colour description   179-188 "HORIZONTAL" or "VERTICAL"
//  189-194  piece length         195-200 cut length             (hundredths of a cm, six digits)
//  201-203  angle of the piece to the horizontal, three digits
//  204-209  bar length           210-213 and 214-217 the two cut angles, four digits
//  219-224  bar length again     231-260 piece reference         261-272 floor
//  273-292  stock reference      293-296 how many identical bars this bar pattern is cut from
// Columns 47-52, 99-110, 218 and 225-230 are blank.
//
// The dense shape (Shape::Dense) is the same optimization as another optimizer writes it: the same
// jobs, bars, profiles, colours and cuts, but every text column (the unused ones too) full of long
// Greek texts, small letters with tonos and dialytika among them, and each number column in one of the
// forms its width allows: zero-filled, blank-filled, left-aligned, signed, with a decimal point, with
// an exponent (E, D, e or d), with blanks between the digits, all blanks, or digits followed by other
// bytes. The cuts of one bar keep its bar number and count in one form; profile and colour codes keep
// one Greek text each, so the stages group exactly as they group the sample shape.
//
// Consecutive lines share a bar (the same bar number, profile and colour) for two to six cuts; a
// profile and colour keep the line for two to four bars before the next one takes over; the bar
// numbers of a profile and colour run on by the count of each bar. Every file has three or four
// profiles, one of them in a second colour, so that bar grouping, cut grouping and bar codes all
// have more than one group to make once the file has a few dozen lines.
//
// The same options give the same bytes on every machine: the numbers come from std::mt19937 with the
// given seed, mapped to ranges here rather than by the standard distributions, whose results differ
// between standard libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sample_export {

inline constexpr size_t kLineLength = 296;  // bytes of a line, without its CR LF

enum class Shape { Sample, Dense };

struct ExportOptions {
  uint32_t seed = 1;
  Shape shape = Shape::Sample;
  int lines = 40;       // cuts in the file, at least 1
  std::string job;      // job name in UTF-8, at most 20 characters kept; empty: a sample job by the seed
  int jobNumber = 0;    // 1 to 999999; 0: drawn from the seed
};

// The bytes of one export file. A job name with a character that Windows-1253 lacks throws
// std::invalid_argument; so does a line count below 1.
std::string generateExport(const ExportOptions& options);

// The options of the index-th file (from 1) of a series that starts with `first`: its own seed, job
// number and (unless `first` names the job) sample job, so that no two files of a series are the
// same job.
ExportOptions seriesMember(const ExportOptions& first, int index);

// The sample job names, in UTF-8.
std::span<const std::string_view> sampleJobs();

}  // namespace sample_export
