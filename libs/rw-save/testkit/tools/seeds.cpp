// Writes the fixtures as fuzz seeds: seeds DIR writes DIR/TARGET/* for every
// fuzz target of the library.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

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

  // Explored-area raster headers: the smallest, and one with values in
  // every list.
  tk::Builder fog;
  fog.zeros(30).u32(0).u32(0).u32(0).u32(0).u32(0);
  put(dir / "fog_raster" / "smallest", fog.bytes);
  tk::Builder lists;
  lists.u8(1).u32(2).u32(3).u32(4).u32(5).u8(6).u32(7).zeros(8);
  lists.u32(1).u16(9).u32(0).u32(2).u16(1).u16(2).u32(1).u16(0xD800).u32(1).u16(1).u16(2).u16(3);
  put(dir / "fog_raster" / "lists", lists.bytes);

  // Command streams: three empty ones, and three small ones.
  put(dir / "command_streams" / "empty", tk::Builder().zeros(48).bytes);
  tk::Builder small;
  small.u32(4).u8(1).u8(2).u8(3).u8(4).u32(4).u32(2).u32(0xFFFFFFFF);
  small.u32(2).u8(5).u8(6).u32(1).u32(0).u32(7);
  small.u32(0).u32(0).u32(0).u32(1);
  put(dir / "command_streams" / "small", small.bytes);

  // State machines: no machine, and two machines of every kind.
  put(dir / "state_machines" / "empty", tk::Builder().u32(0).bytes);
  put(dir / "state_machines" / "every_kind", tk::state_machine_table(2, 5));

  // Script variables: one row of each kind, a lone surrogate in a value.
  tk::Builder vars;
  vars.u32(3);
  vars.u32(0).text("nothing").u8(0).u32(0).text("");
  vars.u32(1).text("gold").u8(1).u32(250).text("");
  vars.u32(2).text("greeting").u8(2).u32(0).text(std::vector<std::uint16_t>{'h', 0xDC00, 'i'});
  put(dir / "script_vars" / "rows", vars.bytes);

  // Quest books: none, and two rows.
  put(dir / "quest_book" / "empty", tk::Builder().u32(1).u32(0).bytes);
  tk::Builder book;
  book.u32(1).u32(2).u32(100).u32(4).u32(1).u16(0).u16(1).u16(2).u32(100).u32(5).u32(0).u16(3).u16(4).u16(5);
  put(dir / "quest_book" / "two_rows", book.bytes);

  // The player database's dump chunk, and a record list alone.
  put(dir / "player_db" / "dump",
      tk::dump_payload("db.sav", tk::player_db_container(tk::hero_block("Arin"), tk::inventory_records(3)).bytes));
  put(dir / "player_db" / "records", tk::inventory_records(2));

  // Saves whose player database holds pages: out of key order with a
  // repeated key, and in order.
  tk::Builder goods;
  goods.u32(7).u16(2).u32(70).u32(3).u16(9).u32(30).u32(7).u16(2).u32(71);
  tk::Builder checks;
  checks.u32(100).u8(0).u16(0).u32(0).u32(0).u32(5).u8(1).u16(2).u32(3).u32(4);
  put(dir / "db_pages" / "unsorted", tk::player_db_save("db.sav", goods.bytes, checks.bytes));
  put(dir / "db_pages" / "sorted", tk::player_db_save("Player", tk::Builder().u32(1).u16(1).u32(1).bytes, {}));
  put(dir / "db_pages" / "game", tk::game_save());
  return 0;
}
