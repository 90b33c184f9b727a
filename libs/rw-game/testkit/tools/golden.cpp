// Prints the golden per-tick hash sequence of the test kit's scenario.
#include <cstdio>
#include <cstdlib>

#include "rw/game/testkit/testkit.hpp"

int main(int argc, char** argv) {
  const unsigned long long ticks = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 300;
  std::fputs(rw_game::testkit::golden_sequence(ticks).c_str(), stdout);
  return 0;
}
