// Moving the drawings from the stick into the installation.
#pragma once

#include "import/context.h"

namespace kestul {

// When the stick holds .bmp or .png drawings: clears the old temporary drawings in tmpDir, has
// pictview.exe convert the stick's drawings into tmpDir as the parameter "prokop" selects ("1": the
// .bmp files; "3" or "4": the .png files; anything else: none), copies tmpDir's .bmp files into
// dwgDir and deletes both kinds from the stick, with a message before each step. With no drawing on
// the stick nothing but lista.dat changes and nothing is shown. When a .bmp of tmpDir is not in dwgDir
// with its size after the copy (a full disk), the stick's drawings are not deleted: "File not found"
// naming the missing drawing in dwgDir.
void transferDrawings(const Context& context);

}  // namespace kestul
