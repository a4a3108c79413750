/*
 * Works on the text alone, with no look at any disk. One function walks the text component by
 * component, the other cuts it once at the last separator and keeps both halves as written.
 */
#include "platform/dos/dos_path.h"

namespace dos {

namespace {
bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

DosPath parseDosPath(std::string_view text) {
  DosPath path;
  if (text.size() >= 2 && text[1] == ':' && isLetter(text[0])) {
    // Clearing bit 0x20 makes an ASCII letter upper case: 'a' (0x61) becomes 'A' (0x41).
    path.drive = static_cast<char>(text[0] & ~0x20);
    text.remove_prefix(2);
    // "C:ABC" names ABC in the drive's current folder; here every drive's current folder is its root.
    path.rooted = true;
  }
  if (!text.empty() && isSeparator(text[0])) path.rooted = true;
  size_t start = 0;
  // An empty text, or one ending in a separator, costs one more pass that adds nothing.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    if (end > start) path.components.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

FolderAndName splitFolder(std::string_view text) {
  size_t cut = text.find_last_of("\\/");
  if (cut == std::string_view::npos) {
    if (text.size() >= 2 && text[1] == ':' && isLetter(text[0]))
      return {std::string(text.substr(0, 2)), std::string(text.substr(2))};
    return {"", std::string(text)};
  }
  return {std::string(text.substr(0, cut + 1)), std::string(text.substr(cut + 1))};
}

}  // namespace dos
