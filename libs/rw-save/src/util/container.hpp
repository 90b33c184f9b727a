// The chunk-file steps that opening a save, parsing a dump and the writers
// share.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/io/chunkfile.hpp"
#include "rw/save/savefile.hpp"

namespace rw_save::util {

// Every chunk of the parsed container with its payload inflated; a failing
// payload gets the line that names the chunk.
Result<std::vector<SaveChunk>> inflate_chunks(const rw_io::ChunkFile& file, ByteView bytes);

// The index and stored name of the first dump chunk whose name equals
// `name` after folding A-Z to a-z.
struct FoundDump {
  std::size_t index;
  std::string name;
};
std::optional<FoundDump> find_dump(const std::vector<SaveChunk>& chunks, std::string_view name);

// A container about to be written again: its header and descriptors as read,
// and one stored payload per chunk, borrowed from the bytes it was read from
// until a chunk is given a new payload.
struct Rewrite {
  rw_io::ChunkFile file;
  std::vector<ByteView> stored;
  std::deque<Bytes> owned;  // new stored payloads; a deque keeps earlier ones in place

  static Result<Rewrite> read(ByteView bytes);
  // Encodes an inflated payload for chunk `index` through the chunk-file layer.
  Status replace(std::size_t index, ByteView payload);
  // Adds an uncompressed chunk with the payload at the end.
  Status append(std::uint32_t id, std::uint16_t version, ByteView payload);
  Result<Bytes> write() const { return file.write(std::span<const ByteView>(stored)); }
};

}  // namespace rw_save::util
