// Code page 737, the DOS Greek character set of every text the programs show or store.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// Every byte to its character, the box-drawing and symbol half included.
std::string cp737ToUtf8(std::string_view text);

// For texts written in the source as UTF-8; a character the code page lacks becomes "?".
std::string utf8ToCp737(std::string_view text);

}  // namespace dos
