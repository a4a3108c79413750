#include "support/dos_images.h"

#include <cstdint>

namespace testing_support {

namespace {

void putWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// The code for a program whose first byte is at `base` in its segment; the file name follows it.
std::string programBody(uint16_t base, const std::string& createdFile) {
  std::string code = {
      '\x0E', '\x1F',                  // push cs; pop ds: the name lies in the code
      '\xB4', '\x3C', '\x31', '\xC9',  // mov ah,3Ch; xor cx,cx: create
      '\xBA', '\0', '\0',              // mov dx,name
      '\xCD', '\x21', '\x89', '\xC3',  // int 21h; mov bx,ax
      '\x06', '\x1F',                  // push es; pop ds: the program segment prefix
      '\x8A', '\x0E', '\x80', '\x00',  // mov cl,[80h]: length of the command tail
      '\x30', '\xED',                  // xor ch,ch
      '\xBA', '\x81', '\x00',          // mov dx,81h
      '\xB4', '\x40', '\xCD', '\x21',  // mov ah,40h; int 21h: write
      '\xB4', '\x3E', '\xCD', '\x21',  // mov ah,3Eh; int 21h: close
      '\xB8', '\x00', '\x4C', '\xCD', '\x21',  // mov ax,4C00h; int 21h: exit 0
  };
  putWord(code, 7, static_cast<uint16_t>(base + code.size()));
  return code + createdFile + '\0';
}

}  // namespace

std::string dosComProgram(const std::string& createdFile) { return programBody(0x100, createdFile); }

std::string dosExeProgram(const std::string& createdFile) {
  std::string body = programBody(0, createdFile);
  std::string header(32, '\0');  // two paragraphs
  header[0] = 'M';
  header[1] = 'Z';
  size_t total = header.size() + body.size();
  putWord(header, 2, static_cast<uint16_t>(total % 512));      // bytes in the last page
  putWord(header, 4, static_cast<uint16_t>((total + 511) / 512));  // pages
  putWord(header, 8, 2);                                         // header paragraphs
  putWord(header, 10, 0x20);                                     // minimum extra paragraphs: the stack
  putWord(header, 12, 0xFFFF);
  putWord(header, 14, 0x10);                                     // SS, relative to the load segment
  putWord(header, 16, 0x100);                                    // SP
  putWord(header, 24, 0x1C);                                     // relocation table offset: none follow
  return header + body;
}

}  // namespace testing_support
