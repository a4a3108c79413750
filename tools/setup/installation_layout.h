// Laying out an installation folder, or adopting the one that is there in whatever letter case its
// folders and files have (a copy of an MS-DOS installation in capitals is used as it is): what
// `kestul-setup` and `cmake --install` do.
//
// In the folder, in this order:
//   - the folders _dat, _tmp, _dwg and _vel, each made only where the installation has none;
//   - _dat/parambas.dat from the template, its "ekdosi" the version being installed, made only where
//     there is none; an existing one is never changed, nor is an archive;
//   - path.dat naming the folder (so that it is a working folder too), made only where there is none;
//   - the import program (kestul, kestul.exe on Windows), always: copied beside the old one and moved
//     over it in one step;
//   - the suite's programs plimso.exe, vardo.exe, galdrimo.exe and pictview.exe, each only where the
//     installation holds no program of that name; with `replaceStandIns` the stand-in replaces the
//     program there, which is kept in _orig/ first (under its own name, or with .1, .2, ... behind it
//     when _orig holds that name already), unless it is the very stand-in already.
// An existing folder or file is always taken under the name it has, never given a twin that differs
// only in letter case. Nothing is done at all when the folder holds such twins already, or holds an
// archive or _tmp/parambas.tmp (left by an interrupted rewrite of the parameters) but no parambas.dat:
// a new parameter file would start the counters again over codes the archive has given.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace setup {

struct LayoutOptions {
  std::filesystem::path from;          // the programs and the template parambas.dat
  std::filesystem::path installation;  // the installation folder (made when missing)
  bool replaceStandIns = false;
  std::string version;                 // recorded as "ekdosi" in a new parambas.dat
};

// Lays the installation out, telling each step in one line ("Created: ...", "Kept: ...",
// "Installed: ...", "Moved: ... to ..."). A failure throws dos::Error or std::filesystem's error, with
// what was done before it left done.
void layOutInstallation(const LayoutOptions& options, const std::function<void(const std::string&)>& tell);

// The host name of the import program: "kestul", "kestul.exe" on Windows.
std::string importProgramName();

}  // namespace setup
