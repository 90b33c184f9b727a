// The record codec of the placement kinds: one layout per chunk kind and
// version, decoded and encoded so that a decoded payload encodes back to the
// same bytes.
#include <limits>

#include "rw/core/fnv.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/map/project.hpp"
#include "codec.hpp"

namespace rw_map::project {

namespace le = rw_core::le;

using rw_core::cat;

namespace {

const std::string kShort = "a record is short";

std::string mismatch(const char* what, std::uint16_t version) {
  return cat("a ", what, " record's optional fields do not match chunk version ", version);
}

template <class T>
CodecResult<T> short_record() {
  return unexpected(kShort);
}

}  // namespace

CodecResult<StartingBuilding> StartingBuilding::decode(ByteSpan r, std::uint16_t version) {
  const bool has1 = version >= 2;
  const bool has2 = version >= 3;
  if (r.size() < 9u + has1 + has2) return short_record<StartingBuilding>();
  StartingBuilding b{le::u16(r, 0), le::u16(r, 2), le::u16(r, 4), le::u16(r, 6), r[8], {}, {}};
  if (has1) b.extra1 = r[9];
  if (has2) b.extra2 = r[10];
  return b;
}

CodecResult<void> StartingBuilding::encode(std::uint16_t version, Bytes& out) const {
  if (extra1.has_value() != (version >= 2) || extra2.has_value() != (version >= 3))
    return unexpected(mismatch("starting building", version));
  for (std::uint16_t w : {idLow, idHigh, x, y}) le::put16(out, w);
  out.push_back(a);
  if (extra1) out.push_back(*extra1);
  if (extra2) out.push_back(*extra2);
  return {};
}

CodecResult<Unit> Unit::decode(ByteSpan r, std::uint16_t version) {
  const bool has_extra = version >= 5;
  if (r.size() < 13u + has_extra) return short_record<Unit>();
  Unit u{le::u16(r, 0), le::u16(r, 2), le::u16(r, 4), le::u16(r, 6), le::u16(r, 8), le::u16(r, 10), r[12], {}};
  if (has_extra) u.extra = r[13];
  return u;
}

CodecResult<void> Unit::encode(std::uint16_t version, Bytes& out) const {
  if (extra.has_value() != (version >= 5)) return unexpected(mismatch("unit", version));
  for (std::uint16_t w : {x, y, word2, type, npc, word5}) le::put16(out, w);
  out.push_back(clan);
  if (extra) out.push_back(*extra);
  return {};
}

CodecResult<WorldObject> WorldObject::decode(ByteSpan r, std::uint16_t version) {
  const bool has_script = version >= 4;
  const bool has1 = version >= 5;
  const bool has2 = version >= 6;
  if (r.size() < 8u + 4u * has_script + 2u * has1 + 2u * has2) return short_record<WorldObject>();
  WorldObject w{le::u16(r, 0), le::u16(r, 2), le::u16(r, 4), le::u16(r, 6), {}, {}, {}};
  if (has_script) w.script = le::u32(r, 8);
  if (has1) w.extra1 = le::u16(r, 12);
  if (has2) w.extra2 = le::u16(r, 14);
  return w;
}

CodecResult<void> WorldObject::encode(std::uint16_t version, Bytes& out) const {
  if (script.has_value() != (version >= 4) || extra1.has_value() != (version >= 5) ||
      extra2.has_value() != (version >= 6))
    return unexpected(mismatch("world object", version));
  for (std::uint16_t w : {idLow, idHigh, type, pos}) le::put16(out, w);
  if (script) le::put32(out, *script);
  if (extra1) le::put16(out, *extra1);
  if (extra2) le::put16(out, *extra2);
  return {};
}

CodecResult<Monument> Monument::decode(ByteSpan r, std::uint16_t) {
  if (r.size() < 9) return short_record<Monument>();
  return Monument{le::u16(r, 0), le::u16(r, 2), le::u16(r, 4), le::u16(r, 6), r[8]};
}

CodecResult<void> Monument::encode(std::uint16_t, Bytes& out) const {
  for (std::uint16_t w : {idLow, idHigh, type, x}) le::put16(out, w);
  out.push_back(y);
  return {};
}

CodecResult<Portal> Portal::decode(ByteSpan r, std::uint16_t) {
  if (r.size() < 8) return short_record<Portal>();
  return Portal{le::u16(r, 0), le::u16(r, 2), le::u16(r, 4), le::u16(r, 6)};
}

CodecResult<Region> Region::decode(ByteSpan r, std::uint16_t) {
  if (r.size() < 7) return short_record<Region>();
  return Region{le::u16(r, 0), le::u16(r, 2), le::u16(r, 4), r[6]};
}

CodecResult<void> Region::encode(std::uint16_t, Bytes& out) const {
  for (std::uint16_t w : {word0, word1, word2}) le::put16(out, w);
  out.push_back(byte6);
  return {};
}

CodecResult<StartPointRecord> StartPointRecord::decode(ByteSpan r, std::uint16_t) {
  if (r.size() < 8) return short_record<StartPointRecord>();
  return StartPointRecord{le::u16(r, 0), le::u16(r, 2), le::u32(r, 4)};
}

namespace {

// The records variant a kind holds, or nothing for kinds without records.
std::optional<std::size_t> variant_of(std::uint16_t kind) {
  switch (kind) {
    case ids::kCreo: return 0;
    case ids::kObject: return 1;
    case ids::kWorldObject: return 2;
    case ids::kSpecial: return 3;
    case ids::kPortal: return 4;
    case ids::kRegionSeeds: return 5;
    case ids::kStartPoints: return 6;
    case ids::kClanIds: return 7;
    default: return std::nullopt;
  }
}

void put_record(const Portal& p, std::uint16_t, Bytes& out) {
  for (std::uint16_t w : {p.word0, p.word1, p.x, p.prop}) le::put16(out, w);
}
void put_record(const StartPointRecord& s, std::uint16_t, Bytes& out) {
  le::put16(out, s.word0);
  le::put16(out, s.word1);
  le::put32(out, s.word2);
}

template <class T>
CodecResult<void> append_records(const std::vector<T>& records, std::uint16_t version, std::size_t size, Bytes& out) {
  for (const T& r : records) {
    const std::size_t before = out.size();
    if constexpr (Record<T>) {
      RW_MAP_TRY(r.encode(version, out));
    } else {
      put_record(r, version, out);
    }
    const std::size_t added = out.size() - before;
    if (added != size) return unexpected(cat("a record encoded to ", added, " bytes, not ", size));
  }
  return {};
}

}  // namespace

// The record size of a kind at a version; nothing for versions not modelled.
std::optional<std::size_t> record_size(std::uint16_t kind, std::uint16_t v) {
  switch (kind) {
    case ids::kCreo: return v >= 1 && v <= 3 ? std::optional<std::size_t>(8u + v) : std::nullopt;
    case ids::kObject: return v == 4 ? 13 : v == 5 ? std::optional<std::size_t>(14) : std::nullopt;
    case ids::kWorldObject:
      if (v >= 1 && v <= 3) return 8;
      if (v >= 4 && v <= 6) return 2u * v + 4u;
      return std::nullopt;
    case ids::kSpecial: return 9;
    case ids::kPortal: return 8;
    case ids::kRegionSeeds: return 7;
    case ids::kStartPoints: return 8;
    default: return std::nullopt;
  }
}

CodecResult<Bytes> encode_body(std::uint32_t id, std::uint16_t version, const EntityRecords& records) {
  const auto kind = static_cast<std::uint16_t>(id & 0xFFFF);
  const auto wanted = variant_of(kind);
  if (!wanted || *wanted != records.index())
    return unexpected(cat("chunk 0x", rw_core::hex(kind), " cannot hold the records it was given"));

  Bytes out;
  if (const auto* clans = std::get_if<ClanIds>(&records)) {
    if (clans->size() > 255) return unexpected(cat(clans->size(), " clan ids exceed the u8 count"));
    out.reserve(clans->size() + 1);
    out.push_back(static_cast<std::uint8_t>(clans->size()));
    out.insert(out.end(), clans->begin(), clans->end());
    return out;
  }
  const auto size = record_size(kind, version);
  if (!size) return unexpected(cat("chunk version ", version, " is not modelled"));

  return std::visit(
      [&](const auto& list) -> CodecResult<Bytes> {
        using T = typename std::decay_t<decltype(list)>::value_type;
        if constexpr (std::is_same_v<T, std::uint8_t>) {
          return out;  // clan ids are handled above
        } else {
          std::size_t prefix = 0;
          if (kind == ids::kRegionSeeds) {
            if (list.size() > 255) return unexpected(cat(list.size(), " records exceed the u8 count"));
            prefix = 1;
          } else if (kind == ids::kStartPoints) {
            if (list.size() > std::numeric_limits<std::uint32_t>::max())
              return unexpected(cat(list.size(), " records exceed the u32 count"));
            prefix = 4;
          }
          out.reserve(prefix + list.size() * *size);
          if (prefix == 1) out.push_back(static_cast<std::uint8_t>(list.size()));
          if (prefix == 4) le::put32(out, static_cast<std::uint32_t>(list.size()));
          RW_MAP_TRY(append_records(list, version, *size, out));
          return out;
        }
      },
      records);
}

std::string fingerprint(ByteSpan payload) {
  return cat("fnv1a64:", rw_core::hex_padded(rw_core::fnv1a64(payload), 16), ":", payload.size());
}

ProjectResult<Bytes> EntityChunk::encode_payload() const {
  auto body = encode_body(id, version, records);
  if (!body) return unexpected(ProjectError::chunk(id, std::move(body).error()));
  return std::move(body).value();
}

}  // namespace rw_map::project
