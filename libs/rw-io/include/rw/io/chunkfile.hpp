// The chunk container in which the game keeps its database, maps and saves:
// a 20-byte header, then chunks back to back, each a descriptor followed by
// its stored payload (optionally zlib-compressed, optionally scrambled).
// Everything not interpreted here is kept and written back unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rw/io/cursor.hpp"

namespace rw_io {

inline constexpr std::uint32_t kChunkMagic = 0xDD72DD12;
inline constexpr std::size_t kChunkHeaderSize = 20;
// The most bytes one chunk may inflate to.
inline constexpr std::uint32_t kChunkInflateBound = 268'435'456;

inline constexpr std::uint16_t kChunkCompressed = 0x1;
inline constexpr std::uint16_t kChunkScrambled = 0x4;

// Version-4 payload scrambling: the byte rotation is keyed by the header word
// at offset 16 plus `key`, and the base byte falls back to `fallback_base`
// when the payload length's low byte is 0. Both values are placeholders not
// yet checked against scrambled chunks written by the game; every use of them
// goes through this one place.
struct ScrambleConstants {
  std::uint32_t key;
  std::uint8_t fallback_base;
};
inline constexpr ScrambleConstants kScramble{0x00000000u, 0x01u};

// A ceiling on the bytes that the decoded payloads of one document may take
// together, so that a small file of well-compressed chunks cannot demand more
// memory than its kind of document ever needs. Each payload is charged before
// it is copied or inflated; while a payload of undeclared size inflates, its
// growing buffer and the copy it grows into count as well.
class PayloadBudget {
 public:
  // `document` names the kind of file in messages ("map", "game database").
  PayloadBudget(std::uint64_t total, std::string document) : total_(total), document_(std::move(document)) {}

  std::uint64_t total() const noexcept { return total_; }
  std::uint64_t used() const noexcept { return used_; }
  std::uint64_t left() const noexcept { return total_ - used_; }
  // Takes `n` bytes, or fails (Limit) naming the budget when fewer are left.
  Status charge(std::uint64_t n);
  // Gives back bytes charged earlier that are no longer held.
  void release(std::uint64_t n) noexcept { used_ -= n < used_ ? n : used_; }
  // The Limit error of what does not fit what is left.
  Error exceeded() const;

 private:
  std::uint64_t total_;
  std::uint64_t used_ = 0;
  std::string document_;
};

struct ChunkDescriptor {
  std::size_t offset = 0;  // of the stored payload in the parsed bytes
  std::uint32_t id = 0;
  std::uint32_t stored_size = 0;
  std::uint32_t unpacked_size = 0;  // 0: not declared (always 0 in version 2)
  std::uint16_t extra = 0;          // version 2 only
  std::uint16_t flags = 0;
  std::uint16_t version = 0;

  bool operator==(const ChunkDescriptor&) const = default;
};

class ChunkFile {
 public:
  std::vector<ChunkDescriptor> descriptors;
  std::uint32_t magic = kChunkMagic;
  std::uint32_t version = 3;
  std::array<std::uint32_t, 3> header_words{};

  static Result<ChunkFile> parse(ByteView bytes);

  // The chunk's bytes exactly as stored.
  Result<std::vector<std::uint8_t>> stored_payload(const ChunkDescriptor& d, ByteView bytes) const;
  // The decoded payload: inflated (and descrambled) where the flags say so.
  Result<std::vector<std::uint8_t>> payload(const ChunkDescriptor& d, ByteView bytes) const;
  // The same, charged to the document's budget: a payload that would pass it
  // fails with a Limit error, before anything is inflated where the chunk
  // declares its size.
  Result<std::vector<std::uint8_t>> payload(const ChunkDescriptor& d, ByteView bytes, PayloadBudget& budget) const;
  Result<std::vector<std::uint8_t>> payload_at(std::size_t index, ByteView bytes) const;

  // Encodes a new payload for chunk `index` and updates its sizes; returns
  // the stored bytes to hand to write().
  Result<std::vector<std::uint8_t>> set_payload(std::size_t index, ByteView payload);

  // Adds an empty uncompressed chunk at the end; returns its index.
  std::size_t append(std::uint32_t id, std::uint16_t version);

  // The container bytes, with one stored payload per descriptor in order.
  // Fails rather than write a container that would not read back as given:
  // a payload count that differs from the descriptor count, a payload too
  // large for its size field, an id too wide for a version-2 descriptor.
  Result<std::vector<std::uint8_t>> write(std::span<const ByteView> stored) const;
  Result<std::vector<std::uint8_t>> write(const std::vector<std::vector<std::uint8_t>>& stored) const;

  std::size_t descriptor_size() const noexcept { return version == 2 ? 12 : 16; }
};

// The zlib stream (RFC 1950) at compression level 6, as compressed chunks
// store their payloads. Fails (Parse) with "could not build a zlib stream: {}"
// or "could not finish a zlib stream: {}" and zlib's own text.
Result<std::vector<std::uint8_t>> zlib_compress(ByteView payload);

// Position of a chunk container (version 2 or 3) that starts within the first
// 4,096 bytes of other data.
std::optional<std::size_t> nested_container_offset(ByteView bytes);

// The version-4 byte transforms, exposed for tests and tools. `length_low`
// is the low byte of the length the base is taken from.
void descramble_in_place(std::span<std::uint8_t> data, std::uint32_t header_word16, std::uint8_t length_low);
void scramble_in_place(std::span<std::uint8_t> data, std::uint32_t header_word16, std::uint8_t length_low);

}  // namespace rw_io
