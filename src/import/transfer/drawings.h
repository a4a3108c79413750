// Moving the drawings from the stick into the installation.
#pragma once

#include <string>
#include <vector>

#include "import/context.h"
#include "import/transfer/listing.h"

namespace kestul {

// What a transfer did with the stick's drawings, each named by its DOS name on the stick.
struct DrawingsTransfer {
  std::vector<std::string> takenOver;    // converted, their copies whole in dwgDir, deleted from the stick
  std::vector<std::string> keptOnStick;  // not converted or not copied, or come or changed since the listing
  std::vector<std::string> notSelected;  // of the other kind (or any kind when "prokop" selects none): deleted
  std::vector<NotAFile> notFiles;        // entries named like drawings that are no files: never taken
  std::vector<std::string> stillOnStick;  // deleted, yet still there (their DOS paths): the run must stop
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
// tried again by the next run; the run goes on. So does a drawing that came onto the stick, or
// changed there, after the drawings were listed: only a drawing that is still the file it was then
// (stick_files.h) is deleted. When every drawing on the stick is to go, the stick is cleared with
// "del <stick>*.bmp" and "del <stick>*.png"; otherwise the others are deleted one by one. An entry
// named like a drawing that is no file is named on the screen and never taken. Each drawing deleted
// must be gone afterwards: those still there are returned for the caller to stop the run on.
DrawingsTransfer transferDrawings(const Context& context);

}  // namespace kestul
