#include "rw/map/views.hpp"

#include <algorithm>

#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/io/cursor.hpp"

namespace rw_map {

namespace le = rw_core::le;

using rw_core::cat;

namespace {

constexpr std::size_t kReserveBound = 4096;
constexpr std::uint32_t kLightmapSideMax = 4096;
constexpr std::uint32_t kGroupCountMax = 4096;
constexpr std::uint32_t kTagUnitsMax = 64;

ViewError message_error(std::uint32_t chunk, std::string label, std::string message) {
  return ViewError{std::move(label), std::move(message), chunk};
}

// The bytes left from `offset`: 0 when the offset lies past the end.
std::size_t left_from(ByteSpan payload, std::size_t offset) {
  return offset < payload.size() ? payload.size() - offset : 0;
}

// The record [offset, offset + size) of the payload, or the "record" error.
ViewResult<ByteSpan> record_at(std::uint32_t chunk, const char* label, ByteSpan payload, std::size_t offset,
                               std::size_t size) {
  if (offset > payload.size() || size > payload.size() - offset)
    return unexpected(ViewError::too_short(chunk, label, "record", size, left_from(payload, offset)));
  return payload.subspan(offset, size);
}

// Checks, in order, that each named field of a record ends within it.
struct FieldCheck {
  const char* field;
  std::size_t end;   // offset after the field
  std::size_t need;  // the field's width
};
template <std::size_t N>
std::optional<ViewError> check_fields(std::uint32_t chunk, const char* label, std::size_t length,
                                      const FieldCheck (&fields)[N]) {
  for (const auto& f : fields)
    if (length < f.end) return ViewError::too_short(chunk, label, f.field, f.need, length);
  return std::nullopt;
}

}  // namespace

ViewError ViewError::too_short(std::uint32_t chunk, std::string label, std::string_view field, std::uint64_t need,
                               std::uint64_t have) {
  std::string message = cat("map ", label, " payload too short for ", field, ": need ", need, ", have ", have);
  return ViewError{std::move(label), std::move(message), chunk};
}

ViewResult<TileLayer> TileLayer::parse(std::uint32_t chunk, ByteSpan payload) {
  const std::size_t n = payload.size();
  if (n < 2) return unexpected(ViewError::too_short(chunk, "tile layer", "mapSize", 2, n));
  if (n == 2) return unexpected(ViewError::too_short(chunk, "tile layer", "flags", 1, 2));
  TileLayer t;
  t.side = le::u16(payload, 0);
  t.flags = payload[2];
  const std::size_t cells = std::size_t{t.side} * t.side;
  if (n < cells + 3) return unexpected(ViewError::too_short(chunk, "tile layer", "tiles", cells + 3, n));
  t.tiles.assign(payload.begin() + 3, payload.begin() + 3 + static_cast<std::ptrdiff_t>(cells));
  return t;
}

ViewResult<SlotColumn> SlotColumn::parse(std::uint32_t chunk, std::uint16_t row, std::size_t count,
                                         ByteSpan payload) {
  if (count > payload.size() / 2)
    return unexpected(ViewError::too_short(chunk, "slot", "samples", std::uint64_t{count} * 2, payload.size()));
  SlotColumn s;
  s.row = row;
  s.samples.reserve(count);
  for (std::size_t i = 0; i < count; ++i) s.samples.push_back(le::u16(payload, 2 * i));
  return s;
}

ViewResult<CreoPlacement> CreoPlacement::parse(std::uint32_t chunk, ByteSpan record) {
  const std::size_t n = record.size();
  if (auto e = check_fields(chunk, "creo", n, {{"idLow", 2, 2}, {"idHigh", 4, 2}, {"x", 6, 2}, {"y", 8, 2}, {"a", 9, 1}}))
    return unexpected(std::move(*e));
  CreoPlacement c;
  c.idLow = le::u16(record, 0);
  c.idHigh = le::u16(record, 2);
  c.x = le::u16(record, 4);
  c.y = le::u16(record, 6);
  c.a = record[8];
  if (n >= 10) c.extra1 = record[9];
  if (n >= 11) c.extra2 = record[10];
  return c;
}

ViewResult<ObjectPlacement> ObjectPlacement::parse_at(std::uint32_t chunk, ByteSpan payload, std::size_t offset,
                                                      std::size_t size) {
  auto rec = record_at(chunk, "object", payload, offset, size);
  if (!rec) return unexpected(std::move(rec).error());
  const ByteSpan r = *rec;
  auto word = [&](std::size_t at) -> std::uint16_t { return at + 2 <= r.size() ? le::u16(r, at) : 0; };
  ObjectPlacement o;
  o.x = word(0);
  o.y = word(2);
  o.word2 = word(4);
  o.type = word(6);
  o.npc = word(8);
  o.word5 = word(10);
  if (r.size() > 12) o.rest.assign(r.begin() + 12, r.end());
  return o;
}

ViewError WorldObjectPlacement::short_error(std::uint32_t chunk, std::size_t length) {
  return ViewError::too_short(chunk, "world_object", "pos", 2, length);
}

ViewResult<WorldObjectPlacement> WorldObjectPlacement::parse_at(std::uint32_t chunk, ByteSpan payload,
                                                                std::size_t offset, std::size_t size,
                                                                std::uint16_t chunk_version) {
  auto rec = record_at(chunk, "world_object", payload, offset, size);
  if (!rec) return unexpected(std::move(rec).error());
  const ByteSpan r = *rec;
  const std::size_t n = r.size();
  if (auto e = check_fields(chunk, "world_object", n, {{"idLow", 2, 2}, {"idHigh", 4, 2}, {"type", 6, 2}}))
    return unexpected(std::move(*e));
  if (n < 8) return unexpected(short_error(chunk, n));
  WorldObjectPlacement w;
  w.idLow = le::u16(r, 0);
  w.idHigh = le::u16(r, 2);
  w.type = le::u16(r, 4);
  w.pos = le::u16(r, 6);
  if (n >= 12) w.script = le::u32(r, 8);
  if (n >= 14) w.extra1 = le::u16(r, 12);
  if (n >= 16) w.extra2 = le::u16(r, 14);
  w.version = static_cast<std::uint8_t>(std::min<std::uint16_t>(chunk_version, 255));
  return w;
}

ViewResult<SpecialPlacement> SpecialPlacement::parse(std::uint32_t chunk, ByteSpan record) {
  if (auto e = check_fields(chunk, "special", record.size(),
                            {{"idLow", 2, 2}, {"idHigh", 4, 2}, {"type", 6, 2}, {"x", 8, 2}, {"y", 9, 1}}))
    return unexpected(std::move(*e));
  return SpecialPlacement{le::u16(record, 0), le::u16(record, 2), le::u16(record, 4), le::u16(record, 6),
                          record[8]};
}

ViewResult<PortalPlacement> PortalPlacement::parse(std::uint32_t chunk, ByteSpan record) {
  if (auto e = check_fields(chunk, "portal", record.size(), {{"cell", 4, 4}, {"x", 6, 2}, {"prop", 8, 2}}))
    return unexpected(std::move(*e));
  return PortalPlacement{le::u32(record, 0), le::u16(record, 4), le::u16(record, 6)};
}

ScatterGrid ScatterGrid::from_payload(ByteSpan payload) {
  ScatterGrid g;
  g.cells.assign(payload.begin(), payload.end());
  g.rows = payload.size() / g.width;
  return g;
}

ViewResult<ScatterRecord> ScatterRecord::parse(std::uint32_t chunk, ByteSpan payload, std::size_t offset) {
  auto rec = record_at(chunk, "scatter_table", payload, offset, 90);
  if (!rec) return unexpected(std::move(rec).error());
  ScatterRecord s;
  for (std::size_t i = 0; i < 30; ++i) {
    s.object_types[i] = le::u16(*rec, 2 * i);
    s.weights[i] = (*rec)[60 + i];
  }
  return s;
}

ViewResult<ScatterTable> ScatterTable::parse(std::uint32_t chunk, ByteSpan payload) {
  ScatterTable t;
  const std::size_t count = payload.size() / t.record_size;
  t.records.reserve(std::min(count, kReserveBound));
  for (std::size_t i = 0; i < count; ++i) {
    auto r = ScatterRecord::parse(chunk, payload, i * t.record_size);
    if (!r) return unexpected(std::move(r).error());
    t.records.push_back(*r);
  }
  return t;
}

ViewResult<ByteList> ByteList::parse(std::uint32_t chunk, ByteSpan payload) {
  if (payload.empty()) return unexpected(ViewError::too_short(chunk, "byte_list", "count", 1, 0));
  const std::size_t count = payload[0];
  if (payload.size() != count + 1)
    return unexpected(message_error(
        chunk, "byte_list",
        cat("the count byte says ", count, " values, the payload carries ", payload.size() - 1)));
  return ByteList{Bytes(payload.begin() + 1, payload.end())};
}

ViewResult<CountedBytes> CountedBytes::parse(std::uint32_t chunk, std::string_view label, ByteSpan payload) {
  if (payload.empty()) return unexpected(ViewError::too_short(chunk, std::string(label), "count", 1, 0));
  CountedBytes c;
  c.count = payload[0];
  const std::size_t take = std::min<std::size_t>(c.count, payload.size() - 1);
  c.bytes.assign(payload.begin() + 1, payload.begin() + 1 + static_cast<std::ptrdiff_t>(take));
  return c;
}

ViewResult<CellPatch> CellPatch::parse(std::uint32_t chunk, ByteSpan record) {
  if (auto e = check_fields(chunk, "cell_patch", record.size(), {{"value", 1, 1}, {"x", 3, 2}, {"y", 5, 2}}))
    return unexpected(std::move(*e));
  return CellPatch{le::u16(record, 1), le::u16(record, 3), record[0]};
}

ViewResult<std::vector<CellPatch>> CellPatch::parse_payload(std::uint32_t chunk, ByteSpan payload) {
  const std::size_t n = payload.size();
  if (n < 4) return unexpected(ViewError::too_short(chunk, "cell_patch", "count", 4, n));
  const std::uint32_t count = le::u32(payload, 0);
  const std::uint64_t want = std::uint64_t{count} * 5 + 4;
  if (n != want)
    return unexpected(
        message_error(chunk, "cell_patch", cat(count, " records want ", want, " B, payload is ", n, " B")));
  std::vector<CellPatch> out;
  out.reserve(std::min<std::size_t>(count, kReserveBound));
  for (std::size_t i = 0; i < count; ++i) {
    auto p = CellPatch::parse(chunk, payload.subspan(4 + 5 * i, 5));
    if (!p) return unexpected(std::move(p).error());
    out.push_back(*p);
  }
  return out;
}

ViewResult<MapSettings> MapSettings::parse(std::uint32_t chunk, ByteSpan payload) {
  if (payload.empty()) return unexpected(ViewError::too_short(chunk, "settings", "first", 1, 0));
  MapSettings s;
  s.present = true;
  s.first = payload[0];
  s.first_wide = s.first;
  if (payload.size() >= 2) s.second = payload[1];
  s.third = payload.size() >= 4 ? le::u16(payload, 2) : 100;
  return s;
}

ViewResult<std::pair<std::string, std::size_t>> read_tag(std::uint32_t chunk, ByteSpan prefix, std::size_t pos) {
  const std::size_t left = left_from(prefix, pos);
  if (left < 4) return unexpected(ViewError::too_short(chunk, "lightmap prefix", "tag length", 4, left));
  const std::uint32_t units = le::u32(prefix, pos);
  if (units > kTagUnitsMax)
    return unexpected(
        message_error(chunk, "lightmap prefix", cat("tag length ", units, " exceeds the parser's bound")));
  const std::size_t bytes = std::size_t{units} * 2;
  if (left - 4 < bytes) return unexpected(ViewError::too_short(chunk, "lightmap prefix", "tag", bytes, left - 4));
  // An even byte count always decodes; unpaired surrogates become U+FFFD.
  auto text = rw_io::utf16le_decode(prefix.subspan(pos + 4, bytes));
  return std::pair<std::string, std::size_t>{text.ok() ? std::move(text).value().text : std::string(),
                                             pos + 4 + bytes};
}

ViewResult<LightmapPrefix> LightmapPrefix::parse(std::uint32_t chunk, ByteSpan prefix, bool tagged) {
  LightmapPrefix out;
  out.tagged = tagged;
  std::size_t q = 0;
  while (q < prefix.size()) {
    const std::size_t left = prefix.size() - q;
    if (left < 4) return unexpected(ViewError::too_short(chunk, "lightmap prefix", "group count", 4, left));
    const std::uint32_t count = le::u32(prefix, q);
    if (count > kGroupCountMax)
      return unexpected(
          message_error(chunk, "lightmap prefix", cat("group count ", count, " exceeds the parser's bound")));
    q += 4;
    MarkerGroup group;
    group.reserve(std::min<std::size_t>(count, (prefix.size() - q) / 6));
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t rest = prefix.size() - q;
      if (rest < 6) return unexpected(ViewError::too_short(chunk, "lightmap prefix", "marker", 6, rest));
      Marker m;
      m.word0 = le::u16(prefix, q);
      m.word1 = le::u16(prefix, q + 2);
      m.word2 = le::u16(prefix, q + 4);
      q += 6;
      if (tagged) {
        auto t1 = read_tag(chunk, prefix, q);
        if (!t1) return unexpected(std::move(t1).error());
        m.tag1 = std::move(t1->first);
        auto t2 = read_tag(chunk, prefix, t1->second);
        if (!t2) return unexpected(std::move(t2).error());
        m.tag2 = std::move(t2->first);
        q = t2->second;
      }
      group.push_back(std::move(m));
    }
    out.groups.push_back(std::move(group));
  }
  return out;
}

namespace {
// Whether a width/height pair at p closes a payload of n bytes.
bool closes_at(ByteSpan payload, std::size_t p) {
  const std::uint32_t w = le::u32(payload, p);
  const std::uint32_t h = le::u32(payload, p + 4);
  if (w < 1 || w > kLightmapSideMax || h < 1 || h > kLightmapSideMax) return false;
  return std::uint64_t{p} + 8 + std::uint64_t{3} * w * h == payload.size();
}
}  // namespace

ViewResult<Lightmap> Lightmap::parse(std::uint32_t chunk, ByteSpan payload) {
  const std::size_t n = payload.size();
  std::optional<std::size_t> found;
  if (n >= 8) {
    for (std::size_t p = 0; p <= n - 8; ++p) {
      if (!closes_at(payload, p)) continue;
      if (found)
        return unexpected(message_error(chunk, "lightmap", "the width/height tuple is not unique in this payload"));
      found = p;
    }
  }
  if (!found)
    return unexpected(message_error(chunk, "lightmap", cat("no width/height tuple closes the ", n, " B payload")));
  const std::size_t p = *found;
  Lightmap m;
  m.width = static_cast<std::uint16_t>(le::u32(payload, p));
  m.height = static_cast<std::uint16_t>(le::u32(payload, p + 4));
  m.prefix_bytes.assign(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(p));
  m.pixels.assign(payload.begin() + static_cast<std::ptrdiff_t>(p + 8), payload.end());
  return m;
}

std::optional<Lightmap> Lightmap::parse_versioned(std::uint32_t chunk, std::uint16_t chunk_version,
                                                  ByteSpan payload) {
  auto m = parse(chunk, payload);
  if (!m) return std::nullopt;
  Lightmap out = std::move(m).value();
  auto prefix = LightmapPrefix::parse(chunk, out.prefix_bytes, chunk_version > 3);
  if (prefix) out.prefix = std::move(prefix).value();
  return out;
}

}  // namespace rw_map
