// Synthetic saves for the tests, benchmarks and fuzz seeds, written byte by
// byte from the documented layouts (never by the code under test). Chunks are
// compressed at zlib levels the library never uses, so a save written back
// with the same bytes shows that stored payloads were copied, not
// recompressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rw_save::testkit {

using Bytes = std::vector<std::uint8_t>;

// How a chunk's payload is stored.
enum class Pack { Stored, Fast, Best };  // as is, zlib level 1, zlib level 9

void le16(Bytes& out, std::uint16_t v);
void le32(Bytes& out, std::uint32_t v);
Bytes zlib(const Bytes& raw, int level);

// A chunk container: the 20-byte header, then descriptor and stored payload
// per chunk.
struct Container {
  Bytes bytes;

  explicit Container(std::uint32_t version = 3, std::uint32_t file_type = 0x10, std::uint32_t word_8 = 0x0BADF00D,
                     std::uint32_t word_16 = 0x00C0FFEE);
  // A chunk whose stored payload and sizes follow from `payload` and `pack`.
  Container& chunk(std::uint32_t raw_id, std::uint16_t version, const Bytes& payload, Pack pack = Pack::Stored);
  // A descriptor with the given fields and stored bytes, as they are.
  Container& raw(std::uint32_t raw_id, std::uint16_t flags, std::uint16_t version, const Bytes& stored,
                 std::uint32_t unpacked);
  // Where each chunk's descriptor starts and its stored payload ends.
  std::vector<std::pair<std::size_t, std::size_t>> extents;
};

// Little-endian values appended one after another, for payloads laid out by
// hand in the tests.
struct Builder {
  Bytes bytes;

  Builder& u8(std::uint8_t v);
  Builder& u16(std::uint16_t v);
  Builder& u32(std::uint32_t v);
  // A save text: the unit count, then the units.
  Builder& text(const std::vector<std::uint16_t>& units);
  Builder& text(std::string_view ascii);
  Builder& raw(const Bytes& more);
  Builder& zeros(std::size_t n);
};

// The bytes of an ASCII text, as they stand.
Bytes text_bytes(std::string_view ascii);

// A text field: the unit count, then the units.
Bytes wstr(const std::vector<std::uint16_t>& units);
Bytes wstr(std::string_view ascii);

// A dump chunk payload: the name in a zero-padded 63-byte field (cut at 63),
// `gap` extra bytes, then the nested container.
Bytes dump_payload(std::string_view name, const Bytes& nested, std::size_t gap = 0);

// A save-info payload with a grid of side x side and `picture` bytes after it.
Bytes save_info(std::string_view map_path, std::string_view label, std::uint32_t side, std::size_t picture);

// A character-save payload; the hero block is given whole.
struct CharPayload {
  std::vector<std::uint16_t> name;
  std::vector<std::uint16_t> path;
  std::uint32_t timestamp = 0x5F5E1000;
  std::uint16_t word_zero = 0;
  std::uint32_t word_one = 1;
  std::uint32_t word_two = 0;
  std::uint8_t byte_zero = 0;
  Bytes hero = Bytes(212, 0);
  std::uint32_t item_count = 0;
  Bytes items;  // item_count x 10 bytes normally
  Bytes trailing;
  Bytes bytes() const;
};
// A hero block named `name` with every other field set to a known pattern.
Bytes hero_block(std::string_view name);

// The fixtures, by what they hold.
// A game save: a save name naming the dump "Maps/Fen", save info with a
// picture, the map's dump (compressed, with a compressed fog-like chunk and
// small chunks), the player database's dump (stored), a chunk of an unknown
// id and a second one of the same id.
Bytes game_save();
// A character save: the 0x1B59 chunk with two items and a save-info chunk;
// header fileType 0xA1.
Bytes character_save();
// A save with neither marker chunk.
Bytes unknown_save();
// A save whose save info declares a 64 x 64 grid and whose one dump holds no
// container.
Bytes damaged_save();

// The nested container of a map dump: chunks 0x09, 0x10 (compressed), 0x0FA2
// (a fog raster of `fog_bytes`, compressed) and `small` more small chunks.
Bytes map_dump_container(std::size_t fog_bytes, int small, std::uint32_t seed);

// A player database's nested container: the player record (chunk 2000),
// a small chunk 0x100, InventoryEquip (chunk 2007, packed as `equip_pack`)
// and one script variable (chunk 2037, "x" = 5).
Container player_db_container(const Bytes& player, const Bytes& equip, Pack equip_pack = Pack::Stored);

// `n` InventoryEquip records of 11 bytes (owner 100, slot i, item 500 + i,
// count 1, last byte 0xEE).
Bytes inventory_records(std::size_t n);

// A save with a map dump "maps/fen" and a player database named `db_name`
// (hero "Arin", two records) holding pages 0x7FE and 0x814 as given; an
// empty page is left out.
Bytes player_db_save(std::string_view db_name, const Bytes& goods, const Bytes& checks);

// A state-machine table payload (chunk 0x1770, version 13) of `machines`
// machines. Each machine has one state with two transitions: the first holds
// one condition of every kind code 1 to 47 and one action of every kind code
// 1 to 58 (the two logical conditions each nest two leaf conditions, the
// list actions hold two items each); the second holds no condition and no
// action. Names are short texts; machine 0's name holds a lone surrogate.
// Values vary with `seed`.
Bytes state_machine_table(std::size_t machines, std::uint32_t seed);

}  // namespace rw_save::testkit
