#include "rw/map/document.hpp"

#include <algorithm>

#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/io/chunkfile.hpp"
#include "rw/io/file.hpp"

namespace rw_map {

namespace le = rw_core::le;

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::hex;
using rw_core::Result;

namespace ids {
std::string chunk_label(std::uint32_t id) {
  switch (static_cast<std::uint16_t>(id & 0xFFFF)) {
    case kTileLayer: return "tile layer";
    case kGround: return "ground";
    case kMapInfo: return "map_info";
    case kSlot: return "slot";
    case kCreo: return "creo";
    case kObject: return "object";
    case kWorldObject: return "world_object";
    case kSpecial: return "special";
    case kScatterGrid: return "scatter_grid";
    case kScatterTable: return "scatter_table";
    case kPortal: return "portal";
    case kRegionSeeds: return "region_seeds";
    case kBridgeCells: return "bridge_cells";
    case kByteList: return "byte_list";
    case kClanIds: return "clan_ids";
    case kLightmap: return "lightmap";
    case kStartPoints: return "start_points";
    case kFlaggedCells: return "flagged_cells";
    case kUnknown3b: return "unknown_3b";
    case kCellPatches: return "cell_patches";
    case kSettings: return "settings";
    default: return cat("0x", hex(id & 0xFFFF));
  }
}
}  // namespace ids

void push_opaque(MapViews& views, std::uint32_t id, std::string reason, std::size_t chunk) {
  views.opaque.push_back(OpaqueBlock{std::move(reason), chunk, id});
}

void push_undecoded(MapViews& views, std::uint32_t id, std::string note, ByteSpan payload) {
  views.undecoded.push_back(UndecodedChunk{ids::chunk_label(id), std::move(note), Bytes(payload.begin(), payload.end()), id});
}

namespace {

// Record sizes of the fixed-size record kinds at a chunk version.
std::size_t creo_record_size(std::uint16_t version) { return version == 2 ? 10 : version == 3 ? 11 : 9; }
std::size_t object_record_size(std::uint16_t version) { return version == 5 ? 14 : 13; }
std::size_t world_object_record_size(std::uint16_t version) {
  return version >= 4 && version <= 6 ? std::size_t{2} * version + 4 : 8;
}

// UTF-8 text of a path; bytes that do not form UTF-8 become U+FFFD.
std::string lossy_text(const std::string& raw) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
  const std::size_t n = raw.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool valid = len != 0 && i + len <= n;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; valid && k < len; ++k) {
      valid = (s[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (valid) {
      static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      valid = cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (valid) {
      out.append(raw, i, len);
      i += len;
    } else {
      rw_core::append_utf8(out, 0xFFFD);
      ++i;
    }
  }
  return out;
}

void note_view_error(MapViews& views, const MapChunk& c, const ViewError& e) {
  push_undecoded(views, c.id, cat("chunk 0x", hex(c.id), " (", e.label, "): ", e.message), c.payload);
}

// Decodes back-to-back records of `size` bytes; a tail that is not a whole
// record is kept as an undecoded chunk, or dropped where `keep_tail` is false.
template <class T, class Parse>
void project_records(MapViews& views, const MapChunk& c, std::size_t size, std::vector<T>& into, Parse parse,
                     bool keep_tail = true) {
  const std::size_t whole = c.payload.size() / size;
  for (std::size_t i = 0; i < whole; ++i) {
    auto r = parse(i * size);
    if (!r) {
      note_view_error(views, c, r.error());
      return;
    }
    into.push_back(std::move(r).value());
  }
  const std::size_t tail = c.payload.size() % size;
  if (tail != 0 && keep_tail) {
    const auto start = c.payload.end() - static_cast<std::ptrdiff_t>(tail);
    views.undecoded.push_back(UndecodedChunk{
        ids::chunk_label(c.id),
        cat("payload does not close on ", size, " B records; ", tail, " trailing bytes preserved"),
        Bytes(start, c.payload.end()), c.id});
  }
}

// Replaces a single view with a freshly decoded value, or notes the error.
template <class T>
void project_single(MapViews& views, const MapChunk& c, std::optional<T>& into, ViewResult<T> r) {
  if (r) {
    into = std::move(r).value();
  } else {
    note_view_error(views, c, r.error());
  }
}

void project_chunk(MapViews& views, const MapChunk& c, std::size_t index) {
  const ByteSpan p = c.payload;
  const std::uint32_t id = c.id;
  switch (c.kind) {
    case ids::kGround: push_opaque(views, id, "ground", index); break;
    case ids::kMapInfo: push_opaque(views, id, "map_info", index); break;
    case ids::kUnknown3b: push_opaque(views, id, "unknown_3b", index); break;
    case ids::kTileLayer: project_single(views, c, views.tile_layer, TileLayer::parse(id, p)); break;
    case ids::kScatterGrid: views.scatter_grid = ScatterGrid::from_payload(p); break;
    case ids::kScatterTable: project_single(views, c, views.scatter_table, ScatterTable::parse(id, p)); break;
    case ids::kByteList: project_single(views, c, views.byte_list, ByteList::parse(id, p)); break;
    case ids::kClanIds: project_single(views, c, views.clan_ids, CountedBytes::parse(id, "clan_ids", p)); break;
    case ids::kSettings: project_single(views, c, views.settings, MapSettings::parse(id, p)); break;
    case ids::kSlot: {
      const std::size_t count = views.tile_layer ? views.tile_layer->side : p.size() / 2;
      auto s = SlotColumn::parse(id, c.index, count, p);
      if (s) {
        views.slots.push_back(std::move(s).value());
      } else {
        note_view_error(views, c, s.error());
      }
      break;
    }
    case ids::kCreo: {
      const std::size_t size = creo_record_size(c.version);
      project_records(views, c, size, views.creos,
                      [&](std::size_t at) { return CreoPlacement::parse(id, p.subspan(at, size)); });
      break;
    }
    case ids::kObject: {
      const std::size_t size = object_record_size(c.version);
      project_records(views, c, size, views.objects,
                      [&](std::size_t at) { return ObjectPlacement::parse_at(id, p, at, size); });
      break;
    }
    case ids::kWorldObject: {
      const std::size_t size = world_object_record_size(c.version);
      project_records(views, c, size, views.world_objects, [&](std::size_t at) {
        return WorldObjectPlacement::parse_at(id, p, at, size, c.version);
      });
      break;
    }
    case ids::kSpecial:
      project_records(views, c, 9, views.specials,
                      [&](std::size_t at) { return SpecialPlacement::parse(id, p.subspan(at, 9)); }, false);
      break;
    case ids::kPortal:
      project_records(views, c, 8, views.portals,
                      [&](std::size_t at) { return PortalPlacement::parse(id, p.subspan(at, 8)); }, false);
      break;
    case ids::kRegionSeeds:
      if (!p.empty()) {
        for (std::size_t i = 0, at = 1; i < p[0] && at + 7 <= p.size(); ++i, at += 7)
          views.region_seeds.push_back(RegionSeed{le::u16(p, at), le::u16(p, at + 2), le::u16(p, at + 4), p[at + 6]});
      }
      break;
    case ids::kStartPoints:
      if (p.size() >= 4) {
        const std::uint32_t count = le::u32(p, 0);
        for (std::size_t i = 0, at = 4; i < count && at + 8 <= p.size(); ++i, at += 8)
          views.start_points.push_back(StartPoint{le::u16(p, at), le::u16(p, at + 2), le::u32(p, at + 4)});
      }
      break;
    case ids::kBridgeCells:
    case ids::kFlaggedCells: {
      auto& into = c.kind == ids::kBridgeCells ? views.bridge_cells : views.flagged_cells;
      for (std::size_t at = 0; at + 4 <= p.size(); at += 4) into.push_back(FlaggedCell{le::u16(p, at), le::u16(p, at + 2)});
      break;
    }
    case ids::kCellPatches: {
      auto r = CellPatch::parse_payload(id, p);
      if (!r) return note_view_error(views, c, r.error());
      views.cell_patches.insert(views.cell_patches.end(), r->begin(), r->end());
      break;
    }
    case ids::kLightmap: {
      auto m = Lightmap::parse_versioned(id, c.version, p);
      if (m) {
        views.lightmap = std::move(*m);
      } else {
        push_opaque(views, id, "lightmap (no unique width/height tuple closed the payload)", index);
      }
      break;
    }
    default: push_opaque(views, id, "chunk id outside the documented inventory", index); break;
  }
}

}  // namespace

std::pair<MapViews, std::vector<MapNote>> MapDocument::project(const std::vector<MapChunk>& chunks) {
  const auto slot_count = std::count_if(chunks.begin(), chunks.end(), [](const MapChunk& c) { return c.kind == ids::kSlot; });
  MapViews views;
  for (std::size_t i = 0; i < chunks.size(); ++i) project_chunk(views, chunks[i], i);
  std::vector<MapNote> notes;
  if (slot_count > 0) notes.push_back(MapNote{cat(slot_count, " slot columns projected"), ids::kSlot});
  return {std::move(views), std::move(notes)};
}

Result<MapDocument> MapDocument::parse(ByteSpan bytes, std::uint64_t payload_budget) {
  RW_TRY_ASSIGN(const rw_io::ChunkFile file, rw_io::ChunkFile::parse(bytes));
  MapDocument doc;
  doc.chunks.reserve(file.descriptors.size());
  rw_io::PayloadBudget budget(payload_budget, "map");
  for (const auto& d : file.descriptors) {
    RW_TRY_ASSIGN(Bytes payload, file.payload(d, bytes, budget));
    doc.chunks.push_back(MapChunk{std::move(payload), d.id, static_cast<std::uint16_t>(d.id >> 16),
                                  static_cast<std::uint16_t>(d.id & 0xFFFF), d.version, d.flags});
  }
  auto [views, notes] = project(doc.chunks);
  doc.views = std::move(views);
  doc.notes = std::move(notes);
  doc.header = ContainerHeader{file.magic, file.version, file.header_words[0], file.header_words[1],
                               file.header_words[2]};
  return doc;
}

Result<MapDocument> MapDocument::load(const std::filesystem::path& path) {
  auto bytes = rw_io::read_file(path);
  if (!bytes.ok()) {
    const auto& lines = bytes.error().context();
    return Error(ErrorKind::Io, std::vector<std::string>{cat("read ", lossy_text(path.string())),
                                                         lines.empty() ? std::string() : lines.back()});
  }
  RW_TRY_ASSIGN(MapDocument doc, parse(*bytes));
  doc.source_path = lossy_text(path.string());
  return doc;
}

Result<Bytes> MapDocument::encode() const {
  const ContainerHeader h = header.value_or(ContainerHeader{rw_io::kChunkMagic, 3, 1, 0, 0});
  std::size_t total = rw_io::kChunkHeaderSize;
  for (const MapChunk& c : chunks) {
    if (c.payload.size() > 0xFFFFFFFFu)
      return Error(ErrorKind::Limit, cat("chunk 0x", rw_core::hex_padded(c.id, 8), " payload of ", c.payload.size(),
                                         " bytes is larger than a descriptor can record"));
    total += 16 + c.payload.size();
  }
  Bytes out;
  out.reserve(total);
  for (std::uint32_t w : {h.magic, h.version, h.file_type, h.word3, h.word4}) le::put32(out, w);
  for (const MapChunk& c : chunks) {
    const auto size = static_cast<std::uint32_t>(c.payload.size());
    le::put32(out, c.id);
    le::put16(out, 0);
    le::put32(out, size);
    le::put16(out, c.version);
    le::put32(out, size);
    out.insert(out.end(), c.payload.begin(), c.payload.end());
  }
  return out;
}

std::vector<const MapChunk*> MapDocument::chunks_with(std::uint16_t kind) const {
  std::vector<const MapChunk*> out;
  for (const MapChunk& c : chunks)
    if (c.kind == kind) out.push_back(&c);
  return out;
}

ByteSpan MapDocument::payload_of(const OpaqueBlock& block) const {
  if (block.chunk >= chunks.size()) return {};
  return chunks[block.chunk].payload;
}

std::optional<std::vector<std::uint16_t>> MapDocument::height_field() const {
  if (!views.tile_layer) return std::nullopt;
  const std::size_t side = views.tile_layer->side;
  std::vector<std::uint16_t> field(side * side, 0);
  for (const SlotColumn& s : views.slots) {
    if (s.row >= side) continue;
    const std::size_t n = std::min(s.samples.size(), side);
    std::copy_n(s.samples.begin(), n, field.begin() + static_cast<std::ptrdiff_t>(s.row * side));
  }
  return field;
}

}  // namespace rw_map
