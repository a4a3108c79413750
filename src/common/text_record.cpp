#include "common/text_record.h"

#include <cstring>

#include "common/field_rules.h"
#include "platform/dos/end_of_file_mark.h"
#include "platform/dos/error.h"

namespace suite {

namespace {
// A file is read in pieces of up to 512 KiB: a long one in few reads. The buffer is never filled in
// beforehand, so a short file touches only the pages its bytes take.
constexpr size_t kBufferSize = 1 << 19;

// The buffers of the last reader and writer that ended, kept for the next ones: a new buffer costs a
// page fault for every page it touches, a kept one nothing.
thread_local std::unique_ptr<char[]> g_spareReadBuffer;
thread_local std::string g_spareWriteBuffer;

}  // namespace

TextReader::TextReader(std::unique_ptr<dos::InputFile> file)
    : file_(std::move(file)),
      buffer_(g_spareReadBuffer ? std::move(g_spareReadBuffer) : std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

TextReader::~TextReader() {
  if (buffer_ && !g_spareReadBuffer) g_spareReadBuffer = std::move(buffer_);
}

TextReader TextReader::open(dos::FileSystem& files, std::string_view path) {
  return TextReader(files.openInput(path));
}

bool TextReader::fill() {
  if (pos_ < end_) return true;
  compact();
  readOn();
  return pos_ < end_;
}

void TextReader::compact() {
  const size_t held = end_ - pos_;
  std::memmove(buffer_.get(), buffer_.get() + pos_, held);
  pos_ = 0;
  end_ = held;
}

void TextReader::readOn() {
  if (dataEnded_) return;
  size_t got = file_->read(buffer_.get() + end_, kBufferSize - end_);
  if (got == 0) {
    dataEnded_ = true;
    return;
  }
  if (const void* mark = std::memchr(buffer_.get() + end_, dos::kEndOfFileMark, got)) {
    got = static_cast<size_t>(static_cast<const char*>(mark) - buffer_.get()) - end_;
    dataEnded_ = true;
  }
  end_ += got;
}

std::string_view TextReader::ahead(size_t wanted) {
  if (end_ - pos_ < wanted && !dataEnded_) {
    compact();
    while (end_ < wanted && !dataEnded_) readOn();
  }
  return std::string_view(buffer_.get() + pos_, end_ - pos_);
}

void TextReader::pastEnd() const { throw dos::Error(dos::ErrorCode::InputPastEndOfFile, file_->path()); }

bool TextReader::atEnd() { return peek() < 0; }

std::string TextReader::readField() {
  std::string text;
  readFieldInto(text);
  return text;
}

struct TextReader::Bytes {
  TextReader& reader;
  int peek() { return reader.peek(); }
  void skip() { ++reader.pos_; }
  bool refill() { return reader.fill(); }
  const char* begin() const { return reader.buffer_.get() + reader.pos_; }
  const char* end() const { return reader.buffer_.get() + reader.end_; }
  void moveTo(const char* at) { reader.pos_ = static_cast<size_t>(at - reader.buffer_.get()); }
  [[noreturn]] void pastEnd() const { reader.pastEnd(); }
};

bool TextReader::quotedFieldHere(std::string_view& text) {
  // The common shape, as the writer leaves it: a quoted field followed by a comma or CR LF, all in
  // the buffer.
  if (pos_ >= end_ || buffer_[pos_] != '"') return false;
  const char* begin = buffer_.get() + pos_ + 1;
  const size_t held = end_ - pos_ - 1;
  const char* quote = static_cast<const char*>(std::memchr(begin, '"', held));
  if (quote == nullptr || std::memchr(begin, '\0', static_cast<size_t>(quote - begin)) != nullptr) return false;
  const char* end = buffer_.get() + end_;
  size_t behind;
  if (end - quote >= 2 && quote[1] == ',') behind = 2;
  else if (end - quote >= 3 && quote[1] == '\r' && quote[2] == '\n') behind = 3;
  else return false;
  text = std::string_view(begin, static_cast<size_t>(quote - begin));
  pos_ = static_cast<size_t>(quote + behind - buffer_.get());
  return true;
}

// Reads into a string that keeps its capacity from field to field.
void TextReader::readFieldInto(std::string& text) {
  std::string_view here;
  if (quotedFieldHere(here)) {
    text.assign(here);
    return;
  }
  Bytes bytes{*this};
  rules::readField(bytes, &text);
}

std::string_view TextReader::readField(std::string& scratch) {
  std::string_view here;
  if (quotedFieldHere(here)) return here;
  Bytes bytes{*this};
  rules::readField(bytes, &scratch);
  return scratch;
}

void TextReader::readFields(std::span<std::string> fields) {
  for (std::string& field : fields) readFieldInto(field);
}

std::string_view TextReader::readLine(std::string& scratch) {
  if (pos_ < end_) {
    const char* begin = buffer_.get() + pos_;
    const size_t held = end_ - pos_;
    const void* cr = std::memchr(begin, '\r', held);
    if (cr != nullptr) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(cr) - begin);
      if (length + 1 < held && begin[length + 1] == '\n' && std::memchr(begin, '\n', length) == nullptr &&
          std::memchr(begin, '\0', length) == nullptr) {
        pos_ += length + 2;
        return std::string_view(begin, length);
      }
    }
  }
  scratch = readLine();
  return scratch;
}

std::string TextReader::readLine() {
  if (peek() < 0) pastEnd();
  std::string line;
  bool afterLf = false;
  for (;;) {
    if (!fill()) return line;
    const char* begin = buffer_.get() + pos_;
    const char* end = buffer_.get() + end_;
    const char* p = begin;
    // Copy plain bytes in runs; stop at the bytes that need a rule.
    while (p < end && *p != '\r' && *p != '\n' && *p != '\0') ++p;
    if (p > begin) afterLf = false;
    line.append(begin, p);
    pos_ = static_cast<size_t>(p - buffer_.get());
    if (p == end) continue;
    char c = *p;
    ++pos_;
    if (c == '\0') continue;
    if (c == '\n') {
      line += '\n';
      afterLf = true;
      continue;
    }
    // CR
    if (afterLf) {
      line += '\r';
      afterLf = false;
      continue;
    }
    if (peek() == '\n') ++pos_;
    return line;
  }
}

TextWriter::TextWriter(std::unique_ptr<dos::OutputFile> file, size_t flushAt) : file_(std::move(file)), flushAt_(flushAt) {
  buffer_.swap(g_spareWriteBuffer);
  buffer_.clear();
}

void TextWriter::releaseKeptBuffer() { std::string().swap(g_spareWriteBuffer); }

TextWriter TextWriter::open(dos::FileSystem& files, std::string_view path, dos::OpenMode mode) {
  return TextWriter(files.openOutput(path, mode));
}

TextWriter::~TextWriter() {
  if (file_ && !closed_) {
    try {
      flush();
    } catch (...) {
      // Reported by close(); a destructor that runs while an error unwinds stays quiet.
    }
  }
  if (buffer_.capacity() > g_spareWriteBuffer.capacity()) {
    buffer_.clear();
    buffer_.swap(g_spareWriteBuffer);
  }
}

void TextWriter::field(std::string_view text, bool first) {
  if (!first) buffer_ += ',';
  buffer_ += '"';
  buffer_ += text;
  buffer_ += '"';
}

void TextWriter::endLine() {
  buffer_ += "\r\n";
  if (buffer_.size() >= flushAt_) flush();
}

void TextWriter::writeRecord(std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view text : fields) {
    field(text, first);
    first = false;
  }
  endLine();
}

void TextWriter::writeBytes(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() >= flushAt_) flush();
}

char* TextWriter::extend(size_t size) {
  if (buffer_.size() >= flushAt_) flush();
  const size_t at = buffer_.size();
  buffer_.resize(at + size);
  return buffer_.data() + at;
}

void TextWriter::writeRecord(std::span<const std::string> fields) {
  // The whole line in one piece: each field and its two quotes, the commas, CR LF.
  size_t length = fields.empty() ? 2 : fields.size() * 3 + 1;
  for (const std::string& text : fields) length += text.size();
  const size_t at = buffer_.size();
  buffer_.resize(at + length);
  char* out = buffer_.data() + at;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) *out++ = ',';
    *out++ = '"';
    std::memcpy(out, fields[i].data(), fields[i].size());
    out += fields[i].size();
    *out++ = '"';
  }
  *out++ = '\r';
  *out = '\n';
  if (buffer_.size() >= flushAt_) flush();
}

void TextWriter::flush() {
  if (buffer_.empty()) return;
  // The buffer comes back empty with room for the next records (the file may hand back another one);
  // what failed to be written is dropped all the same, so that the destructor never writes it a
  // second time.
  try {
    file_->writeTaking(buffer_);
  } catch (...) {
    buffer_.clear();
    throw;
  }
}

void TextWriter::close() {
  if (closed_) return;
  flush();
  closed_ = true;
  file_->close();
}

void TextWriter::sync() {
  flush();
  file_->sync();
}

uint64_t TextWriter::length() { return file_->length() + buffer_.size(); }

void TextWriter::truncate(uint64_t length) {
  buffer_.clear();
  file_->truncate(length);
}

}  // namespace suite
