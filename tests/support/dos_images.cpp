#include "support/dos_images.h"

#include <cstdint>

namespace testing_support {

namespace {

void putWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// The code for a program whose first byte is at `base` in its segment; the file name follows it.
std::string programBody(uint16_t base, const std::string& createdFile, uint8_t exitStatus) {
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
      '\xB8', '\x00', '\x4C', '\xCD', '\x21',  // mov ax,4C00h + status; int 21h: exit
  };
  code[33] = static_cast<char>(exitStatus);
  putWord(code, 7, static_cast<uint16_t>(base + code.size()));
  return code + createdFile + '\0';
}

// For every word of the command tail that has a folder (up to its last "\" or ":"), creates RAN.TXT
// in that folder; then exits with `exitStatus`. Position-independent (call/pop finds where it was
// loaded); the names are built just past the code.
std::string folderProgramBody(uint8_t exitStatus) {
  static const unsigned char kCode[] = {
      0xe8, 0x00, 0x00, 0x5d, 0x81, 0xed, 0x03, 0x00,  // call $+3; pop bp; sub bp,3: where it was loaded
      0x8c, 0xc8, 0x8e, 0xc0,                          // mov ax,cs; mov es,ax: names built in the code segment
      0xbe, 0x81, 0x00, 0x8a, 0x0e, 0x80, 0x00,        // mov si,81h; mov cl,[80h]: the command tail
      0x30, 0xed, 0x01, 0xf1,                          // xor ch,ch; add cx,si: its end
      0x39, 0xce, 0x73, 0x60, 0xac, 0x3c, 0x20, 0x74, 0xf7,  // word: past blanks, to the end
      0x4e, 0x89, 0xf3, 0x89, 0xf2,                    // dec si; mov bx,si (start); mov dx,si (after last \ or :)
      0x39, 0xce, 0x73, 0x16, 0xac, 0x3c, 0x20, 0x74, 0x10, 0x3c, 0x0d,  // scan to a blank, CR or the end
      0x74, 0x0c, 0x3c, 0x5c, 0x74, 0x04, 0x3c, 0x3a, 0x75, 0xeb, 0x89, 0xf2,  // "\" or ":": dx past it
      0xeb, 0xe7, 0x4e, 0x39, 0xda, 0x74, 0xd4,        // no folder in the word: the next word
      0x56, 0x51, 0x8d, 0xbe, 0x80, 0x00,              // push si; push cx; lea di,[bp+name]
      0x89, 0xde, 0x89, 0xd1, 0x29, 0xd9, 0xf3, 0xa4,  // the folder copied
      0xb8, 0x52, 0x41, 0xab, 0xb8, 0x4e, 0x2e, 0xab,  // "RAN.TXT", 0 after it
      0xb8, 0x54, 0x58, 0xab, 0xb8, 0x54, 0x00, 0xab,
      0x1e, 0x0e, 0x1f, 0x8d, 0x96, 0x80, 0x00,        // push ds; ds = cs; lea dx,[bp+name]
      0xb4, 0x3c, 0x31, 0xc9, 0xcd, 0x21, 0x72, 0x06,  // create
      0x89, 0xc3, 0xb4, 0x3e, 0xcd, 0x21,              // close
      0x1f, 0x59, 0x5e, 0xeb, 0x9c,                    // pop ds; pop cx; pop si; the next word
      0xb8, 0x00, 0x4c, 0xcd, 0x21,                    // mov ax,4C00h + status; int 21h: exit
  };
  std::string code(reinterpret_cast<const char*>(kCode), sizeof kCode);
  code[code.size() - 4] = static_cast<char>(exitStatus);
  return code;
}

// A minimal "MZ" header before the code: an .EXE.
std::string behindExeHeader(const std::string& body) {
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

}  // namespace

std::string dosComProgram(const std::string& createdFile, uint8_t exitStatus) {
  return programBody(0x100, createdFile, exitStatus);
}

std::string dosExeProgram(const std::string& createdFile, uint8_t exitStatus) {
  return behindExeHeader(programBody(0, createdFile, exitStatus));
}

std::string dosFolderProgram(uint8_t exitStatus) { return behindExeHeader(folderProgramBody(exitStatus)); }

}  // namespace testing_support
