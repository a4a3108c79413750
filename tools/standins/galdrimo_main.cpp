// galdrimo.exe: stands in for the suite's program that the upgrade starts when it is done.
#include <cstdio>

int main() {
  std::printf("galdrimo.exe: stand-in for the suite's program after the upgrade; it was started and ends here.\n");
  return 0;
}
