// The map project: the editable form of one game map. Bulk terrain chunks sit
// unchanged in the ".rwmap" container, placement chunks are decoded into
// record lists, everything else sits unchanged in the ".rwmap.extra"
// container, and the layout remembers where each source chunk went.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rw/map/document.hpp"

namespace rw_map::project {

inline constexpr std::string_view kFormat = "emberlane.rwmap";
inline constexpr std::uint32_t kFormatVersion = 1;

struct ProjectError {
  enum class Kind : std::uint8_t { Container = 0, Disagree = 1, Version = 2, Layout = 3, Chunk = 4 };
  Kind kind = Kind::Container;
  std::string text;           // Container, Disagree, Layout, Chunk
  std::uint32_t id = 0;       // Chunk
  std::string format;         // Version
  std::uint32_t version = 0;  // Version

  static ProjectError container(std::string text) { return {Kind::Container, std::move(text)}; }
  static ProjectError disagree(std::string text) { return {Kind::Disagree, std::move(text)}; }
  static ProjectError layout(std::string text) { return {Kind::Layout, std::move(text)}; }
  static ProjectError chunk(std::uint32_t id, std::string text) { return {Kind::Chunk, std::move(text), id}; }
  static ProjectError unreadable_version(std::string format, std::uint32_t version) {
    return {Kind::Version, {}, 0, std::move(format), version};
  }

  std::string display() const;
  bool operator==(const ProjectError&) const = default;
};

template <class T>
using ProjectResult = Expected<T, ProjectError>;
// A record codec failure: its message.
template <class T>
using CodecResult = Expected<T, std::string>;

struct StartingBuilding {
  std::uint16_t idLow = 0;
  std::uint16_t idHigh = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t a = 0;
  std::optional<std::uint8_t> extra1;  // versions 2 and 3
  std::optional<std::uint8_t> extra2;  // version 3

  static CodecResult<StartingBuilding> decode(ByteSpan record, std::uint16_t version);
  CodecResult<void> encode(std::uint16_t version, Bytes& out) const;
  bool operator==(const StartingBuilding&) const = default;
};

struct Unit {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t word2 = 0;
  std::uint16_t type = 0;  // the object type
  std::uint16_t npc = 0;   // story NPC id
  std::uint16_t word5 = 0;
  std::uint8_t clan = 0;
  std::optional<std::uint8_t> extra;  // version 5

  static CodecResult<Unit> decode(ByteSpan record, std::uint16_t version);
  CodecResult<void> encode(std::uint16_t version, Bytes& out) const;
  bool operator==(const Unit&) const = default;
};

struct WorldObject {
  std::uint16_t idLow = 0;
  std::uint16_t idHigh = 0;
  std::uint16_t type = 0;
  std::uint16_t pos = 0;
  std::optional<std::uint32_t> script;  // versions 4 to 6
  std::optional<std::uint16_t> extra1;  // versions 5 and 6
  std::optional<std::uint16_t> extra2;  // version 6

  static CodecResult<WorldObject> decode(ByteSpan record, std::uint16_t version);
  CodecResult<void> encode(std::uint16_t version, Bytes& out) const;
  bool operator==(const WorldObject&) const = default;
};

struct Monument {
  std::uint16_t idLow = 0;
  std::uint16_t idHigh = 0;
  std::uint16_t type = 0;
  std::uint16_t x = 0;
  std::uint8_t y = 0;

  static CodecResult<Monument> decode(ByteSpan record, std::uint16_t version);
  CodecResult<void> encode(std::uint16_t version, Bytes& out) const;
  bool operator==(const Monument&) const = default;
};

struct Portal {
  std::uint16_t word0 = 0;  // word0 and word1: the portal's cell
  std::uint16_t word1 = 0;
  std::uint16_t x = 0;
  std::uint16_t prop = 0;  // the portal id

  static CodecResult<Portal> decode(ByteSpan record, std::uint16_t version);
  bool operator==(const Portal&) const = default;
};

struct Region {
  std::uint16_t word0 = 0;
  std::uint16_t word1 = 0;
  std::uint16_t word2 = 0;
  std::uint8_t byte6 = 0;

  static CodecResult<Region> decode(ByteSpan record, std::uint16_t version);
  CodecResult<void> encode(std::uint16_t version, Bytes& out) const;
  bool operator==(const Region&) const = default;
};

struct StartPointRecord {
  std::uint16_t word0 = 0;
  std::uint16_t word1 = 0;
  std::uint32_t word2 = 0;

  static CodecResult<StartPointRecord> decode(ByteSpan record, std::uint16_t version);
  bool operator==(const StartPointRecord&) const = default;
};

// A placement record that appends itself in its on-disk layout.
template <class T>
concept Record = requires(const T& r, std::uint16_t version, Bytes& out) {
  { r.encode(version, out) } -> std::same_as<CodecResult<void>>;
};

using StartingBuildings = std::vector<StartingBuilding>;
using Units = std::vector<Unit>;
using WorldObjects = std::vector<WorldObject>;
using Monuments = std::vector<Monument>;
using Portals = std::vector<Portal>;
using Regions = std::vector<Region>;
using StartPoints = std::vector<StartPointRecord>;
using ClanIds = std::vector<std::uint8_t>;
// The variant's index is its tag.
using EntityRecords =
    std::variant<StartingBuildings, Units, WorldObjects, Monuments, Portals, Regions, StartPoints, ClanIds>;

// Cuts the payload into records of `size` bytes and decodes each; a tail
// shorter than one record is not looked at.
template <class T>
CodecResult<std::vector<T>> decode_records(ByteSpan payload, std::size_t size, std::uint16_t version) {
  std::vector<T> out;
  if (size == 0) return out;
  out.reserve(payload.size() / size);
  for (std::size_t at = 0; at + size <= payload.size(); at += size) {
    auto r = T::decode(payload.subspan(at, size), version);
    if (!r) return unexpected(std::move(r).error());
    out.push_back(std::move(r).value());
  }
  return out;
}

// The payload of records for a chunk id or kind (low 16 bits) and version.
CodecResult<Bytes> encode_body(std::uint32_t id, std::uint16_t version, const EntityRecords& records);

// "fnv1a64:{16 hex digits}:{length}" of an inflated payload.
std::string fingerprint(ByteSpan payload);

struct LayoutEntry {
  enum Place : std::uint8_t { Rwmap = 0, Entity = 1, Extra = 2 };
  std::size_t position = 0;
  std::uint8_t place = Rwmap;  // values above 2 read as Extra
  bool operator==(const LayoutEntry&) const = default;
};

struct StoredChunk {
  Bytes bytes;  // as stored: zlib-compressed when bit 0 of flags is set
  std::uint32_t id = 0;
  std::uint32_t inflated_size = 0;
  std::uint16_t flags = 0;
  std::uint16_t version = 0;
  bool operator==(const StoredChunk&) const = default;
};

struct VerbatimNote {
  std::string message;
  std::uint32_t id = 0;
  std::uint16_t version = 0;
  bool operator==(const VerbatimNote&) const = default;
};

struct EntityChunk {
  EntityRecords records;
  std::uint32_t id = 0;
  std::uint16_t version = 0;
  std::uint16_t flags = 0;
  std::uint32_t inflated_size = 0;
  std::optional<std::size_t> stored;  // the source's compressed bytes among the extra chunks
  std::string fingerprint;            // of the source's inflated payload

  ProjectResult<Bytes> encode_payload() const;
  bool operator==(const EntityChunk&) const = default;
};

struct Project {
  std::string format{kFormat};
  std::uint32_t format_version = kFormatVersion;
  std::array<std::uint32_t, 4> header_words{};  // container version, file type, two more words
  std::vector<LayoutEntry> layout;
  std::vector<EntityChunk> entities;
  std::vector<VerbatimNote> verbatim_notes;
  Bytes rwmap;
  Bytes extra;
};

inline constexpr std::string_view kRwmapName = "the .rwmap container";
inline constexpr std::string_view kExtraName = "the .rwmap.extra container";

ProjectResult<std::uint32_t> count_word(std::size_t n);
// The count word stands in place of the third header word.
ProjectResult<Bytes> write_container(const std::array<std::uint32_t, 4>& header_words, std::uint32_t count,
                                     const std::vector<StoredChunk>& chunks);
ProjectResult<std::vector<StoredChunk>> read_container(ByteSpan bytes, std::string_view name);

// A map (its document and the bytes it was parsed from) as a project.
ProjectResult<Project> split(const MapDocument& document, ByteSpan source);
// A project back into map bytes.
ProjectResult<Bytes> join(const Project& project);

}  // namespace rw_map::project
