// The player-database dump of a save: its player record (chunk 2000), the
// InventoryEquip records (chunk 2007), the script variables (chunk 2037), and
// two small keyed tables carried through a load and a save without being
// interpreted, chunks 0x7FE and 0x814; and the hero index page (chunk 2071)
// that a fresh save writes beside its hero block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "rw/save/charsave.hpp"
#include "rw/save/error.hpp"
#include "rw/save/savefile.hpp"
#include "rw/save/scriptvars.hpp"

namespace rw_save {

inline constexpr std::uint16_t kPlayerRecordChunk = 2000;
inline constexpr std::uint16_t kInventoryEquipChunk = 2007;
inline constexpr std::uint16_t kGoodsChunk = 0x07FE;
inline constexpr std::uint16_t kChecksChunk = 0x0814;
inline constexpr std::uint16_t kHeroIndexChunk = 2071;
inline constexpr std::size_t kInventoryRecordSize = 11;
inline constexpr std::uint32_t kMaxInventoryRecords = 1'048'576;

// One InventoryEquip record, kept exactly as read: u32 owner, u16 slot, u16
// item id, u16 count, one byte.
struct InventoryRecord {
  std::array<std::uint8_t, kInventoryRecordSize> bytes{};

  // The first 11 bytes; fewer fail (parse).
  static Result<InventoryRecord> parse(ByteView bytes);

  std::uint32_t owner() const noexcept;
  std::uint16_t slot() const noexcept;
  std::uint16_t item_id() const noexcept;
  std::uint16_t count() const noexcept;
  std::uint8_t last_byte() const noexcept { return bytes[10]; }

  bool operator==(const InventoryRecord&) const = default;
};

// An InventoryEquip payload: 11-byte records back to back, no count.
Result<std::vector<InventoryRecord>> decode_records(ByteView payload);

// What one dump chunk holds when it is the player database.
struct PlayerDb {
  std::optional<Hero> hero;              // from the first nested chunk 2000
  std::optional<std::size_t> hero_len;   // whenever that payload was read
  std::vector<InventoryRecord> records;  // from the first nested chunk 2007
  std::optional<std::vector<ScriptVarRow>> vars;  // from the first nested chunk 2037
  std::size_t chunk_index = 0;           // of the dump chunk among the save's chunks
  std::uint32_t chunk_id = 0;            // its raw id
  std::size_t nested_offset = 0;         // of the nested container in the dump payload
  std::size_t nested_chunks = 0;
  std::size_t equip_index = 0;           // of the InventoryEquip chunk among the nested ones
  std::size_t equip_len = 0;

  // Reads one dump chunk's payload. Fails without a nested container or an
  // InventoryEquip chunk whose records decode; the player record and the
  // variables only stay empty when they do not read.
  static Result<PlayerDb> parse(std::size_t chunk_index, std::uint32_t chunk_id, ByteView payload);

  bool operator==(const PlayerDb&) const = default;
};

// The player database's dump: the first dump name, in the order of
// SaveFile::dump_names, that is "db.sav" without regard to ASCII case, or
// whose dump opens and holds chunks 2000 and 2007 at instance 0; none when no
// dump qualifies.
std::optional<std::string> db_dump_name(const SaveFile& save);

// The two keyed tables of the player database, each ordered by its key.
struct DbPages {
  using GoodsKey = std::tuple<std::uint32_t, std::uint16_t>;
  using CheckKey = std::tuple<std::uint32_t, std::uint8_t, std::uint16_t>;

  std::map<GoodsKey, std::uint32_t> goods;                               // chunk 0x7FE
  std::map<CheckKey, std::pair<std::uint32_t, std::uint32_t>> checks;  // chunk 0x814

  // The pages of a save's player database, a later row replacing an earlier
  // one of the same key. No player database, or one that does not open,
  // gives empty pages.
  static SaveResult<DbPages> read(const SaveFile& save);
  // The edits that write the pages into the save's player database: one for
  // each of the two chunks that the dump has and whose payload differs from
  // the encoded pages, 0x7FE first.
  std::vector<ChunkEdit> edits(const SaveFile& save) const;
  // The pages of a fresh save: no goods, and the one check (100, 0, 0) -> (0, 0).
  static DbPages start();

  bool operator==(const DbPages&) const = default;
};

// The rows in ascending key order, 10 and 15 bytes a row, no count.
Bytes encode_goods(const std::map<DbPages::GoodsKey, std::uint32_t>& goods);
Bytes encode_check(const std::map<DbPages::CheckKey, std::pair<std::uint32_t, std::uint32_t>>& checks);

// The 2071 payload of a hero block: u32 1, the block's u16 at offset 210,
// u32 100; nothing when the block is shorter than 212 bytes.
std::optional<Bytes> hero_index_page(ByteView hero_block);

}  // namespace rw_save
