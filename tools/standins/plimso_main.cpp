// plimso.exe: stands in for the suite's matching program, which the import runs before it appends
// an optimization to the cut archive. It changes nothing.
#include <cstdio>

int main() {
  std::printf("plimso.exe: stand-in for the suite's matching program; nothing is matched here.\n");
  return 0;
}
