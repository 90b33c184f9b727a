#include "rw/save/charsave.hpp"

#include <algorithm>
#include <cstring>

#include "rw/core/text.hpp"
#include "util/bytes.hpp"
#include "util/utf16.hpp"

namespace rw_save {

using rw_core::cat;

namespace {

// The fields of the payload around the hero block and of the block itself,
// in order: label, width, decoded. A width of 0 stands for a text field,
// whose width comes from its unit count.
struct Field {
  std::string_view label;
  std::size_t width;
  bool opaque;
};

constexpr Field kHeadFields[] = {
    {"timestamp", 4, false}, {"word_zero", 2, false}, {"word_one", 4, false},
    {"word_two", 4, false},  {"byte_zero", 1, false},
};

constexpr Field kHeroFields[] = {
    {"hero.word_0", 4, false},         {"hero.level", 1, false},           {"hero.name", 80, false},
    {"hero.triplet.word", 4, false},   {"hero.triplet.half_a", 2, false},  {"hero.triplet.half_b", 2, false},
    {"hero.triplet.repeat", 8, false}, {"hero.base_stats", 28, false},     {"hero.ability_slots", 30, false},
    {"hero.head", 2, false},           {"hero.copper", 4, false},          {"hero.silver", 4, false},
    {"hero.gold", 4, false},           {"hero.word_ad", 4, false},         {"hero.half_b1", 2, false},
    {"hero.half_b3", 2, false},        {"hero.word_b5", 4, false},         {"hero.xp", 4, false},
    {"hero.ability_points", 1, false}, {"hero.pad_be", 1, false},          {"hero.stat_points", 1, false},
    {"hero.pad_c0", 1, false},         {"hero.tail_0xc1", 19, true},
};

constexpr std::size_t hero_field_total() {
  std::size_t n = 0;
  for (const Field& f : kHeroFields) n += f.width;
  return n;
}
static_assert(hero_field_total() == kHeroBlockSize);

void put_text(Bytes& out, std::string_view text) {
  util::put_units(out, util::utf16_units(text));
}

}  // namespace

Hero Hero::from_raw(const HeroBlock& raw) {
  const ByteView b(raw);
  Hero h;
  h.raw = raw;
  h.word_0 = util::u32_at(b, 0);
  h.level = b[4];
  for (std::size_t i = 0; i < h.name_units.size(); ++i) h.name_units[i] = util::u16_at(b, 5 + 2 * i);
  for (std::uint16_t u : h.name_units) {
    if (u == 0) break;
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    rw_core::append_utf8(h.name, u);
  }
  h.triplet = Triplet{util::u32_at(b, 85), util::u16_at(b, 89), util::u16_at(b, 91)};
  for (std::size_t i = 0; i < h.base_stats.size(); ++i) h.base_stats[i] = util::u16_at(b, 101 + 2 * i);
  for (std::size_t i = 0; i < h.ability_slots.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) h.ability_slots[i][k] = b[129 + 3 * i + k];
  h.head = util::u16_at(b, 159);
  h.copper = util::u32_at(b, 161);
  h.silver = util::u32_at(b, 165);
  h.gold = util::u32_at(b, 169);
  h.word_ad = util::u32_at(b, 173);
  h.half_b1 = util::u16_at(b, 177);
  h.half_b3 = util::u16_at(b, 179);
  h.word_b5 = util::u32_at(b, 181);
  h.xp = util::u32_at(b, 185);
  h.ability_points = b[189];
  h.stat_points = b[191];
  return h;
}

Result<Hero> Hero::parse_player_record(ByteView bytes) {
  if (bytes.size() != kHeroBlockSize && bytes.size() != kPlayerRecordV5Size)
    return Error(ErrorKind::Parse, cat("player record is ", bytes.size(), " bytes, the v5 layout is ",
                                       kPlayerRecordV5Size, " and the v8 layout is ", kHeroBlockSize));
  HeroBlock raw{};
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  return from_raw(raw);
}

RawRecord RawRecord::parse(ByteView bytes) {
  RawRecord r;
  std::copy_n(bytes.begin(), std::min(bytes.size(), kItemRecordSize), r.bytes.begin());
  return r;
}

std::optional<std::uint16_t> RawRecord::item_id() const {
  const std::uint16_t id = util::u16_at(ByteView(bytes), 4);
  if (id == 0) return std::nullopt;
  return id;
}

Result<CharSave> CharSave::parse(std::size_t chunk_index, std::uint32_t chunk, std::uint16_t version,
                                 ByteView payload) {
  CharSave s;
  s.chunk_index = chunk_index;
  s.chunk = chunk;
  s.version = version;
  s.payload_length = payload.size();
  rw_io::Cursor c(payload);
  RW_TRY_ASSIGN(WStr char_name, WStr::read(c));
  RW_TRY_ASSIGN(WStr save_path, WStr::read(c));
  RW_TRY_ASSIGN(s.timestamp, c.u32());
  RW_TRY_ASSIGN(s.word_zero, c.u16());
  RW_TRY_ASSIGN(s.word_one, c.u32());
  RW_TRY_ASSIGN(s.word_two, c.u32());
  RW_TRY_ASSIGN(s.byte_zero, c.u8());
  s.hero_offset = c.pos();
  RW_TRY_ASSIGN(ByteView hero, c.bytes(kHeroBlockSize));
  HeroBlock raw{};
  std::copy(hero.begin(), hero.end(), raw.begin());
  s.hero = Hero::from_raw(raw);

  s.count_offset = c.pos();
  RW_TRY_ASSIGN(std::uint32_t count, c.u32());
  s.items_offset = c.pos();
  if (count > kMaxItemRecords)
    return Error(ErrorKind::Limit, cat("chunk ", util::raw_id(chunk), " declares ", count,
                                       " item records, above the ", kMaxItemRecords, " ceiling"));
  const std::size_t bytes = std::size_t{count} * kItemRecordSize;
  if (c.remaining() < bytes)
    return Error(ErrorKind::Parse, cat("chunk ", util::raw_id(chunk), " declares ", count, " item records (", bytes,
                                       " bytes) but only ", c.remaining(), " bytes follow the count word"));
  s.items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) s.items.push_back(RawRecord::parse(c.bytes(kItemRecordSize).value()));
  ByteView rest = payload.subspan(c.pos());
  s.trailing.assign(rest.begin(), rest.end());

  s.spans = coverage_map(chunk, payload.size(), static_cast<std::uint32_t>(char_name.units.size()),
                         static_cast<std::uint32_t>(save_path.units.size()));
  s.char_name = char_name.text();
  s.save_path = save_path.text();
  s.payload.assign(payload.begin(), payload.end());
  return s;
}

std::vector<Span> coverage_map(std::uint32_t chunk, std::size_t payload_length, std::uint32_t char_name_units,
                               std::uint32_t save_path_units) {
  CoverageBuilder b;
  std::size_t at = 0;
  const auto add = [&](std::string_view label, std::uint64_t width, bool opaque) {
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(at + width, payload_length));
    (void)b.push(chunk, at, end, label, opaque, payload_length);  // cannot be refused: clamped
    at = end;
  };
  add("char_name", 4 + 2 * std::uint64_t{char_name_units}, false);
  add("save_path", 4 + 2 * std::uint64_t{save_path_units}, false);
  for (const Field& f : kHeadFields) add(f.label, f.width, f.opaque);
  for (const Field& f : kHeroFields) add(f.label, f.width, f.opaque);
  add("item_count", 4, false);
  add("item_records_10b_sublayout_unknown", payload_length - at, true);
  return seal(b.spans(), chunk, payload_length);
}

Bytes encode_payload(std::string_view char_name, std::string_view save_path, std::uint32_t timestamp,
                     const HeroBlock& hero, const std::vector<RawRecord>& items) {
  Bytes out;
  put_text(out, char_name);
  put_text(out, save_path);
  util::put_u32(out, timestamp);
  util::put_u16(out, 0);
  util::put_u32(out, 1);
  util::put_u32(out, 0);
  util::put_u8(out, 0);
  out.insert(out.end(), hero.begin(), hero.end());
  util::put_u32(out, static_cast<std::uint32_t>(std::min<std::size_t>(items.size(), 0xFFFFFFFFu)));
  for (const RawRecord& r : items) out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  return out;
}

}  // namespace rw_save
