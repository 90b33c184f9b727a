// A parsed game map: the container header, every chunk in file order with its
// decoded payload, and the typed views of the kinds this system understands.
// A document is a read model; edits go through the map writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/map/views.hpp"

namespace rw_map {

namespace ids {
inline constexpr std::uint16_t kTileLayer = 0x02;
inline constexpr std::uint16_t kGround = 0x03;
inline constexpr std::uint16_t kMapInfo = 0x04;
inline constexpr std::uint16_t kSlot = 0x06;
inline constexpr std::uint16_t kCreo = 0x0B;
inline constexpr std::uint16_t kObject = 0x0C;
inline constexpr std::uint16_t kWorldObject = 0x1D;
inline constexpr std::uint16_t kSpecial = 0x1E;
inline constexpr std::uint16_t kScatterGrid = 0x1F;
inline constexpr std::uint16_t kScatterTable = 0x20;
inline constexpr std::uint16_t kPortal = 0x23;
inline constexpr std::uint16_t kRegionSeeds = 0x28;
inline constexpr std::uint16_t kBridgeCells = 0x2A;
inline constexpr std::uint16_t kByteList = 0x2C;
inline constexpr std::uint16_t kClanIds = 0x2E;
inline constexpr std::uint16_t kLightmap = 0x35;
inline constexpr std::uint16_t kStartPoints = 0x37;
inline constexpr std::uint16_t kFlaggedCells = 0x38;
inline constexpr std::uint16_t kUnknown3b = 0x3B;
inline constexpr std::uint16_t kCellPatches = 0x3C;
inline constexpr std::uint16_t kSettings = 0x1F40;

// The id of the slot chunk (height row) `row`.
constexpr std::uint32_t slot_id(std::uint16_t row) { return (std::uint32_t{row} << 16) | kSlot; }

// The label of the id's kind (low 16 bits); "0x.." for kinds without one.
std::string chunk_label(std::uint32_t id);
}  // namespace ids

struct MapChunk {
  Bytes payload;  // decoded (inflated)
  std::uint32_t id = 0;
  std::uint16_t index = 0;  // id >> 16: the row of a slot chunk
  std::uint16_t kind = 0;   // id & 0xFFFF
  std::uint16_t version = 0;
  std::uint16_t flags = 0;
  bool operator==(const MapChunk&) const = default;
};

struct ContainerHeader {
  std::uint32_t magic = 0;
  std::uint32_t version = 0;
  std::uint32_t file_type = 0;
  std::uint32_t word3 = 0;  // carried through unchanged
  std::uint32_t word4 = 0;
  bool operator==(const ContainerHeader&) const = default;
};

struct MapNote {
  std::string text;
  std::uint32_t chunk = 0;
  bool operator==(const MapNote&) const = default;
};

// A chunk kept without decoding. Its payload stays in the document's chunk
// list only, at position `chunk`.
struct OpaqueBlock {
  std::string reason;
  std::size_t chunk = 0;
  std::uint32_t id = 0;
  bool operator==(const OpaqueBlock&) const = default;
};

struct UndecodedChunk {
  std::string label;
  std::string note;
  Bytes payload;
  std::uint32_t id = 0;
  bool operator==(const UndecodedChunk&) const = default;
};

struct MapViews {
  std::vector<SlotColumn> slots;
  std::vector<CreoPlacement> creos;
  std::vector<ObjectPlacement> objects;
  std::vector<WorldObjectPlacement> world_objects;
  std::vector<SpecialPlacement> specials;
  std::vector<PortalPlacement> portals;
  std::vector<FlaggedCell> bridge_cells;
  std::vector<FlaggedCell> flagged_cells;
  std::vector<RegionSeed> region_seeds;
  std::vector<StartPoint> start_points;
  std::vector<CellPatch> cell_patches;
  std::vector<OpaqueBlock> opaque;
  std::vector<UndecodedChunk> undecoded;
  std::optional<TileLayer> tile_layer;
  std::optional<ScatterGrid> scatter_grid;
  std::optional<ScatterTable> scatter_table;
  std::optional<ByteList> byte_list;
  std::optional<CountedBytes> clan_ids;
  std::optional<Lightmap> lightmap;
  std::optional<MapSettings> settings;
};

// Notes chunk number `chunk` (of id `id`) as kept opaque.
void push_opaque(MapViews& views, std::uint32_t id, std::string reason, std::size_t chunk);
void push_undecoded(MapViews& views, std::uint32_t id, std::string note, ByteSpan payload);

// The most bytes the decoded chunk payloads of one map may take together.
inline constexpr std::uint64_t kMapPayloadBudget = std::uint64_t{1} << 30;

class MapDocument {
 public:
  std::vector<MapChunk> chunks;
  MapViews views;
  std::vector<MapNote> notes;
  std::string source_path;  // empty for a document parsed from bytes
  std::optional<ContainerHeader> header;

  static rw_core::Result<MapDocument> load(const std::filesystem::path& path);
  // Fails (Limit) when the decoded payloads would pass `payload_budget` bytes
  // together; each chunk is checked before it is inflated.
  static rw_core::Result<MapDocument> parse(ByteSpan bytes, std::uint64_t payload_budget = kMapPayloadBudget);
  // The decoding step of parse: never fails; what does not decode is kept
  // in the views' opaque and undecoded lists.
  static std::pair<MapViews, std::vector<MapNote>> project(const std::vector<MapChunk>& chunks);

  // Every chunk stored uncompressed. Fails (Limit) only for a payload that a
  // descriptor's 32-bit size cannot describe.
  rw_core::Result<Bytes> encode() const;
  std::vector<const MapChunk*> chunks_with(std::uint16_t kind) const;
  // The payload of an opaque block of this document's views.
  ByteSpan payload_of(const OpaqueBlock& block) const;
  // side x side height samples, row-major; absent without a tile layer.
  std::optional<std::vector<std::uint16_t>> height_field() const;
};

}  // namespace rw_map
