// UTF-8 to Windows-1253, the Greek Windows character set in which the optimizer writes its export.
#pragma once

#include <string>
#include <string_view>

namespace sample_export {

// ASCII passes unchanged; every Greek letter (capitals and small letters, with tonos, with dialytika
// or with both, final sigma), the tonos marks and the middle dot become their Windows-1253 byte.
// Any other character, or bytes that are not UTF-8, throw std::invalid_argument naming the position.
std::string utf8ToWindows1253(std::string_view utf8);

}  // namespace sample_export
