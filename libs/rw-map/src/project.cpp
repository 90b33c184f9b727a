#include "rw/map/project.hpp"

#include "codec.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/io/chunkfile.hpp"
#include "rw/map/writer.hpp"

namespace rw_map::project {

namespace le = rw_core::le;

using rw_core::cat;
using rw_core::hex_padded;

namespace {

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

ProjectResult<void> write_chunk(Bytes& out, std::uint32_t id, std::uint16_t flags, std::uint16_t version,
                                std::uint32_t inflated_size, ByteSpan bytes) {
  if (!write_descriptor(out, id, flags, bytes.size(), version, inflated_size))
    return unexpected(ProjectError::chunk(id, "the stored payload is larger than a descriptor can record"));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return {};
}

ProjectResult<void> write_stored(Bytes& out, const StoredChunk& c) {
  return write_chunk(out, c.id, c.flags, c.version, c.inflated_size, c.bytes);
}

}  // namespace

std::string ProjectError::display() const {
  switch (kind) {
    case Kind::Container: return cat("container: ", text);
    case Kind::Disagree: return cat("document and source disagree: ", text);
    case Kind::Version:
      return cat("project format ", quote_text(format), " version ", version, " is not readable (this reader: ",
                 quote_text(kFormat), " up to version ", kFormatVersion, ")");
    case Kind::Layout: return cat("layout: ", text);
    case Kind::Chunk: return cat("chunk 0x", hex_padded(id, 8), ": ", text);
  }
  return text;
}

ProjectResult<std::uint32_t> count_word(std::size_t n) {
  if (n > 0xFFFFFFFFu) return unexpected(ProjectError::container(cat(n, " chunks do not fit a header")));
  return static_cast<std::uint32_t>(n);
}

ProjectResult<Bytes> write_container(const std::array<std::uint32_t, 4>& header_words, std::uint32_t count,
                                     const std::vector<StoredChunk>& chunks) {
  std::size_t total = rw_io::kChunkHeaderSize;
  for (const auto& c : chunks) total += 16 + c.bytes.size();
  Bytes out;
  out.reserve(total);
  for (std::uint32_t w : {rw_io::kChunkMagic, header_words[0], header_words[1], count, header_words[3]})
    le::put32(out, w);
  for (const auto& c : chunks) RW_MAP_TRY(write_stored(out, c));
  return out;
}

ProjectResult<std::vector<StoredChunk>> read_container(ByteSpan bytes, std::string_view name) {
  auto file = rw_io::ChunkFile::parse(bytes);
  if (!file.ok()) return unexpected(ProjectError::container(cat(name, " does not parse: ", file.error().display())));
  if (file->version != 3)
    return unexpected(ProjectError::container(cat(name, " is container version ", file->version, ", not 3")));
  std::vector<StoredChunk> out;
  out.reserve(file->descriptors.size());
  for (const auto& d : file->descriptors) {
    auto stored = file->stored_payload(d, bytes);
    if (!stored.ok()) return unexpected(ProjectError::container(cat(name, ": ", stored.error().display())));
    out.push_back(StoredChunk{std::move(stored).value(), d.id, d.unpacked_size, d.flags, d.version});
  }
  return out;
}

namespace {

enum class ChunkClass { Bulk, Placement, Other };

ChunkClass class_of(std::uint16_t kind) {
  switch (kind) {
    case ids::kTileLayer:
    case ids::kGround:
    case ids::kSlot:
    case ids::kScatterGrid:
    case ids::kScatterTable:
    case ids::kBridgeCells:
    case ids::kLightmap:
    case ids::kFlaggedCells:
    case ids::kCellPatches: return ChunkClass::Bulk;
    case ids::kCreo:
    case ids::kObject:
    case ids::kWorldObject:
    case ids::kSpecial:
    case ids::kPortal:
    case ids::kRegionSeeds:
    case ids::kClanIds:
    case ids::kStartPoints: return ChunkClass::Placement;
    default: return ChunkClass::Other;
  }
}

std::string not_whole(std::size_t n, std::size_t size) {
  return cat(n, " bytes after the prefix are not whole ", size, "-byte records");
}

std::string not_modelled(std::uint16_t v) { return cat("chunk version ", v, " is not modelled"); }

template <class T>
CodecResult<EntityRecords> records_of(ByteSpan body, std::size_t size, std::uint16_t v) {
  auto list = decode_records<T>(body, size, v);
  if (!list) return unexpected(std::move(list).error());
  return EntityRecords(std::move(list).value());
}

// The records of a placement chunk's payload, proven to encode back to it.
CodecResult<EntityRecords> decode_placement(std::uint16_t kind, std::uint16_t v, ByteSpan p) {
  const std::size_t n = p.size();
  CodecResult<EntityRecords> records = unexpected(std::string());
  auto fixed = [&](auto tag, std::optional<std::size_t> size) -> CodecResult<EntityRecords> {
    using T = typename decltype(tag)::type;
    if (!size) return unexpected(not_modelled(v));
    if (n % *size != 0) return unexpected(not_whole(n, *size));
    return records_of<T>(p, *size, v);
  };
  const auto size = record_size(kind, v);
  switch (kind) {
    case ids::kCreo: records = fixed(std::type_identity<StartingBuilding>{}, size); break;
    case ids::kObject: records = fixed(std::type_identity<Unit>{}, size); break;
    case ids::kWorldObject: records = fixed(std::type_identity<WorldObject>{}, size); break;
    case ids::kSpecial: records = fixed(std::type_identity<Monument>{}, size); break;
    case ids::kPortal: records = fixed(std::type_identity<Portal>{}, size); break;
    case ids::kRegionSeeds: {
      if (n < 1) return unexpected(std::string("the u8 count is missing"));
      if ((n - 1) % 7 != 0) return unexpected(not_whole(n - 1, 7));
      if (p[0] != (n - 1) / 7) return unexpected(cat("the count says ", p[0], " records, the payload holds ", (n - 1) / 7));
      records = records_of<Region>(p.subspan(1), 7, v);
      break;
    }
    case ids::kStartPoints: {
      if (n < 4) return unexpected(std::string("the u32 count is missing"));
      if ((n - 4) % 8 != 0) return unexpected(not_whole(n - 4, 8));
      const std::uint32_t count = le::u32(p, 0);
      if (count != (n - 4) / 8) return unexpected(cat("the count says ", count, " records, the payload holds ", (n - 4) / 8));
      records = records_of<StartPointRecord>(p.subspan(4), 8, v);
      break;
    }
    case ids::kClanIds: {
      if (n < 1) return unexpected(std::string("the u8 count is missing"));
      if (p[0] != n - 1) return unexpected(cat("the count says ", p[0], " clan ids, the payload holds ", n - 1));
      records = EntityRecords(ClanIds(p.begin() + 1, p.end()));
      break;
    }
    default: return unexpected(cat("chunk 0x", rw_core::hex(kind), " cannot hold the records it was given"));
  }
  if (!records) return records;
  auto again = encode_body(kind, v, *records);
  if (!again) return unexpected(std::move(again).error());
  if (!std::equal(again->begin(), again->end(), p.begin(), p.end()))
    return unexpected(std::string("the records do not re-encode to the source payload"));
  return records;
}

}  // namespace

ProjectResult<Project> split(const MapDocument& document, ByteSpan source) {
  auto file = rw_io::ChunkFile::parse(source);
  if (!file.ok())
    return unexpected(ProjectError::container(cat("the source does not parse: ", file.error().display())));
  if (file->version != 3)
    return unexpected(ProjectError::container(cat("the source is container version ", file->version, ", not 3")));
  const auto& descriptors = file->descriptors;
  if (descriptors.size() != document.chunks.size())
    return unexpected(ProjectError::disagree(
        cat("the source has ", descriptors.size(), " chunks, the document ", document.chunks.size())));

  Project project;
  project.header_words = {3, file->header_words[0], file->header_words[1], file->header_words[2]};
  std::vector<StoredChunk> bulk;
  std::vector<StoredChunk> extra;
  project.layout.reserve(descriptors.size());

  for (std::size_t j = 0; j < descriptors.size(); ++j) {
    const auto& d = descriptors[j];
    const MapChunk& c = document.chunks[j];
    if (d.id != c.id || d.version != c.version)
      return unexpected(ProjectError::disagree(cat("source chunk 0x", hex_padded(d.id, 8), " v", d.version,
                                                   " is document chunk 0x", hex_padded(c.id, 8), " v", c.version)));
    auto stored_bytes = file->stored_payload(d, source);
    if (!stored_bytes.ok()) return unexpected(ProjectError::container(stored_bytes.error().display()));
    StoredChunk stored{std::move(stored_bytes).value(), d.id, d.unpacked_size, d.flags, d.version};

    const ChunkClass cls = class_of(c.kind);
    if (cls == ChunkClass::Bulk) {
      project.layout.push_back({bulk.size(), LayoutEntry::Rwmap});
      bulk.push_back(std::move(stored));
      continue;
    }
    if (cls == ChunkClass::Placement) {
      auto records = decode_placement(c.kind, c.version, c.payload);
      if (records) {
        EntityChunk entity{std::move(records).value(), d.id, d.version, d.flags, d.unpacked_size, std::nullopt,
                           fingerprint(c.payload)};
        if (d.flags & rw_io::kChunkCompressed) {
          entity.stored = extra.size();
          extra.push_back(std::move(stored));
        }
        project.layout.push_back({project.entities.size(), LayoutEntry::Entity});
        project.entities.push_back(std::move(entity));
        continue;
      }
      project.verbatim_notes.push_back(VerbatimNote{std::move(records).error(), d.id, d.version});
    }
    project.layout.push_back({extra.size(), LayoutEntry::Extra});
    extra.push_back(std::move(stored));
  }

  auto bulk_count = count_word(bulk.size());
  if (!bulk_count) return unexpected(std::move(bulk_count).error());
  auto rwmap = write_container(project.header_words, *bulk_count, bulk);
  if (!rwmap) return unexpected(std::move(rwmap).error());
  project.rwmap = std::move(rwmap).value();
  auto extra_count = count_word(extra.size());
  if (!extra_count) return unexpected(std::move(extra_count).error());
  auto extra_bytes = write_container(project.header_words, *extra_count, extra);
  if (!extra_bytes) return unexpected(std::move(extra_bytes).error());
  project.extra = std::move(extra_bytes).value();
  return project;
}

namespace {

// The payload stored as a fresh zlib stream through the chunk container's
// own compression; returns the stored bytes and the inflated size recorded.
ProjectResult<std::pair<Bytes, std::uint32_t>> recompress(const EntityChunk& e, ByteSpan payload) {
  auto scratch = write_container({3, 1, 0, 0}, 1, {StoredChunk{{}, e.id, 0, e.flags, e.version}});
  if (!scratch) return unexpected(std::move(scratch).error());
  auto file = rw_io::ChunkFile::parse(*scratch);
  if (!file.ok()) return unexpected(ProjectError::container(cat("scratch container: ", file.error().display())));
  auto stored = file->set_payload(0, payload);
  if (!stored.ok())
    return unexpected(ProjectError::chunk(e.id, cat("recompression failed: ", stored.error().display())));
  return std::pair<Bytes, std::uint32_t>{std::move(stored).value(), file->descriptors[0].unpacked_size};
}

ProjectResult<void> write_entity(Bytes& out, const EntityChunk& e, const std::vector<StoredChunk>& extra) {
  auto payload = e.encode_payload();
  if (!payload) return unexpected(std::move(payload).error());
  if (!(e.flags & rw_io::kChunkCompressed)) return write_chunk(out, e.id, e.flags, e.version, e.inflated_size, *payload);
  // Unchanged records: the source's own compressed bytes.
  if (e.stored && *e.stored < extra.size() && extra[*e.stored].id == e.id && fingerprint(*payload) == e.fingerprint) {
    const StoredChunk& s = extra[*e.stored];
    return write_chunk(out, e.id, s.flags, s.version, s.inflated_size, s.bytes);
  }
  auto fresh = recompress(e, *payload);
  if (!fresh) return unexpected(std::move(fresh).error());
  return write_chunk(out, e.id, e.flags, e.version, fresh->second, fresh->first);
}

}  // namespace

ProjectResult<Bytes> join(const Project& project) {
  if (project.format != kFormat || project.format_version >= 2)
    return unexpected(ProjectError::unreadable_version(project.format, project.format_version));
  auto rwmap = read_container(project.rwmap, kRwmapName);
  if (!rwmap) return unexpected(std::move(rwmap).error());
  auto extra = read_container(project.extra, kExtraName);
  if (!extra) return unexpected(std::move(extra).error());

  Bytes out;
  out.reserve(project.rwmap.size() + project.extra.size());
  le::put32(out, rw_io::kChunkMagic);
  for (std::uint32_t w : project.header_words) le::put32(out, w);

  for (std::size_t n = 0; n < project.layout.size(); ++n) {
    const LayoutEntry& entry = project.layout[n];
    auto missing = [&](const char* what, std::size_t has) {
      return unexpected(ProjectError::layout(cat("entry ", n, " names ", what, " #", entry.position, ", which has ", has)));
    };
    if (entry.place == LayoutEntry::Rwmap) {
      if (entry.position >= rwmap->size()) return missing(".rwmap chunk", rwmap->size());
      RW_MAP_TRY(write_stored(out, (*rwmap)[entry.position]));
    } else if (entry.place == LayoutEntry::Entity) {
      if (entry.position >= project.entities.size()) return missing("entity chunk", project.entities.size());
      RW_MAP_TRY(write_entity(out, project.entities[entry.position], *extra));
    } else {
      if (entry.position >= extra->size()) return missing(".rwmap.extra chunk", extra->size());
      RW_MAP_TRY(write_stored(out, (*extra)[entry.position]));
    }
  }
  return out;
}

}  // namespace rw_map::project
