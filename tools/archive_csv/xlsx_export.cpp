/*
 * Writes the archive as a workbook through libxlsxwriter, one row per record, on as many
 * worksheets as the records need. writeArchiveXlsx passes each record to Workbook, which makes
 * typed cells of its fields and gathers the column widths as it goes. Only close() can set those
 * widths, as they depend on all the records. The file is built under a ".part" name and renamed
 * once it is complete; an exception on the way leaves PartFile to delete it.
 */
#include "archive_csv/xlsx_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/dos/codepage737.h"

namespace archive_tools {

// A field becomes a number or a date only if its column is of that kind and its text can be read
// so. Otherwise it falls through to Text, so that an odd value in a number column is shown as it
// stands instead of being lost.
XlsxCell xlsxCellOf(int fieldNumber, std::string_view utf8Text) {
  XlsxCell cell;
  if (utf8Text.empty()) return cell;
  switch (columnKind(fieldNumber)) {
    case ColumnKind::Length:
    case ColumnKind::Whole:
      if (std::optional<double> number = numberOf(utf8Text)) {
        cell.type = XlsxCell::Type::Number;
        cell.number = *number;
        return cell;
      }
      break;
    case ColumnKind::Date:
      if (std::optional<CalendarDate> date = dateOf(utf8Text)) {
        cell.type = XlsxCell::Type::Date;
        cell.date = *date;
        return cell;
      }
      break;
    case ColumnKind::Text:
      break;
  }
  cell.type = XlsxCell::Type::Text;
  cell.text = std::string(utf8Text);
  return cell;
}

namespace {

constexpr size_t kColumns = suite::kCutRecordFields;
constexpr double kHeaderRowHeight = 30;  // two lines of the default 15 points
constexpr size_t kWidestColumn = 60;     // characters; a longer text is cut off at the column's edge

// Characters of a UTF-8 text: its bytes less the continuation bytes.
size_t charactersOf(std::string_view text) {
  // A continuation byte has 10 as its top two bits, which the mask turns into 80h. "Λευκό" is 10
  // bytes, 5 of them continuation bytes, and counts as 5.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The narrowest column in which the name fits on two lines, broken between its words.
size_t headerWidth(std::string_view name) {
  std::vector<std::string_view> words;
  for (size_t start = 0; start < name.size();) {
    // After the last blank find() gives npos, which min() turns into the length; start then passes
    // the end and the loop stops.
    const size_t end = std::min(name.find(' ', start), name.size());
    words.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  // The whole name on one line is the upper bound, and the result for a name of one word.
  size_t best = charactersOf(name);
  for (size_t split = 1; split < words.size(); ++split) {
    size_t first = 0;
    size_t second = 0;
    // Each word is counted with a blank after it, and the - 1 below takes off the one that ends
    // the line. "export columns 61-66" splits into 6 and 13 characters or into 14 and 5, so the
    // result is 13 instead of 20.
    for (size_t i = 0; i < words.size(); ++i) (i < split ? first : second) += charactersOf(words[i]) + 1;
    best = std::min(best, std::max(first, second) - 1);
  }
  return best;
}

// How wide the cell is shown, in characters.
size_t shownWidth(const XlsxCell& cell, ColumnKind kind) {
  switch (cell.type) {
    case XlsxCell::Type::Empty:
      return 0;
    case XlsxCell::Type::Text:
      return charactersOf(cell.text);
    case XlsxCell::Type::Date:
      return 10;  // dd/mm/yyyy
    case XlsxCell::Type::Number: {
      char shown[64];
      // Lengths are measured as their cell format "0.00" shows them: 1.5 counts as "1.50", 4
      // characters. snprintf returns the full length even if the text did not fit the buffer.
      const int length = kind == ColumnKind::Length ? std::snprintf(shown, sizeof shown, "%.2f", cell.number)
                                                    : std::snprintf(shown, sizeof shown, "%.11g", cell.number);
      return length > 0 ? static_cast<size_t>(length) : 0;
    }
  }
  return 0;
}

std::string folderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no parent path; "." stands for the current folder.
  return folder.empty() ? std::string(".") : folder.string();
}

struct WorkbookFree {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

// The workbook file beside its final name, removed unless it has been renamed to it.
class PartFile {
 public:
  explicit PartFile(std::string path) : path_(std::move(path)) {}
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() {
    // Also runs when an exception passes through. The result is ignored, as nothing more can be
    // done here.
    if (!renamed_) std::remove(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void renamed() { renamed_ = true; }

 private:
  std::string path_;
  bool renamed_ = false;
};

// Builds one workbook: addRecord() for each record in order, then close() once. The formats and
// worksheets are plain pointers into the library's workbook and are freed with it, so nothing may
// be added after close(). If close() is never reached, the destructor frees the workbook without
// writing it.
class Workbook {
 public:
  Workbook(const std::string& path, int64_t recordsPerSheet)
      : path_(path), folder_(folderOf(path)), recordsPerSheet_(recordsPerSheet) {
    lxw_workbook_options options{};
    // Finished rows go to a temporary file instead of staying in memory, so a large archive does
    // not fill it. In return, cells must be written row by row from the top; an earlier row cannot
    // be changed afterwards.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder_.data();
    workbook_.reset(workbook_new_opt(path.c_str(), &options));
    if (!workbook_) fail("the library cannot start a workbook (out of memory)");
    header_ = workbook_add_format(workbook_.get());
    format_set_bold(header_);
    format_set_text_wrap(header_);
    format_set_align(header_, LXW_ALIGN_VERTICAL_TOP);
    format_set_bottom(header_, LXW_BORDER_THIN);
    length_ = workbook_add_format(workbook_.get());
    format_set_num_format(length_, "0.00");
    date_ = workbook_add_format(workbook_.get());
    format_set_num_format(date_, "dd/mm/yyyy");
    const ColumnNames& names = spreadsheetColumnNames();
    for (size_t column = 0; column < kColumns; ++column) {
      // The widths start from the headers, so a column of short values still has room for its
      // name.
      widths_[column] = headerWidth(names[column]);
      kinds_[column] = columnKind(static_cast<int>(column) + 1);
    }
  }

  // The next record's row, on a new worksheet when the current one is full.
  void addRecord(const suite::CutRecord& record) {
    if (sheets_.empty() || rowsInSheet_ == recordsPerSheet_) addSheet();
    // True for the first record of each sheet and after every 65536 rows: a full disk is noticed
    // during a long export, without a flush for each row.
    if (rowsInSheet_ % 65536 == 0) checkRowsWritten();
    // Row 0 is the header, so the count is raised first and the first record goes to row 1.
    const auto row = static_cast<lxw_row_t>(++rowsInSheet_);
    for (size_t column = 0; column < kColumns; ++column) {
      const XlsxCell cell = xlsxCellOf(static_cast<int>(column) + 1, dos::cp737ToUtf8(record.fields()[column]));
      const auto col = static_cast<lxw_col_t>(column);
      switch (cell.type) {
        case XlsxCell::Type::Empty:
          break;
        case XlsxCell::Type::Text:
          check(worksheet_write_string(sheets_.back(), row, col, cell.text.c_str(), nullptr));
          break;
        case XlsxCell::Type::Number:
          // Only lengths get two decimals; whole numbers are written without a format.
          check(worksheet_write_number(sheets_.back(), row, col, cell.number,
                                       kinds_[column] == ColumnKind::Length ? length_ : nullptr));
          break;
        case XlsxCell::Type::Date: {
          lxw_datetime date{cell.date.year, cell.date.month, cell.date.day, 0, 0, 0};
          check(worksheet_write_datetime(sheets_.back(), row, col, &date, date_));
          break;
        }
      }
      // The limit applies to the contents alone. The widths are shared by all worksheets, so a
      // long text on one widens the column on the others too.
      widths_[column] = std::max(widths_[column], std::min(shownWidth(cell, kinds_[column]), kWidestColumn));
    }
  }

  // Sets the widths and filters and writes the file out.
  void close() {
    // An empty archive still gives a worksheet with its header.
    if (sheets_.empty()) addSheet();
    checkRowsWritten();
    for (size_t i = 0; i < sheets_.size(); ++i) {
      // Every sheet but the last is full. Five records at two to a sheet give last rows 2, 2 and
      // 1.
      const auto lastRow = static_cast<lxw_row_t>(i + 1 < sheets_.size() ? recordsPerSheet_ : rowsInSheet_);
      check(worksheet_autofilter(sheets_[i], 0, 0, lastRow, kColumns - 1));
      for (size_t column = 0; column < kColumns; ++column) {
        const auto col = static_cast<lxw_col_t>(column);
        check(worksheet_set_column(sheets_[i], col, col, static_cast<double>(widths_[column] + 2), nullptr));
      }
    }
    // release() gives up ownership first; with get() the destructor would free the workbook a
    // second time.
    const lxw_error error = workbook_close(workbook_.release());  // frees the workbook, written or not
    if (error != LXW_NO_ERROR) {
      // Kept before the calls below can change it.
      const int hostErrno = errno;
      std::string why = lxw_strerror(error);
      if (hostErrno != 0) why += std::string(" (") + std::strerror(hostErrno) + ")";
      fail(why);
    }
  }

 private:
  void addSheet() {
    const std::string name = sheets_.empty() ? "cuts" : "cuts " + std::to_string(sheets_.size() + 1);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_.get(), name.c_str());
    if (!sheet) fail("the library cannot add the worksheet " + name);
    sheets_.push_back(sheet);
    rowsInSheet_ = 0;
    check(worksheet_set_row(sheet, 0, kHeaderRowHeight, nullptr));
    const ColumnNames& names = spreadsheetColumnNames();
    for (size_t column = 0; column < kColumns; ++column) {
      // The header has to be written before any record, because rows can only be added downwards.
      check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column), names[column].c_str(), header_));
    }
    worksheet_freeze_panes(sheet, 1, 0);
  }

  // The library writes the rows to a temporary file as they are made and does not look whether that
  // worked; a disk that fills up would leave a workbook with rows missing.
  void checkRowsWritten() {
    for (lxw_worksheet* sheet : sheets_) {
      if (!sheet->optimize_tmpfile) continue;
      // Cleared so that an error from an earlier call is not given as the reason.
      errno = 0;
      // fflush() reports what fails now, ferror() a write that failed earlier.
      if (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile)) {
        const int hostErrno = errno;
        fail("the rows cannot be written to a temporary file in " + folder_ +
             (hostErrno != 0 ? std::string(": ") + std::strerror(hostErrno) : std::string()));
      }
    }
  }

  void check(lxw_error error) {
    if (error != LXW_NO_ERROR) fail(lxw_strerror(error));
  }
  [[noreturn]] void fail(const std::string& why) { throw XlsxWriteError("cannot write " + path_ + ": " + why); }

  std::string path_;
  std::string folder_;  // the library's temporary files go beside the workbook
  int64_t recordsPerSheet_;
  std::unique_ptr<lxw_workbook, WorkbookFree> workbook_;
  lxw_format* header_ = nullptr;
  lxw_format* length_ = nullptr;
  lxw_format* date_ = nullptr;
  std::vector<lxw_worksheet*> sheets_;
  int64_t rowsInSheet_ = 0;
  std::array<size_t, kColumns> widths_{};
  std::array<ColumnKind, kColumns> kinds_{};
};

}  // namespace

ExportOutcome writeArchiveXlsx(ArchiveReader& archive, const std::string& path, int64_t recordsPerSheet) {
  PartFile part(path + ".part");
  // The library opens its file only when the workbook is complete: a file that cannot be made is
  // found out before the archive is read.
  if (std::FILE* probe = std::fopen(part.path().c_str(), "wb")) {
    std::fclose(probe);
  } else {
    throw XlsxWriteError("cannot create " + part.path() + ": " + std::strerror(errno));
  }

  // Declared after part and so destroyed before it: the workbook is freed before the file is
  // removed.
  Workbook workbook(part.path(), recordsPerSheet);
  ExportOutcome outcome;
  suite::CutRecord record;
  for (;;) {
    const RecordRead read = archive.next(record);
    if (read != RecordRead::Complete) {
      outcome.ending = read;
      if (read == RecordRead::Incomplete) {
        outcome.brokenRecord = archive.recordNumber();
        outcome.fieldsRead = archive.fieldsRead();
      }
      // A broken record does not stop the export: the workbook is finished with the whole records
      // before it, and the outcome tells the caller where the data broke.
      break;
    }
    workbook.addRecord(record);
    ++outcome.records;
  }
  // close() adds errno to its message, which must not come from reading the archive.
  errno = 0;
  workbook.close();

  std::error_code error;
  std::filesystem::rename(part.path(), path, error);
  if (error) throw XlsxWriteError("cannot rename " + part.path() + " to " + path + ": " + error.message());
  // Only after a successful rename; until then the destructor still has to delete the file.
  part.renamed();
  return outcome;
}

}  // namespace archive_tools
