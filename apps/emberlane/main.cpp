// emberlane: the game program. Everything lives in the spine library, which
// the tests link too.
#include "spine/entry.hpp"

int main(int argc, char** argv) { return emberlane::entry::main(argc, argv); }
