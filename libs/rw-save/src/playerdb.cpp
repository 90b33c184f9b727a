#include "rw/save/playerdb.hpp"

#include <algorithm>

#include "rw/core/text.hpp"
#include "rw/io/chunkfile.hpp"
#include "util/bytes.hpp"

namespace rw_save {

using rw_core::cat;

namespace {

constexpr std::uint32_t kFirstRecords = 4096;
constexpr std::size_t kGoodsRow = 10;
constexpr std::size_t kCheckRow = 15;
constexpr std::uint16_t kScriptVarsId = 2037;
constexpr std::string_view kDbDumpName = "db.sav";

// The player database's name and, when it was opened on the way, its dump.
struct FoundDb {
  std::string name;
  std::optional<Dump> dump;
};

std::optional<FoundDb> find_db(const SaveFile& save) {
  for (std::string& name : save.dump_names()) {
    if (util::ascii_fold_equal(name, kDbDumpName)) return FoundDb{std::move(name), std::nullopt};
    auto dump = save.dump(name);
    if (dump.ok() && dump->chunk(kPlayerRecordChunk, 0) != nullptr && dump->chunk(kInventoryEquipChunk, 0) != nullptr)
      return FoundDb{std::move(name), std::move(dump).value()};
  }
  return std::nullopt;
}

// The player database's dump, opened; none when there is none or it does not
// open.
std::optional<Dump> open_db(const SaveFile& save) {
  auto found = find_db(save);
  if (!found) return std::nullopt;
  if (found->dump) return std::move(found->dump);
  auto dump = save.dump(found->name);
  if (!dump.ok()) return std::nullopt;
  return std::move(dump).value();
}

// The payload of a keyed page cut into rows of `row` bytes; the chunk's
// absence gives no rows.
template <class Insert>
SaveResult<void> read_rows(const Dump& dump, std::uint16_t id, std::size_t row, Insert&& insert) {
  const SaveChunk* chunk = dump.chunk(id, 0);
  if (chunk == nullptr) return {};
  const ByteView p(chunk->payload);
  if (p.size() % row != 0)
    return SaveGameError::chunk(
        cat("chunk 0x", util::upper_hex(id, 2), ": ", p.size(), " bytes are not ", row, "-byte rows"));
  for (std::size_t at = 0; at < p.size(); at += row) insert(p.subspan(at, row));
  return {};
}

}  // namespace

// ---- InventoryEquip records ------------------------------------------------

Result<InventoryRecord> InventoryRecord::parse(ByteView bytes) {
  if (bytes.size() < kInventoryRecordSize)
    return Error(ErrorKind::Parse, cat("InventoryEquip record is ", bytes.size(), " bytes, the measured record is ",
                                       kInventoryRecordSize));
  InventoryRecord r;
  std::copy_n(bytes.begin(), kInventoryRecordSize, r.bytes.begin());
  return r;
}

std::uint32_t InventoryRecord::owner() const noexcept { return util::u32_at(bytes, 0); }
std::uint16_t InventoryRecord::slot() const noexcept { return util::u16_at(bytes, 4); }
std::uint16_t InventoryRecord::item_id() const noexcept { return util::u16_at(bytes, 6); }
std::uint16_t InventoryRecord::count() const noexcept { return util::u16_at(bytes, 8); }

Result<std::vector<InventoryRecord>> decode_records(ByteView payload) {
  if (payload.size() % kInventoryRecordSize != 0)
    return Error(ErrorKind::Parse, cat("InventoryEquip payload is ", payload.size(),
                                       " bytes, which does not close on 11-byte records"));
  const std::size_t count = payload.size() / kInventoryRecordSize;
  if (count > kMaxInventoryRecords)
    return Error(ErrorKind::Limit,
                 cat(count, " InventoryEquip records is above the ", kMaxInventoryRecords, " ceiling"));
  std::vector<InventoryRecord> records;
  records.reserve(std::min<std::size_t>(count, kFirstRecords));
  for (std::size_t at = 0; at < payload.size(); at += kInventoryRecordSize) {
    RW_TRY_ASSIGN(InventoryRecord r, InventoryRecord::parse(payload.subspan(at, kInventoryRecordSize)));
    records.push_back(r);
  }
  return records;
}

// ---- The player database of a dump chunk -------------------------------------

Result<PlayerDb> PlayerDb::parse(std::size_t chunk_index, std::uint32_t chunk_id, ByteView payload) {
  const std::string chunk = cat("chunk ", util::raw_id(chunk_id));
  const auto offset = rw_io::nested_container_offset(payload);
  if (!offset) return Error(ErrorKind::Parse, cat(chunk, " carries no nested ChunkFile in its first bytes"));
  const ByteView nested = payload.subspan(*offset);
  auto file = rw_io::ChunkFile::parse(nested);
  if (!file.ok())
    return std::move(file).error().context(cat(chunk, ": the nested container at ", *offset, " did not parse"));
  const auto& descriptors = file->descriptors;
  const auto first = [&](std::uint32_t id) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < descriptors.size(); ++i)
      if (descriptors[i].id == id) return i;
    return std::nullopt;
  };

  PlayerDb db;
  db.chunk_index = chunk_index;
  db.chunk_id = chunk_id;
  db.nested_offset = *offset;
  db.nested_chunks = descriptors.size();

  const auto equip = first(kInventoryEquipChunk);
  if (!equip)
    return Error(ErrorKind::Schema, cat(chunk, ": the nested container holds no 0x07d7 InventoryEquip chunk"));
  auto equip_payload = file->payload(descriptors[*equip], nested);
  if (!equip_payload.ok())
    return std::move(equip_payload).error().context(cat(chunk, ": the InventoryEquip payload did not decode"));
  auto records = decode_records(*equip_payload);
  if (!records.ok())
    return std::move(records).error().context(cat(chunk, ": the InventoryEquip payload is not a record list"));
  db.records = std::move(records).value();
  db.equip_index = *equip;
  db.equip_len = equip_payload->size();

  if (const auto player = first(kPlayerRecordChunk)) {
    if (auto p = file->payload(descriptors[*player], nested); p.ok()) {
      db.hero_len = p->size();
      if (auto hero = Hero::parse_player_record(*p); hero.ok()) db.hero = std::move(hero).value();
    }
  }
  if (const auto vars = first(kScriptVarsId)) {
    if (auto p = file->payload(descriptors[*vars], nested); p.ok())
      if (auto table = ScriptVarTable::decode(*p); table.ok()) db.vars = std::move(table->rows);
  }
  return db;
}

std::optional<PlayerDb> SaveFile::player_db() const {
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    if (chunks_[i].id != kDumpChunk) continue;
    if (auto db = PlayerDb::parse(i, chunks_[i].raw_id, chunks_[i].payload); db.ok()) return std::move(db).value();
  }
  return std::nullopt;
}

std::optional<std::string> db_dump_name(const SaveFile& save) {
  auto found = find_db(save);
  if (!found) return std::nullopt;
  return std::move(found->name);
}

// ---- Keyed pages -------------------------------------------------------------

SaveResult<DbPages> DbPages::read(const SaveFile& save) {
  DbPages pages;
  const auto dump = open_db(save);
  if (!dump) return pages;
  auto goods = read_rows(*dump, kGoodsChunk, kGoodsRow, [&](ByteView r) {
    pages.goods.insert_or_assign(GoodsKey{util::u32_at(r, 0), util::u16_at(r, 4)}, util::u32_at(r, 6));
  });
  if (!goods.ok()) return std::move(goods).error();
  auto checks = read_rows(*dump, kChecksChunk, kCheckRow, [&](ByteView r) {
    pages.checks.insert_or_assign(CheckKey{util::u32_at(r, 0), r[4], util::u16_at(r, 5)},
                                  std::pair{util::u32_at(r, 7), util::u32_at(r, 11)});
  });
  if (!checks.ok()) return std::move(checks).error();
  return pages;
}

std::vector<ChunkEdit> DbPages::edits(const SaveFile& save) const {
  std::vector<ChunkEdit> out;
  const auto dump = open_db(save);
  if (!dump) return out;
  const auto edit = [&](std::uint16_t id, Bytes encoded) {
    const SaveChunk* chunk = dump->chunk(id, 0);
    if (chunk != nullptr && !util::same_bytes(chunk->payload, encoded)) out.push_back({chunk->raw_id, std::move(encoded)});
  };
  edit(kGoodsChunk, encode_goods(goods));
  edit(kChecksChunk, encode_check(checks));
  return out;
}

DbPages DbPages::start() {
  DbPages pages;
  pages.checks.emplace(CheckKey{100, 0, 0}, std::pair<std::uint32_t, std::uint32_t>{0, 0});
  return pages;
}

Bytes encode_goods(const std::map<DbPages::GoodsKey, std::uint32_t>& goods) {
  Bytes out;
  out.reserve(goods.size() * kGoodsRow);
  for (const auto& [key, value] : goods) {
    util::put_u32(out, std::get<0>(key));
    util::put_u16(out, std::get<1>(key));
    util::put_u32(out, value);
  }
  return out;
}

Bytes encode_check(const std::map<DbPages::CheckKey, std::pair<std::uint32_t, std::uint32_t>>& checks) {
  Bytes out;
  out.reserve(checks.size() * kCheckRow);
  for (const auto& [key, value] : checks) {
    util::put_u32(out, std::get<0>(key));
    util::put_u8(out, std::get<1>(key));
    util::put_u16(out, std::get<2>(key));
    util::put_u32(out, value.first);
    util::put_u32(out, value.second);
  }
  return out;
}

std::optional<Bytes> hero_index_page(ByteView hero_block) {
  if (hero_block.size() < kHeroBlockSize) return std::nullopt;
  Bytes out;
  out.reserve(10);
  util::put_u32(out, 1);
  util::put_u16(out, util::u16_at(hero_block, 210));
  util::put_u32(out, 100);
  return out;
}

}  // namespace rw_save
