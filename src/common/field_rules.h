// The rules for reading one field, over any buffered reader of a file. The text reader and the
// archive's fast scanner both read by these rules, so that they can never disagree.
//
// `Bytes` gives:
//   int peek()                 the next byte of the data, or -1 at its end (refilling as needed)
//   void skip()                moves past the byte peek() gave
//   bool refill()              makes bytes available; false when none is left
//   const char* begin(), end() the bytes available now
//   void moveTo(const char*)   moves the read position to a place in [begin(), end()]
//   [[noreturn]] void pastEnd() the error for a read with no byte left
#pragma once

#include <string>

namespace suite::rules {

// Reads the next field into `text` (or only past it when `text` is null), by the rules that
// TextReader::readField states (text_record.h); with no byte left, pastEnd().
template <class Bytes>
void readField(Bytes& in, std::string* text) {
  int c;
  while ((c = in.peek()) == ' ') in.skip();
  if (c < 0) in.pastEnd();
  if (text != nullptr) text->clear();
  if (c == '"') {
    in.skip();
    for (;;) {
      if (!in.refill()) return;  // the end of the data also ends the text
      const char* begin = in.begin();
      const char* end = in.end();
      const char* p = begin;
      while (p < end && *p != '"' && *p != '\0') ++p;
      if (text != nullptr) text->append(begin, p);
      if (p == end) {
        in.moveTo(end);
        continue;
      }
      in.moveTo(p + 1);
      if (*p == '"') break;
    }
    while ((c = in.peek()) == ' ') in.skip();
    if (c == ',') {
      in.skip();
    } else if (c == '\r') {
      in.skip();
      if (in.peek() == '\n') in.skip();
    }
    return;
  }
  std::string raw;
  bool afterDroppedLf = false;
  while ((c = in.peek()) >= 0) {
    in.skip();
    if (c == ',') break;
    if (c == '\r') {
      if (afterDroppedLf) {
        afterDroppedLf = false;
        continue;
      }
      if (in.peek() == '\n') in.skip();
      break;
    }
    afterDroppedLf = (c == '\n');
    if (c == '\n' || c == '\0') continue;
    if (text != nullptr) raw += static_cast<char>(c);
  }
  if (text == nullptr) return;
  const size_t first = raw.find_first_not_of(" \t");
  if (first == std::string::npos) return;
  const size_t last = raw.find_last_not_of(' ');
  text->assign(raw, first, last - first + 1);
}

}  // namespace suite::rules
