// Typed views of the map chunk kinds this system decodes. Every parser works
// on one decoded chunk payload (or one record of it) and knows nothing of the
// container; it takes the chunk id only to name it in a ViewError.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rw/map/expected.hpp"

namespace rw_map {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

struct ViewError {
  std::string label;    // the view as messages name it: "slot", "lightmap prefix"
  std::string message;
  std::uint32_t chunk = 0;

  // "map {label} payload too short for {field}: need {need}, have {have}"
  static ViewError too_short(std::uint32_t chunk, std::string label, std::string_view field, std::uint64_t need,
                             std::uint64_t have);
  bool operator==(const ViewError&) const = default;
};

template <class T>
using ViewResult = Expected<T, ViewError>;

struct TileLayer {
  std::uint16_t side = 0;
  std::uint8_t flags = 0;
  Bytes tiles;  // side x side, row after row

  static ViewResult<TileLayer> parse(std::uint32_t chunk, ByteSpan payload);
  bool operator==(const TileLayer&) const = default;
};

struct SlotColumn {
  std::vector<std::uint16_t> samples;
  std::uint16_t row = 0;

  static ViewResult<SlotColumn> parse(std::uint32_t chunk, std::uint16_t row, std::size_t count, ByteSpan payload);
  bool operator==(const SlotColumn&) const = default;
};

struct CreoPlacement {
  std::uint16_t idLow = 0;
  std::uint16_t idHigh = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t a = 0;
  std::optional<std::uint8_t> extra1;
  std::optional<std::uint8_t> extra2;

  static ViewResult<CreoPlacement> parse(std::uint32_t chunk, ByteSpan record);
  bool operator==(const CreoPlacement&) const = default;
};

struct ObjectPlacement {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t word2 = 0;
  std::uint16_t type = 0;  // the object type
  std::uint16_t npc = 0;
  std::uint16_t word5 = 0;
  Bytes rest;  // the record's bytes after offset 12

  static ViewResult<ObjectPlacement> parse_at(std::uint32_t chunk, ByteSpan payload, std::size_t offset,
                                              std::size_t size);
  // The game's loaders pass over placements of these types.
  bool is_loader_skipped() const noexcept;
  bool operator==(const ObjectPlacement&) const = default;
};

struct WorldObjectPlacement {
  std::uint16_t idLow = 0;
  std::uint16_t idHigh = 0;
  std::uint16_t type = 0;
  std::uint16_t pos = 0;
  std::optional<std::uint32_t> script;
  std::optional<std::uint16_t> extra1;
  std::optional<std::uint16_t> extra2;
  std::uint8_t version = 0;  // the chunk version, held at 255

  static ViewResult<WorldObjectPlacement> parse_at(std::uint32_t chunk, ByteSpan payload, std::size_t offset,
                                                   std::size_t size, std::uint16_t chunk_version);
  // The error of a record of `length` bytes, too short for `pos`.
  static ViewError short_error(std::uint32_t chunk, std::size_t length);
  bool operator==(const WorldObjectPlacement&) const = default;
};

struct SpecialPlacement {
  std::uint16_t idLow = 0;
  std::uint16_t idHigh = 0;
  std::uint16_t type = 0;
  std::uint16_t x = 0;
  std::uint8_t y = 0;

  static ViewResult<SpecialPlacement> parse(std::uint32_t chunk, ByteSpan record);
  bool operator==(const SpecialPlacement&) const = default;
};

struct PortalPlacement {
  std::uint32_t cell = 0;
  std::uint16_t x = 0;
  std::uint16_t prop = 0;

  static ViewResult<PortalPlacement> parse(std::uint32_t chunk, ByteSpan record);
  bool operator==(const PortalPlacement&) const = default;
};

struct FlaggedCell {
  std::uint16_t low = 0;
  std::uint16_t high = 0;
  bool operator==(const FlaggedCell&) const = default;
};

struct RegionSeed {
  std::uint16_t word0 = 0;
  std::uint16_t word1 = 0;
  std::uint16_t word2 = 0;
  std::uint8_t byte6 = 0;
  bool operator==(const RegionSeed&) const = default;
};

struct StartPoint {
  std::uint16_t word0 = 0;
  std::uint16_t word1 = 0;
  std::uint32_t word2 = 0;
  bool operator==(const StartPoint&) const = default;
};

// Rows of 1,024 one-byte cells; a cell indexes the scatter table (0: none).
struct ScatterGrid {
  Bytes cells;
  std::uint32_t width = 1024;
  std::size_t rows = 0;

  static ScatterGrid from_payload(ByteSpan payload);
  bool operator==(const ScatterGrid&) const = default;
};

struct ScatterRecord {
  std::array<std::uint16_t, 30> object_types{};
  std::array<std::uint8_t, 30> weights{};  // 0: empty slot

  static ViewResult<ScatterRecord> parse(std::uint32_t chunk, ByteSpan payload, std::size_t offset);
  bool operator==(const ScatterRecord&) const = default;
};

struct ScatterTable {
  std::vector<ScatterRecord> records;
  std::uint32_t record_size = 90;

  static ViewResult<ScatterTable> parse(std::uint32_t chunk, ByteSpan payload);
  bool operator==(const ScatterTable&) const = default;
};

struct ByteList {
  Bytes bytes;

  static ViewResult<ByteList> parse(std::uint32_t chunk, ByteSpan payload);
  bool operator==(const ByteList&) const = default;
};

struct CountedBytes {
  std::uint8_t count = 0;  // as stored
  Bytes bytes;             // at most `count`

  static ViewResult<CountedBytes> parse(std::uint32_t chunk, std::string_view label, ByteSpan payload);
  bool operator==(const CountedBytes&) const = default;
};

struct CellPatch {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t value = 0;

  static ViewResult<CellPatch> parse(std::uint32_t chunk, ByteSpan record);
  static ViewResult<std::vector<CellPatch>> parse_payload(std::uint32_t chunk, ByteSpan payload);
  bool operator==(const CellPatch&) const = default;
};

struct MapSettings {
  bool present = false;
  std::uint8_t first = 0;
  std::optional<std::uint8_t> second;
  std::uint16_t first_wide = 0;
  std::uint16_t third = 100;

  static ViewResult<MapSettings> parse(std::uint32_t chunk, ByteSpan payload);
  bool operator==(const MapSettings&) const = default;
};

struct Marker {
  std::uint16_t word0 = 0;
  std::uint16_t word1 = 0;
  std::uint16_t word2 = 0;
  std::string tag1;  // empty unless the prefix is tagged
  std::string tag2;
  bool operator==(const Marker&) const = default;
};

using MarkerGroup = std::vector<Marker>;
struct SeatSections;

struct LightmapPrefix {
  std::vector<MarkerGroup> groups;
  bool tagged = false;

  static ViewResult<LightmapPrefix> parse(std::uint32_t chunk, ByteSpan prefix, bool tagged);

  // The groups read as the seat layout; refers into this prefix.
  std::optional<SeatSections> sections() const;
  // The markers of the seats, in file order; refers into this prefix.
  std::vector<const Marker*> seats() const;
  bool operator==(const LightmapPrefix&) const = default;
};

// Sections of a light map prefix, each a run of groups referred to (not
// copied); valid as long as the prefix they came from.
struct SeatSections {
  std::vector<std::span<const Marker>> two;    // empty or 2 groups
  std::vector<std::span<const Marker>> three;  // empty or 3 groups
  std::vector<std::span<const Marker>> four;   // empty or 4 groups
  std::span<const Marker> header;              // the first group of a tagged prefix
};

// One UTF-16 tag of a tagged prefix at `pos`: the text and the position after it.
ViewResult<std::pair<std::string, std::size_t>> read_tag(std::uint32_t chunk, ByteSpan prefix, std::size_t pos);

struct Lightmap {
  Bytes prefix_bytes;
  Bytes pixels;  // 3 x width x height
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::optional<LightmapPrefix> prefix;

  // Finds the one prefix length after which a width/height pair closes the
  // payload; the prefix is left undecoded.
  static ViewResult<Lightmap> parse(std::uint32_t chunk, ByteSpan payload);
  // As parse, with the prefix decoded (tagged above chunk version 3); nothing
  // when no unique pair closes the payload.
  static std::optional<Lightmap> parse_versioned(std::uint32_t chunk, std::uint16_t chunk_version, ByteSpan payload);
  bool operator==(const Lightmap&) const = default;
};

}  // namespace rw_map
