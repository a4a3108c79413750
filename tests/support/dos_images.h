// Tiny MS-DOS programs for the tests, a few bytes of 8086 machine code: each creates one file (a DOS
// path such as "RAN.TXT" in the current folder or "A:\RAN.TXT"), writes its own command tail into it
// (what follows the program name, starting with the blank) and exits with status 0.
#pragma once

#include <string>

namespace testing_support {

// A .COM image, loaded at offset 100h.
std::string dosComProgram(const std::string& createdFile);
// The same code behind a minimal "MZ" header: an .EXE.
std::string dosExeProgram(const std::string& createdFile);

}  // namespace testing_support
