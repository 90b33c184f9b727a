// Writes a parsed map back out: untouched chunks exactly as stored, edited
// and added chunks anew, and proves the result by parsing it again.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "rw/map/document.hpp"

namespace rw_map {

// The height sample at column x of height row y (slot chunk (y << 16) | 6).
struct HeightEdit {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t value = 0;
};
// The tile byte of cell (x, y) in the tile layer (chunk 2).
struct TileEdit {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t value = 0;
};
using MapEdit = std::variant<HeightEdit, TileEdit>;

// Replaces the document chunk with this id and version `expect_version`.
struct ReplaceChunk {
  Bytes payload;  // decoded
  std::uint32_t id = 0;
  std::uint16_t expect_version = 0;
  std::uint16_t version = 0;
  bool compress = false;
};
// Adds a chunk after all source chunks.
struct AddChunk {
  Bytes payload;
  std::uint32_t id = 0;
  std::uint16_t version = 0;
  bool compress = false;
};
using ChunkEdit = std::variant<ReplaceChunk, AddChunk>;

struct MappedWrite {
  Bytes bytes;
  std::vector<std::uint32_t> changed;  // ids whose stored bytes were produced anew
  std::uint64_t differing = 0;         // positions that differ from the source
};

struct WriteError {
  enum class Kind : std::uint8_t {
    NoHeader = 0,
    Magic = 1,
    ContainerVersion = 2,
    FileType = 3,
    NoTileLayer = 4,
    TileLayerSize = 5,
    SlotBeforeTileLayer = 6,
    HeightRowSize = 7,
    CellOutside = 8,
    NoHeightRow = 9,
    NoChunk = 10,
    DuplicateChunkEdit = 11,
    AddExisting = 12,
    CellAndChunkEdit = 13,
    Reread = 14,
  };
  Kind kind = Kind::Reread;
  std::string text;  // as shown to the user

  static WriteError no_header();
  static WriteError magic(std::uint32_t found);
  static WriteError container_version(std::uint32_t found);
  static WriteError file_type(std::uint32_t found);
  static WriteError no_tile_layer();
  static WriteError tile_layer_size(std::uint16_t side, std::size_t length, std::uint64_t needed);
  static WriteError slot_before_tile_layer(std::uint32_t id);
  static WriteError height_row_size(std::uint16_t row, std::size_t length, std::uint64_t needed);
  static WriteError cell_outside(std::uint16_t x, std::uint16_t y, std::uint16_t side);
  static WriteError no_height_row(std::uint16_t row);
  static WriteError no_chunk(std::uint32_t id, std::uint16_t version);
  static WriteError duplicate_chunk_edit(std::uint32_t id);
  static WriteError add_existing(std::uint32_t id);
  static WriteError cell_and_chunk_edit(std::uint32_t id);
  static WriteError reread(std::string text);

  const std::string& display() const noexcept { return text; }
  bool operator==(const WriteError&) const = default;
};

template <class T>
using WriteResult = Expected<T, WriteError>;

// A copy of the payload, or its zlib stream at level 6.
WriteResult<Bytes> encode_stored(ByteSpan payload, bool compress);
// The length as a descriptor's 32-bit size word.
WriteResult<std::uint32_t> payload_len_word(std::size_t length);
// Appends a 16-byte descriptor.
WriteResult<void> write_descriptor(Bytes& out, std::uint32_t id, std::uint16_t flags, std::size_t stored_length,
                                   std::uint16_t version, std::uint32_t unpacked);

class MapWriter {
 public:
  explicit MapWriter(const MapDocument& document) : doc_(document) {}

  // The source rewritten chunk by chunk as stored: byte for byte the source.
  WriteResult<Bytes> write_verbatim(ByteSpan source) const;
  WriteResult<MappedWrite> write_with_chunks(ByteSpan source, const std::vector<MapEdit>& cells,
                                             const std::vector<ChunkEdit>& chunks) const;
  // Parses the written bytes and checks them against the document and edits.
  WriteResult<void> verify(ByteSpan written, const std::vector<MapEdit>& cells,
                           const std::vector<ChunkEdit>& chunks, std::uint16_t side) const;

 private:
  const MapDocument& doc_;
};

}  // namespace rw_map
