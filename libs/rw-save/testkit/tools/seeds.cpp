// Writes the fixtures as fuzz seeds: seeds DIR writes DIR/save_parse/* and
// DIR/save_edits/*.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "rw/save/testkit/fixture.hpp"

namespace {
void put(const std::filesystem::path& path, const rw_save::testkit::Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seeds DIR\n");
    return 2;
  }
  namespace tk = rw_save::testkit;
  const std::filesystem::path dir(argv[1]);
  for (const char* target : {"save_parse", "save_edits"}) {
    put(dir / target / "game", tk::game_save());
    put(dir / target / "character", tk::character_save());
    put(dir / target / "unknown", tk::unknown_save());
    put(dir / target / "damaged", tk::damaged_save());
  }
  return 0;
}
