// Moving the drawings from the stick into the installation.
#pragma once

#include <string>
#include <vector>

#include "import/context.h"

namespace kestul {

// What a transfer did with the stick's drawings, each named by its DOS name on the stick.
struct DrawingsTransfer {
  std::vector<std::string> takenOver;    // converted, their copies whole in dwgDir, deleted from the stick
  std::vector<std::string> keptOnStick;  // of the kind "prokop" selects, but not converted or not copied
  std::vector<std::string> notSelected;  // of the other kind (or any kind when "prokop" selects none): deleted
};

// When the stick holds .bmp or .png drawings: clears the old temporary drawings in tmpDir, has
// pictview.exe convert the stick's drawings into tmpDir as the parameter "prokop" selects ("1": the
// .bmp files; "3" or "4": the .png files; anything else: none), copies tmpDir's .bmp files into
// dwgDir and deletes the drawings from the stick, with a message before each step. With no drawing
// on the stick nothing but lista.dat changes and nothing is shown.
//
// A drawing of the selected kind leaves the stick only when its own converted copy (the BMP of the
// same base name) stands whole in dwgDir. One that could not be converted or copied (a full disk, an
// image the converter cannot read, no converter) stays on the stick, is named on the screen, and is
// tried again by the next run; the run goes on. When every selected drawing arrived, the stick is
// cleared with "del <stick>*.bmp" and "del <stick>*.png"; otherwise the others are deleted one by one.
DrawingsTransfer transferDrawings(const Context& context);

}  // namespace kestul
