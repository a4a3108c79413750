// The keys of the parameter file parambas.dat (parameters.h). An installation starts from a file
// that holds every key, in the order of kAllKeys (install/parambas.dat); neither program adds one.
#pragma once

#include <array>
#include <string_view>

namespace suite::param {

inline constexpr std::string_view kStickFile = "arxnam";            // the export file being imported, name + ".txt"
inline constexpr std::string_view kStickFolder = "diefth";          // the stick folder, ending with a separator
inline constexpr std::string_view kDrawingKind = "prokop";          // "1" .bmp, "3" or "4" .png, else none
inline constexpr std::string_view kCutCounter = "kodtem";           // the last cut code given
inline constexpr std::string_view kOptimizationCounter = "veltis";  // the last optimization code given
inline constexpr std::string_view kVersion = "ekdosi";              // the installed release

inline constexpr std::array<std::string_view, 6> kAllKeys = {
    kStickFile, kStickFolder, kDrawingKind, kCutCounter, kOptimizationCounter, kVersion};

}  // namespace suite::param
