#include "rw/map/writer.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "rw/core/debug.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/io/chunkfile.hpp"

namespace rw_map {

namespace le = rw_core::le;

using rw_core::cat;
using rw_core::hex;
using rw_core::hex_padded;
using Kind = WriteError::Kind;

namespace {
std::string id8(std::uint32_t id) { return cat("0x", hex_padded(id, 8)); }
WriteError make(Kind kind, std::string text) { return WriteError{kind, std::move(text)}; }
}  // namespace

WriteError WriteError::no_header() { return make(Kind::NoHeader, "the document has no container header"); }
WriteError WriteError::magic(std::uint32_t found) {
  return make(Kind::Magic, cat("header magic ", id8(found), " is not ", id8(rw_io::kChunkMagic)));
}
WriteError WriteError::container_version(std::uint32_t found) {
  return make(Kind::ContainerVersion, cat("container version ", found, " is not 3 (maps are v3)"));
}
WriteError WriteError::file_type(std::uint32_t found) {
  return make(Kind::FileType, cat("header fileType ", found, " is not 1"));
}
WriteError WriteError::no_tile_layer() { return make(Kind::NoTileLayer, "the map carries no tile layer (chunk 0x2)"); }
WriteError WriteError::tile_layer_size(std::uint16_t side, std::size_t length, std::uint64_t needed) {
  return make(Kind::TileLayerSize,
              cat("tile layer declares side ", side, ": payload is ", length, " bytes, needs ", needed));
}
WriteError WriteError::slot_before_tile_layer(std::uint32_t id) {
  return make(Kind::SlotBeforeTileLayer,
              cat("chunk ", id8(id), " precedes the tile layer; its size depends on the map side"));
}
WriteError WriteError::height_row_size(std::uint16_t row, std::size_t length, std::uint64_t needed) {
  return make(Kind::HeightRowSize,
              cat("height row ", row, " is ", length, " bytes, needs ", needed, " (side samples of u16)"));
}
WriteError WriteError::cell_outside(std::uint16_t x, std::uint16_t y, std::uint16_t side) {
  return make(Kind::CellOutside, cat("cell (", x, ", ", y, ") is outside the ", side, "-cell map"));
}
WriteError WriteError::no_height_row(std::uint16_t row) {
  return make(Kind::NoHeightRow, cat("the map carries no height row ", row, " (chunk 0x", hex(row), "0006)"));
}
WriteError WriteError::no_chunk(std::uint32_t id, std::uint16_t version) {
  return make(Kind::NoChunk, cat("the map carries no chunk ", id8(id), " version ", version));
}
WriteError WriteError::duplicate_chunk_edit(std::uint32_t id) {
  return make(Kind::DuplicateChunkEdit, cat("two chunk edits name chunk ", id8(id)));
}
WriteError WriteError::add_existing(std::uint32_t id) {
  return make(Kind::AddExisting, cat("chunk ", id8(id), " is already in the map; replace it instead of adding it"));
}
WriteError WriteError::cell_and_chunk_edit(std::uint32_t id) {
  return make(Kind::CellAndChunkEdit, cat("chunk ", id8(id), " is named by a cell edit and a chunk edit"));
}
WriteError WriteError::reread(std::string text) {
  return make(Kind::Reread, cat("the written map does not re-read: ", text));
}

WriteResult<Bytes> encode_stored(ByteSpan payload, bool compress) {
  if (!compress) return Bytes(payload.begin(), payload.end());
  auto z = rw_io::zlib_compress(payload);
  if (!z.ok()) return unexpected(WriteError::reread(z.error().context().front()));
  return std::move(z).value();
}

WriteResult<std::uint32_t> payload_len_word(std::size_t length) {
  if (length > 0xFFFFFFFFu) return unexpected(WriteError::reread("a payload is larger than a descriptor can record"));
  return static_cast<std::uint32_t>(length);
}

WriteResult<void> write_descriptor(Bytes& out, std::uint32_t id, std::uint16_t flags, std::size_t stored_length,
                                   std::uint16_t version, std::uint32_t unpacked) {
  auto size = payload_len_word(stored_length);
  if (!size) return unexpected(std::move(size).error());
  le::put32(out, id);
  le::put16(out, flags);
  le::put32(out, *size);
  le::put16(out, version);
  le::put32(out, unpacked);
  return {};
}

namespace {

WriteResult<rw_io::ChunkFile> parse_source(ByteSpan source, std::size_t document_chunks) {
  auto file = rw_io::ChunkFile::parse(source);
  if (!file.ok()) return unexpected(WriteError::reread(cat("the source does not parse: ", file.error().display())));
  if (file->descriptors.size() != document_chunks)
    return unexpected(
        WriteError::reread(cat("the source has ", file->descriptors.size(), " chunks, the document ", document_chunks)));
  return std::move(file).value();
}

void put_header(Bytes& out, const rw_io::ChunkFile& file) {
  le::put32(out, file.magic);
  le::put32(out, file.version);
  for (std::uint32_t w : file.header_words) le::put32(out, w);
}

// Appends a chunk's stored bytes, taken from the source as they are.
WriteResult<void> copy_stored(Bytes& out, const rw_io::ChunkFile& file, const rw_io::ChunkDescriptor& d,
                              ByteSpan source) {
  auto stored = file.stored_payload(d, source);
  if (!stored.ok()) return unexpected(WriteError::reread(stored.error().display()));
  out.insert(out.end(), stored->begin(), stored->end());
  return {};
}

std::uint64_t count_differing(ByteSpan a, ByteSpan b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < common; ++i) n += a[i] != b[i];
  const std::uint64_t extra = std::max(a.size(), b.size()) - common;
  return n > std::numeric_limits<std::uint64_t>::max() - extra ? std::numeric_limits<std::uint64_t>::max() : n + extra;
}

std::uint32_t cell_chunk_id(const MapEdit& e) {
  if (const auto* h = std::get_if<HeightEdit>(&e)) return ids::slot_id(h->y);
  return ids::kTileLayer;
}

template <class T>
std::string optional_text(const std::optional<T>& v) {
  return rw_core::debug::to_debug(v);
}

}  // namespace

WriteResult<Bytes> MapWriter::write_verbatim(ByteSpan source) const {
  auto parsed = parse_source(source, doc_.chunks.size());
  if (!parsed) return unexpected(std::move(parsed).error());
  const rw_io::ChunkFile& file = *parsed;
  Bytes out;
  out.reserve(source.size());
  put_header(out, file);
  for (std::size_t i = 0; i < file.descriptors.size(); ++i) {
    const auto& d = file.descriptors[i];
    const MapChunk& c = doc_.chunks[i];
    if (file.version == 2) {
      // A version-2 container keeps its 12-byte descriptors.
      le::put16(out, static_cast<std::uint16_t>(c.id));
      le::put16(out, d.extra);
      le::put16(out, d.flags);
      le::put32(out, d.stored_size);
      le::put16(out, c.version);
    } else {
      auto st = write_descriptor(out, c.id, d.flags, d.stored_size, c.version, d.unpacked_size);
      if (!st) return unexpected(std::move(st).error());
    }
    RW_MAP_TRY(copy_stored(out, file, d, source));
  }
  return out;
}

WriteResult<MappedWrite> MapWriter::write_with_chunks(ByteSpan source, const std::vector<MapEdit>& cells,
                                                      const std::vector<ChunkEdit>& chunk_edits) const {
  // 1. The document.
  if (!doc_.header) return unexpected(WriteError::no_header());
  const ContainerHeader& h = *doc_.header;
  if (h.magic != rw_io::kChunkMagic) return unexpected(WriteError::magic(h.magic));
  if (h.version != 3) return unexpected(WriteError::container_version(h.version));
  if (h.file_type != 1) return unexpected(WriteError::file_type(h.file_type));

  // 2. The tile layer and the height rows sized by it.
  const auto& chunks = doc_.chunks;
  const auto first_tile = std::find_if(chunks.begin(), chunks.end(),
                                       [](const MapChunk& c) { return c.kind == ids::kTileLayer; });
  if (first_tile == chunks.end() || first_tile->payload.size() < 2) return unexpected(WriteError::no_tile_layer());
  const std::uint16_t side = le::u16(first_tile->payload, 0);
  const std::uint64_t expected = std::uint64_t{side} * side + 3;
  const std::uint64_t row_bytes = std::uint64_t{side} * 2;
  bool after_tile = false;
  for (const MapChunk& c : chunks) {
    if (&c == &*first_tile) after_tile = true;
    if (c.kind == ids::kSlot && !after_tile) return unexpected(WriteError::slot_before_tile_layer(c.id));
    if (c.kind == ids::kTileLayer && c.payload.size() != expected)
      return unexpected(WriteError::tile_layer_size(side, c.payload.size(), expected));
    if (c.kind == ids::kSlot && c.payload.size() != row_bytes)
      return unexpected(WriteError::height_row_size(c.index, c.payload.size(), row_bytes));
  }

  // 3. The source.
  auto parsed = parse_source(source, chunks.size());
  if (!parsed) return unexpected(std::move(parsed).error());
  rw_io::ChunkFile file = std::move(parsed).value();

  // 4. Cell edits, into working copies keyed by chunk position.
  std::map<std::size_t, Bytes> working;
  auto find_id = [&](std::uint32_t id) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < chunks.size(); ++i)
      if (chunks[i].id == id) return i;
    return std::nullopt;
  };
  for (const MapEdit& e : cells) {
    const bool height = std::holds_alternative<HeightEdit>(e);
    const std::uint16_t x = height ? std::get<HeightEdit>(e).x : std::get<TileEdit>(e).x;
    const std::uint16_t y = height ? std::get<HeightEdit>(e).y : std::get<TileEdit>(e).y;
    if (x >= side || y >= side) return unexpected(WriteError::cell_outside(x, y, side));
    const auto at = find_id(cell_chunk_id(e));
    if (!at) return unexpected(height ? WriteError::no_height_row(y) : WriteError::no_tile_layer());
    auto [it, fresh] = working.try_emplace(*at);
    if (fresh) it->second = chunks[*at].payload;
    Bytes& copy = it->second;
    if (height) {
      const std::size_t pos = std::size_t{x} * 2;
      if (copy.size() < pos + 2) return unexpected(WriteError::height_row_size(y, copy.size(), row_bytes));
      const std::uint16_t v = std::get<HeightEdit>(e).value;
      copy[pos] = static_cast<std::uint8_t>(v);
      copy[pos + 1] = static_cast<std::uint8_t>(v >> 8);
    } else {
      const std::size_t pos = 3 + std::size_t{y} * side + x;
      if (pos >= copy.size()) return unexpected(WriteError::tile_layer_size(side, copy.size(), pos + 1));
      copy[pos] = std::get<TileEdit>(e).value;
    }
  }

  // 5. Chunk edits.
  std::vector<const ReplaceChunk*> replaces;
  std::vector<const AddChunk*> adds;
  for (const ChunkEdit& e : chunk_edits) {
    if (const auto* r = std::get_if<ReplaceChunk>(&e)) {
      for (const auto* earlier : replaces)
        if (earlier->id == r->id && earlier->expect_version == r->expect_version)
          return unexpected(WriteError::duplicate_chunk_edit(r->id));
      bool found = false;
      for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].id != r->id || chunks[i].version != r->expect_version) continue;
        found = true;
        if (working.count(i)) return unexpected(WriteError::cell_and_chunk_edit(r->id));
      }
      if (!found) return unexpected(WriteError::no_chunk(r->id, r->expect_version));
      replaces.push_back(r);
    } else {
      const auto& a = std::get<AddChunk>(e);
      for (const auto* earlier : adds)
        if (earlier->id == a.id) return unexpected(WriteError::duplicate_chunk_edit(a.id));
      if (find_id(a.id)) return unexpected(WriteError::add_existing(a.id));
      adds.push_back(&a);
    }
  }

  // 6. Output: every source chunk, in order.
  MappedWrite result;
  Bytes& out = result.bytes;
  out.reserve(source.size());
  put_header(out, file);
  auto write_new = [&](std::uint32_t id, std::uint16_t flags, std::uint16_t version, ByteSpan payload,
                       bool compress) -> WriteResult<void> {
    auto stored = encode_stored(payload, compress);
    if (!stored) return unexpected(std::move(stored).error());
    std::uint32_t unpacked = 0;
    if (compress) {
      auto w = payload_len_word(payload.size());
      if (!w) return unexpected(std::move(w).error());
      unpacked = *w;
    }
    RW_MAP_TRY(write_descriptor(out, id, flags, stored->size(), version, unpacked));
    out.insert(out.end(), stored->begin(), stored->end());
    result.changed.push_back(id);
    return {};
  };
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const rw_io::ChunkDescriptor& d = file.descriptors[i];
    const ReplaceChunk* replace = nullptr;
    for (const auto* r : replaces)
      if (r->id == chunks[i].id && r->expect_version == chunks[i].version) replace = r;
    const bool source_compressed = (d.flags & rw_io::kChunkCompressed) != 0;
    if (replace && !(replace->compress == source_compressed && replace->version == d.version &&
                     replace->payload == chunks[i].payload)) {
      const auto flags = static_cast<std::uint16_t>((d.flags & ~rw_io::kChunkCompressed) |
                                                    (replace->compress ? rw_io::kChunkCompressed : 0));
      RW_MAP_TRY(write_new(d.id, flags, replace->version, replace->payload, replace->compress));
    } else if (auto w = working.find(i); w != working.end()) {
      auto stored = file.set_payload(i, w->second);
      if (!stored.ok()) return unexpected(WriteError::reread(stored.error().display()));
      const auto& nd = file.descriptors[i];
      RW_MAP_TRY(write_descriptor(out, nd.id, nd.flags, stored->size(), nd.version, nd.unpacked_size));
      out.insert(out.end(), stored->begin(), stored->end());
      result.changed.push_back(nd.id);
    } else {
      RW_MAP_TRY(write_descriptor(out, d.id, d.flags, d.stored_size, d.version, d.unpacked_size));
      RW_MAP_TRY(copy_stored(out, file, d, source));
    }
  }
  // 7. Added chunks.
  for (const AddChunk* a : adds)
    RW_MAP_TRY(write_new(a->id, a->compress ? rw_io::kChunkCompressed : 0, a->version, a->payload, a->compress));

  // 8, 9.
  result.differing = count_differing(source, out);
  RW_MAP_TRY(verify(out, cells, chunk_edits, side));
  return result;
}

WriteResult<void> MapWriter::verify(ByteSpan written, const std::vector<MapEdit>& cells,
                                    const std::vector<ChunkEdit>& chunk_edits, std::uint16_t side) const {
  auto parsed = MapDocument::parse(written);
  if (!parsed.ok())
    return unexpected(WriteError::reread(cat("the written map does not parse: ", parsed.error().display())));
  const MapDocument& w = *parsed;
  std::vector<const AddChunk*> adds;
  for (const ChunkEdit& e : chunk_edits)
    if (const auto* a = std::get_if<AddChunk>(&e)) adds.push_back(a);
  const std::size_t p = doc_.chunks.size();
  if (w.chunks.size() != p + adds.size())
    return unexpected(WriteError::reread(
        cat("the written map has ", w.chunks.size(), " chunks, the source ", p, " plus ", adds.size(), " added")));

  std::vector<std::uint32_t> touched;
  for (const MapEdit& e : cells) touched.push_back(cell_chunk_id(e));

  for (std::size_t i = 0; i < p; ++i) {
    const MapChunk& s = doc_.chunks[i];
    const MapChunk& n = w.chunks[i];
    const ReplaceChunk* replace = nullptr;
    for (const ChunkEdit& e : chunk_edits)
      if (const auto* r = std::get_if<ReplaceChunk>(&e); r && r->id == s.id && r->expect_version == s.version)
        replace = r;
    if (replace) {
      if (n.id != s.id || n.version != replace->version || n.payload != replace->payload)
        return unexpected(WriteError::reread(cat("chunk ", id8(n.id), " reads v", n.version, " with ",
                                                 n.payload.size(), " byte(s), wrote v", replace->version, " with ",
                                                 replace->payload.size())));
      continue;
    }
    if (n.id != s.id || n.version != s.version)
      return unexpected(WriteError::reread(cat("chunk ", id8(s.id), " became ", id8(n.id), " v", n.version)));
    if (std::find(touched.begin(), touched.end(), s.id) != touched.end()) continue;
    if (n.payload != s.payload)
      return unexpected(WriteError::reread(cat("chunk ", id8(n.id), " changed although no edit touched it")));
  }

  for (std::size_t k = 0; k < adds.size(); ++k) {
    const AddChunk& a = *adds[k];
    if (p + k >= w.chunks.size())
      return unexpected(WriteError::reread(cat("the added chunk ", id8(a.id), " is missing")));
    const MapChunk& n = w.chunks[p + k];
    if (n.id != a.id || n.version != a.version || n.payload != a.payload)
      return unexpected(
          WriteError::reread(cat("the added chunk ", id8(a.id), " reads ", id8(n.id), " v", n.version)));
  }

  for (const MapEdit& e : cells) {
    if (const auto* t = std::get_if<TileEdit>(&e)) {
      if (!w.views.tile_layer) return unexpected(WriteError::no_tile_layer());
      const TileLayer& tl = *w.views.tile_layer;
      const std::size_t at = std::size_t{t->y} * tl.side + t->x;
      std::optional<std::uint8_t> read;
      if (at < tl.tiles.size()) read = tl.tiles[at];
      if (read != t->value)
        return unexpected(WriteError::reread(
            cat("tile (", t->x, ", ", t->y, ") reads ", optional_text(read), ", wrote ", t->value)));
      if (tl.side != side) return unexpected(WriteError::reread("the side changed"));
    } else {
      const auto& hgt = std::get<HeightEdit>(e);
      const auto it = std::find_if(w.chunks.begin(), w.chunks.end(),
                                   [&](const MapChunk& c) { return c.id == ids::slot_id(hgt.y); });
      if (it == w.chunks.end()) return unexpected(WriteError::no_height_row(hgt.y));
      std::optional<std::uint16_t> read;
      const std::size_t pos = std::size_t{hgt.x} * 2;
      if (it->payload.size() >= pos + 2) read = le::u16(it->payload, pos);
      if (read != hgt.value)
        return unexpected(WriteError::reread(
            cat("height (", hgt.x, ", ", hgt.y, ") reads ", optional_text(read), ", wrote ", hgt.value)));
    }
  }
  return {};
}

}  // namespace rw_map
