#include "rw/io/chunkfile.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "rw/core/le.hpp"
#include "rw/core/text.hpp"

namespace rw_io {

using rw_core::cat;
using rw_core::hex;
using rw_core::hex_padded;
namespace le = rw_core::le;

namespace {

constexpr std::size_t kInflateInput = 32 * 1024;
constexpr std::uint64_t kMaxField = 0xFFFFFFFFull;

std::string id_hex(std::uint32_t id) { return hex_padded(id, 8); }

Error io_error(std::string_view message, std::string_view decoder_error) {
  return Error(ErrorKind::Parse, cat(message, ": ", decoder_error));
}

std::string zlib_text(const z_stream& zs, int code) {
  if (zs.msg != nullptr) return zs.msg;
  switch (code) {
    case Z_MEM_ERROR: return "out of memory";
    case Z_BUF_ERROR: return "stream ends before its end marker";
    case Z_DATA_ERROR: return "invalid data";
    case Z_STREAM_ERROR: return "inconsistent stream state";
    default: return cat("zlib code ", code);
  }
}

std::uint8_t rotation(std::uint32_t header_word16) {
  const std::uint32_t x = header_word16 + kScramble.key;
  const std::uint32_t t = (x >> 28) & 0x7;
  return static_cast<std::uint8_t>(t == 4 ? 5 : (t ^ 4));
}

std::uint8_t base_of(std::uint8_t length_low) {
  return length_low != 0 ? length_low : kScramble.fallback_base;
}

std::uint8_t rotr8(std::uint8_t v, unsigned r) {
  r &= 7;
  return r == 0 ? v : static_cast<std::uint8_t>((v >> r) | (v << (8 - r)));
}
std::uint8_t rotl8(std::uint8_t v, unsigned r) {
  r &= 7;
  return r == 0 ? v : static_cast<std::uint8_t>((v << r) | (v >> (8 - r)));
}

// What one zlib stream inflated to.
struct Inflated {
  std::vector<std::uint8_t> bytes;  // at most the limit; its capacity at most the room
  bool more = false;                // the stream went on past what was kept
};

// Inflates one zlib stream, keeping at most `limit` bytes. The buffer starts
// at `hint` bytes and doubles as it fills; it and the larger buffer it moves
// into never hold more than `room` bytes together. When the buffer can grow
// no further, one more byte is asked of the stream to tell whether it ends.
Result<Inflated> inflate_capped(ByteView in, std::size_t limit, std::size_t hint, std::size_t room) {
  z_stream zs{};
  if (int rc = inflateInit(&zs); rc != Z_OK) return io_error("zlib stream did not inflate", zlib_text(zs, rc));
  Inflated r;
  std::vector<std::uint8_t>& out = r.bytes;
  out.resize(std::min({limit, std::max<std::size_t>(hint, 1), room}));
  std::size_t produced = 0;
  std::size_t consumed = 0;
  std::uint8_t probe = 0;
  bool probing = false;
  int rc = Z_OK;
  while (true) {
    if (zs.avail_in == 0 && consumed < in.size()) {
      const std::size_t n = std::min(kInflateInput, in.size() - consumed);
      zs.next_in = const_cast<Bytef*>(in.data() + consumed);
      zs.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    if (!probing && produced == out.size()) {
      std::size_t next = std::min(limit, out.size() * 2);
      next = std::min(next, room - out.size());
      if (next > out.size()) {
        out.reserve(next);  // exactly: resize alone may take more
        out.resize(next);
      } else {
        probing = true;
      }
    }
    std::size_t offered = 1;
    if (probing) {
      zs.next_out = &probe;
    } else {
      offered = std::min<std::size_t>(out.size() - produced, 1u << 30);
      zs.next_out = out.data() + produced;
    }
    zs.avail_out = static_cast<uInt>(offered);
    const uInt in_before = zs.avail_in;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (probing && zs.avail_out == 0) {
      r.more = true;
      break;
    }
    if (!probing) produced += offered - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && consumed == in.size()) break;  // input ran out
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    if (rc == Z_BUF_ERROR && in_before == zs.avail_in && zs.avail_out != 0) break;
  }
  std::string message;
  const bool failed = !r.more && rc != Z_STREAM_END;
  if (failed) message = zlib_text(zs, rc == Z_OK ? Z_BUF_ERROR : rc);
  inflateEnd(&zs);
  if (failed) return io_error("zlib stream did not inflate", message);
  out.resize(produced);
  return r;
}

}  // namespace

Result<std::vector<std::uint8_t>> zlib_compress(ByteView in) {
  z_stream zs{};
  if (int rc = deflateInit(&zs, 6); rc != Z_OK) return io_error("could not build a zlib stream", zlib_text(zs, rc));
  std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(std::min<std::size_t>(in.size(), 1u << 30))) + 64);
  std::size_t produced = 0;
  std::size_t consumed = 0;
  int rc = Z_OK;
  while (true) {
    if (zs.avail_in == 0 && consumed < in.size()) {
      const std::size_t n = std::min<std::size_t>(in.size() - consumed, 1u << 30);
      zs.next_in = const_cast<Bytef*>(in.data() + consumed);
      zs.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    if (produced == out.size()) out.resize(out.size() * 2);
    const std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(room);
    const bool last = consumed == in.size();
    rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      std::string text = zlib_text(zs, rc);
      deflateEnd(&zs);
      return io_error(last ? "could not finish a zlib stream" : "could not build a zlib stream", text);
    }
  }
  deflateEnd(&zs);
  out.resize(produced);
  return out;
}

namespace {

Result<ChunkDescriptor> read_descriptor(Cursor& c, std::uint32_t file_version) {
  ChunkDescriptor d;
  if (file_version == 2) {
    RW_TRY_ASSIGN(std::uint32_t word, c.u32());
    d.id = word & 0xFFFF;
    d.extra = static_cast<std::uint16_t>(word >> 16);
    RW_TRY_ASSIGN(d.flags, c.u16());
    RW_TRY_ASSIGN(d.stored_size, c.u32());
    RW_TRY_ASSIGN(d.version, c.u16());
  } else {
    RW_TRY_ASSIGN(d.id, c.u32());
    RW_TRY_ASSIGN(d.flags, c.u16());
    RW_TRY_ASSIGN(d.stored_size, c.u32());
    RW_TRY_ASSIGN(d.version, c.u16());
    RW_TRY_ASSIGN(d.unpacked_size, c.u32());
  }
  return d;
}

// Deflate expands at most about 1032 to 1; a declared size within that reach
// of the stored bytes is allocated at once, anything larger grows on demand.
std::size_t inflate_hint(std::uint32_t stored, std::uint32_t declared) {
  const std::size_t reach = std::size_t{stored} * 1032 + 1024;
  if (declared != 0 && declared <= reach) return declared;
  return std::min<std::size_t>(reach, std::max<std::size_t>(std::size_t{stored} * 4, 64 * 1024));
}

Error no_chunk(std::size_t index, std::size_t count) {
  return Error(ErrorKind::Parse, cat("no chunk at index ", index, " (", count, " chunks)"));
}

}  // namespace

void descramble_in_place(std::span<std::uint8_t> data, std::uint32_t header_word16, std::uint8_t length_low) {
  const std::uint8_t base = base_of(length_low);
  const std::uint8_t r = rotation(header_word16);
  for (auto& b : data) b = static_cast<std::uint8_t>(rotr8(static_cast<std::uint8_t>(b - base), r) ^ base);
}

void scramble_in_place(std::span<std::uint8_t> data, std::uint32_t header_word16, std::uint8_t length_low) {
  const std::uint8_t base = base_of(length_low);
  const std::uint8_t r = rotation(header_word16);
  for (auto& b : data) b = static_cast<std::uint8_t>(rotl8(static_cast<std::uint8_t>(b ^ base), r) + base);
}

Result<ChunkFile> ChunkFile::parse(ByteView bytes) {
  if (bytes.size() < kChunkHeaderSize)
    return Error(ErrorKind::Parse, cat("chunkfile is ", bytes.size(), " bytes, a header is 20"));
  Cursor c(bytes);
  ChunkFile file;
  file.magic = c.u32().value();
  if (file.magic != kChunkMagic)
    return Error(ErrorKind::Parse, cat("chunkfile magic 0x", hex_padded(file.magic, 8), " is not 0x",
                                       hex_padded(kChunkMagic, 8), " (the engine's error 8: bad magic)"));
  file.version = c.u32().value();
  if (file.version < 2 || file.version > 4)
    return Error(ErrorKind::Parse,
                 cat("chunkfile version ", file.version, " is not 2, 3 or 4 (the engine's error 9: bad version)"));
  for (auto& w : file.header_words) w = c.u32().value();

  while (c.pos() < bytes.size()) {
    const std::size_t at = c.pos();
    auto read = read_descriptor(c, file.version);
    if (!read.ok())
      return std::move(read).error().context(
          cat("chunk descriptor ", file.descriptors.size(), " at offset 0x", hex(at)));
    ChunkDescriptor d = read.value();
    d.offset = c.pos();
    if (auto st = c.skip(d.stored_size); !st.ok())
      return std::move(st).error().context(
          cat("chunk 0x", id_hex(d.id), " (version ", d.version, ") declares ", d.stored_size, " payload bytes"));
    file.descriptors.push_back(d);
  }
  return file;
}

namespace {
Result<ByteView> stored_slice(const ChunkDescriptor& d, ByteView bytes) {
  const std::size_t start = d.offset;
  if (start > SIZE_MAX - d.stored_size)
    return Error(ErrorKind::Parse, cat("chunk 0x", id_hex(d.id), " payload offset overflowed"));
  const std::size_t end = start + d.stored_size;
  if (end > bytes.size())
    return Error(ErrorKind::Parse, cat("chunk 0x", id_hex(d.id), " payload [0x", hex(start), "..0x", hex(end),
                                       ") is outside the ", bytes.size(), " bytes offered"));
  return bytes.subspan(start, d.stored_size);
}
}  // namespace

Result<std::vector<std::uint8_t>> ChunkFile::stored_payload(const ChunkDescriptor& d, ByteView bytes) const {
  RW_TRY_ASSIGN(ByteView slice, stored_slice(d, bytes));
  return std::vector<std::uint8_t>(slice.begin(), slice.end());
}

Status PayloadBudget::charge(std::uint64_t n) {
  if (n > left()) return exceeded();
  used_ += n;
  return {};
}

Error PayloadBudget::exceeded() const {
  return Error(ErrorKind::Limit, cat("the decoded chunks pass the ", document_, " budget of ", total_, " bytes"));
}

Result<std::vector<std::uint8_t>> ChunkFile::payload(const ChunkDescriptor& d, ByteView bytes) const {
  PayloadBudget unlimited(std::numeric_limits<std::uint64_t>::max(), "unlimited");
  return payload(d, bytes, unlimited);
}

Result<std::vector<std::uint8_t>> ChunkFile::payload(const ChunkDescriptor& d, ByteView bytes,
                                                     PayloadBudget& budget) const {
  RW_TRY_ASSIGN(ByteView stored, stored_slice(d, bytes));
  const auto chunk_line = [&d] { return cat("chunk 0x", id_hex(d.id), " (version ", d.version, ") payload"); };
  if (!(d.flags & kChunkCompressed)) {
    if (auto st = budget.charge(stored.size()); !st.ok()) return std::move(st).error().context(chunk_line());
    return std::vector<std::uint8_t>(stored.begin(), stored.end());
  }

  if (d.unpacked_size > kChunkInflateBound)
    return Error(ErrorKind::Limit,
                 cat("declares ", d.unpacked_size, " inflated bytes, above the 268435456-byte bound"))
        .context(chunk_line());
  if (d.unpacked_size > budget.left()) return budget.exceeded().context(chunk_line());

  const std::size_t limit = d.unpacked_size != 0 ? std::size_t{d.unpacked_size} : std::size_t{kChunkInflateBound};
  const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(budget.left(), SIZE_MAX));
  auto inflated = inflate_capped(stored, limit, inflate_hint(d.stored_size, d.unpacked_size), room);
  if (!inflated.ok()) return std::move(inflated).error().context(chunk_line());
  Inflated r = std::move(inflated).value();

  // A stream that went on while its buffer was short of the limit ran out of room.
  if (r.more && r.bytes.size() < limit) return budget.exceeded().context(chunk_line());
  if (d.unpacked_size != 0 && (r.more || r.bytes.size() != d.unpacked_size))
    return Error(ErrorKind::Parse, cat("zlib stream inflated to ", r.more ? limit + 1 : r.bytes.size(),
                                       " bytes, the descriptor declares ", d.unpacked_size))
        .context(chunk_line());
  if (d.unpacked_size == 0 && r.more)
    return Error(ErrorKind::Limit, "zlib stream exceeds the 268435456-byte bound and declares no size")
        .context(chunk_line());
  // The buffer is held at its capacity.
  if (auto st = budget.charge(r.bytes.capacity()); !st.ok()) return std::move(st).error().context(chunk_line());

  std::vector<std::uint8_t> out = std::move(r.bytes);
  if (version == 4 && (d.flags & kChunkScrambled) && !out.empty())
    descramble_in_place(out, header_words[2], static_cast<std::uint8_t>(d.unpacked_size & 0xFF));
  return out;
}

Result<std::vector<std::uint8_t>> ChunkFile::payload_at(std::size_t index, ByteView bytes) const {
  if (index >= descriptors.size()) return no_chunk(index, descriptors.size());
  return payload(descriptors[index], bytes);
}

Result<std::vector<std::uint8_t>> ChunkFile::set_payload(std::size_t index, ByteView payload) {
  if (payload.size() > kMaxField) return Error(ErrorKind::Limit, "payload is larger than a chunk can record");
  if (index >= descriptors.size()) return no_chunk(index, descriptors.size());
  ChunkDescriptor& d = descriptors[index];
  if (!(d.flags & kChunkCompressed)) {
    d.stored_size = static_cast<std::uint32_t>(payload.size());
    return std::vector<std::uint8_t>(payload.begin(), payload.end());
  }
  std::vector<std::uint8_t> scrambled;
  ByteView source = payload;
  if (version == 4 && (d.flags & kChunkScrambled)) {
    scrambled.assign(payload.begin(), payload.end());
    scramble_in_place(scrambled, header_words[2], static_cast<std::uint8_t>(payload.size() & 0xFF));
    source = scrambled;
  }
  RW_TRY_ASSIGN(std::vector<std::uint8_t> compressed, zlib_compress(source));
  if (compressed.size() > kMaxField)
    return Error(ErrorKind::Limit, "compressed chunk is larger than a descriptor can record");
  d.unpacked_size = static_cast<std::uint32_t>(payload.size());
  d.stored_size = static_cast<std::uint32_t>(compressed.size());
  return compressed;
}

std::size_t ChunkFile::append(std::uint32_t id, std::uint16_t chunk_version) {
  ChunkDescriptor d;
  d.id = id;
  d.version = chunk_version;
  descriptors.push_back(d);
  return descriptors.size() - 1;
}

Result<std::vector<std::uint8_t>> ChunkFile::write(std::span<const ByteView> stored) const {
  if (stored.size() != descriptors.size())
    return Error(ErrorKind::Internal,
                 cat("chunkfile write was given ", stored.size(), " payloads for ", descriptors.size(), " chunks"));
  std::size_t total = kChunkHeaderSize;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    const ChunkDescriptor& d = descriptors[i];
    if (stored[i].size() > kMaxField)
      return Error(ErrorKind::Limit, cat("chunk 0x", id_hex(d.id), " stored payload of ", stored[i].size(),
                                         " bytes is larger than a descriptor can record"));
    if (version == 2 && d.id > 0xFFFF)
      return Error(ErrorKind::Limit,
                   cat("chunk 0x", id_hex(d.id), " has an id too wide for a version-2 descriptor"));
    total += descriptor_size() + stored[i].size();
  }
  std::vector<std::uint8_t> out;
  out.reserve(total);
  le::put32(out, magic);
  le::put32(out, version);
  for (auto w : header_words) le::put32(out, w);
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    const ChunkDescriptor& d = descriptors[i];
    if (version == 2) {
      le::put16(out, static_cast<std::uint16_t>(d.id));
      le::put16(out, d.extra);
    } else {
      le::put32(out, d.id);
    }
    le::put16(out, d.flags);
    le::put32(out, static_cast<std::uint32_t>(stored[i].size()));
    le::put16(out, d.version);
    if (version != 2) le::put32(out, d.unpacked_size);
    out.insert(out.end(), stored[i].begin(), stored[i].end());
  }
  return out;
}

Result<std::vector<std::uint8_t>> ChunkFile::write(const std::vector<std::vector<std::uint8_t>>& stored) const {
  std::vector<ByteView> views(stored.begin(), stored.end());
  return write(std::span<const ByteView>(views));
}

std::optional<std::size_t> nested_container_offset(ByteView bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const std::size_t limit = std::min<std::size_t>(bytes.size(), 4096);
  for (std::size_t i = 0; i + 4 <= limit; ++i) {
    if (le::u32(bytes, i) != kChunkMagic || i + 8 > bytes.size()) continue;
    const std::uint32_t v = le::u32(bytes, i + 4);
    if (v == 2 || v == 3) return i;
  }
  return std::nullopt;
}

}  // namespace rw_io
