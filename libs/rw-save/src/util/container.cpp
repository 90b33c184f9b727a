#include "util/container.hpp"

#include "util/bytes.hpp"

namespace rw_save::util {

Result<std::vector<SaveChunk>> inflate_chunks(const rw_io::ChunkFile& file, ByteView bytes) {
  std::vector<SaveChunk> chunks;
  chunks.reserve(file.descriptors.size());
  for (const rw_io::ChunkDescriptor& d : file.descriptors) {
    auto payload = file.payload(d, bytes);
    if (!payload.ok()) {
      // The layer names the chunk itself when inflating fails; the line is
      // added only where it is not there yet.
      Error e = std::move(payload).error();
      std::string line = chunk_line(d.id, d.version, "payload");
      if (e.context().empty() || e.context().back() != line) e.context(std::move(line));
      return e;
    }
    SaveChunk c;
    c.payload = std::move(payload).value();
    c.offset = d.offset;
    c.raw_id = d.id;
    c.stored_size = d.stored_size;
    c.unpacked_size = d.unpacked_size;
    c.instance = static_cast<std::uint16_t>(d.id >> 16);
    c.id = static_cast<std::uint16_t>(d.id & 0xFFFF);
    c.flags = d.flags;
    c.version = d.version;
    chunks.push_back(std::move(c));
  }
  return chunks;
}

std::optional<FoundDump> find_dump(const std::vector<SaveChunk>& chunks, std::string_view name) {
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].id != kDumpChunk) continue;
    auto n = dump_name(chunks[i].payload);
    if (n && ascii_fold_equal(*n, name)) return FoundDump{i, std::move(*n)};
  }
  return std::nullopt;
}

Result<Rewrite> Rewrite::read(ByteView bytes) {
  Rewrite r;
  RW_TRY_ASSIGN(r.file, rw_io::ChunkFile::parse(bytes));
  r.stored.reserve(r.file.descriptors.size());
  for (const rw_io::ChunkDescriptor& d : r.file.descriptors) {
    // The parse has checked that every payload lies inside the bytes.
    r.stored.push_back(bytes.subspan(d.offset, d.stored_size));
  }
  return r;
}

Status Rewrite::replace(std::size_t index, ByteView payload) {
  RW_TRY_ASSIGN(Bytes encoded, file.set_payload(index, payload));
  owned.push_back(std::move(encoded));
  stored[index] = owned.back();
  return {};
}

Status Rewrite::append(std::uint32_t id, std::uint16_t version, ByteView payload) {
  const std::size_t index = file.append(id, version);
  stored.emplace_back();
  return replace(index, payload);
}

}  // namespace rw_save::util
