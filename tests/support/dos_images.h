// Tiny MS-DOS programs for the tests, a few bytes of 8086 machine code: each creates one file (a DOS
// path such as "RAN.TXT" in the current folder or "A:\RAN.TXT"), writes its own command tail into it
// (what follows the program name, starting with the blank) and exits with `exitStatus` (its errorlevel).
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// A .COM image, loaded at offset 100h.
std::string dosComProgram(const std::string& createdFile, uint8_t exitStatus = 0);
// The same code behind a minimal "MZ" header: an .EXE.
std::string dosExeProgram(const std::string& createdFile, uint8_t exitStatus = 0);
// An .EXE that creates RAN.TXT in the folder of every word of its command tail that has one ("A:\*.png"
// gives A:\RAN.TXT, "C:\ABC\_TMP\" gives C:\ABC\_TMP\RAN.TXT; "-w" none), so that a test sees that
// each path reached the folder it named; then exits with `exitStatus`.
std::string dosFolderProgram(uint8_t exitStatus = 0);

}  // namespace testing_support
