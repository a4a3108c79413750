// Text records: the line format of every file the programs read and write.
//
// A record is one line of fields; each field is written as a double quote, its bytes unchanged, and
// another double quote; fields are separated by one comma; the line ends with CR LF. No field text
// contains a double quote (nothing checks or escapes one). The byte 1Ah (dos::kEndOfFileMark) ends
// the data of any file wherever it stands: nothing behind it is read.
//
// Fields are read back one at a time wherever the lines break: a line end separates fields just as a
// comma does, so a record of N fields may be read from lines of any split. Reading a field or a line
// when no byte is left is the fatal error "Input past end of file".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files.h"

namespace suite {

class TextReader {
 public:
  explicit TextReader(std::unique_ptr<dos::InputFile> file);
  // Opens a file for input; a missing file is "File not found".
  static TextReader open(dos::FileSystem& files, std::string_view path);

  TextReader(TextReader&&) = default;
  ~TextReader();
  TextReader& operator=(TextReader&&) = default;

  // The next field from the read position: the field rules, which the archive's scanner reads by too
  // (field_rules.h holds them as code).
  //  - Blanks are skipped first; with no byte left, "Input past end of file".
  //  - Quoted: every byte up to the next double quote (commas and line ends included, NUL dropped;
  //    the end of the data ends it too); then blanks are skipped and a comma, or a CR with the LF
  //    after it, is consumed; any other byte begins the next field.
  //  - Unquoted: the bytes up to a comma or CR, which is consumed (with an LF after the CR); LF and
  //    NUL bytes are dropped, and so is a CR right after a dropped LF; then leading blanks and tabs
  //    and trailing blanks are removed.
  std::string readField();
  // The same as a view: of the bytes where they stand in the buffer when the field is there whole in
  // the writer's shape (quoted, followed by a comma or CR LF); otherwise of `scratch`, which the field
  // is read into. Valid until the next read.
  std::string_view readField(std::string& scratch);
  // Reads `count` fields in a row into `fields`.
  void readFields(std::span<std::string> fields);

  // The rest of the current line, untouched: bytes up to a CR, which is consumed with an LF right
  // after it. NUL bytes are dropped; an LF, and a CR right after such an LF, are ordinary bytes.
  std::string readLine();
  // The same as a view: of the bytes where they stand in the buffer when the line is there whole, up
  // to CR LF with no LF or NUL before it; otherwise of `scratch`, which the line is read into. Valid
  // until the next read.
  std::string_view readLine(std::string& scratch);

  // True when no byte is left: the physical end or an end-of-file mark.
  bool atEnd();

  // The bytes from the read position that are held in the buffer, reading on first so that at least
  // `wanted` are held (fewer only when the data ends before; `wanted` is at most a quarter of the
  // buffer, 128 KiB). The view is valid until the next read; skip() moves past bytes of it.
  std::string_view ahead(size_t wanted);
  void skip(size_t bytes) { pos_ += bytes; }

  const std::string& path() const { return file_->path(); }

 private:
  struct Bytes;  // the reader as the field rules see it (field_rules.h)

  void readFieldInto(std::string& text);
  // A quoted field in the writer's shape held whole in the buffer: its text, and the read position
  // moved past it; false, and nothing moved, for any other.
  bool quotedFieldHere(std::string_view& text);
  bool fill();  // false when no byte is left
  // Moves the bytes not read yet to the front of the buffer.
  void compact();
  void readOn();  // reads behind end_ once, unless the data has ended
  int peek() { return (pos_ < end_ || fill()) ? static_cast<unsigned char>(buffer_[pos_]) : -1; }
  [[noreturn]] void pastEnd() const;

  std::unique_ptr<dos::InputFile> file_;
  std::unique_ptr<char[]> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool dataEnded_ = false;  // physical end reached or end-of-file mark seen
};

class TextWriter {
 public:
  // The records are gathered and written `flushAt` bytes or a little more at a time.
  static constexpr size_t kFlushAt = 1 << 18;
  explicit TextWriter(std::unique_ptr<dos::OutputFile> file, size_t flushAt = kFlushAt);
  // Output creates or empties the file; Append writes behind what it holds (see files.h).
  static TextWriter open(dos::FileSystem& files, std::string_view path, dos::OpenMode mode);
  // A writer that ends keeps its buffer for the next one (new memory costs a page fault for every page
  // it touches); this gives it back, after writers of larger pieces than the usual.
  static void releaseKeptBuffer();

  TextWriter(TextWriter&&) = default;
  TextWriter& operator=(TextWriter&&) = default;
  // Writes out what is buffered; errors are not reported here, so call close().
  ~TextWriter();

  void writeRecord(std::initializer_list<std::string_view> fields);
  void writeRecord(std::span<const std::string> fields);
  // Writes bytes as they are, for records already in the line format.
  void writeBytes(std::string_view bytes);
  // Room for `size` bytes behind what is written, which the caller fills with bytes in the line
  // format before the next write.
  char* extend(size_t size);

  // Writes out what is buffered and closes the file.
  void close();
  // Writes out what is buffered and flushes the file to the disk itself.
  void sync();
  // Length of the file, buffered bytes included.
  uint64_t length();
  // Drops what is buffered and cuts the file back to `length` bytes.
  void truncate(uint64_t length);

  const std::string& path() const { return file_->path(); }

 private:
  void field(std::string_view text, bool first);
  void endLine();
  void flush();

  std::unique_ptr<dos::OutputFile> file_;
  size_t flushAt_;
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace suite
