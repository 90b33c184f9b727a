#include "rw/save/commands.hpp"

#include <algorithm>

#include "rw/core/text.hpp"
#include "util/bytes.hpp"

namespace rw_save {

using rw_core::cat;

namespace {

Result<CommandStream> read_stream(rw_io::Cursor& c, int i) {
  const auto word = [&](std::string_view what) -> Result<std::uint32_t> {
    auto v = c.u32();
    if (!v.ok()) return Error(ErrorKind::Parse, cat("stream ", i, ": the ", what, " is cut short"));
    return v;
  };
  CommandStream s;
  RW_TRY_ASSIGN(s.capacity, word("capacity"));
  if (s.capacity > kCommandStreamMax)
    return Error(ErrorKind::Parse,
                 cat("stream ", i, ": capacity ", s.capacity, " is past the engine's 1 MiB chunk bound"));
  auto buffer = c.bytes(s.capacity);
  if (!buffer.ok())
    return Error(ErrorKind::Parse, cat("stream ", i, ": the ", s.capacity, "-byte buffer is cut short"));
  s.buffer.assign(buffer->begin(), buffer->end());
  RW_TRY_ASSIGN(s.end, word("end word"));
  RW_TRY_ASSIGN(s.position, word("position word"));
  RW_TRY_ASSIGN(s.counter, word("counter word"));
  if (s.end > s.capacity || s.position > s.capacity)
    return Error(ErrorKind::Parse, cat("stream ", i, ": end ", s.end, " / position ", s.position,
                                       " past capacity ", s.capacity));
  return s;
}

void put_stream(Bytes& out, const CommandStream& s) {
  util::put_u32(out, s.capacity);
  out.insert(out.end(), s.buffer.begin(), s.buffer.end());
  util::put_u32(out, s.end);
  util::put_u32(out, s.position);
  util::put_u32(out, s.counter);
}

// Whether `bytes` at `at` hold the u32 `v`; moves past it.
bool word_is(ByteView bytes, std::size_t& at, std::uint32_t v) {
  if (bytes.size() - at < 4 || util::u32_at(bytes, at) != v) return false;
  at += 4;
  return true;
}

}  // namespace

CommandStream CommandStream::empty(std::uint32_t capacity) {
  CommandStream s;
  s.buffer.assign(capacity, 0);
  s.capacity = capacity;
  return s;
}

Result<CommandStreams> CommandStreams::decode(ByteView payload) {
  rw_io::Cursor c(payload);
  CommandStreams out;
  for (int i = 0; i < 3; ++i) {
    RW_TRY_ASSIGN(out.streams[static_cast<std::size_t>(i)], read_stream(c, i));
  }
  if (c.remaining() != 0)
    return Error(ErrorKind::Parse, cat(c.remaining(), " bytes follow the third stream"));
  return out;
}

Bytes CommandStreams::encode() const {
  std::size_t size = 0;
  for (const CommandStream& s : streams) size += 16 + s.buffer.size();
  Bytes out;
  out.reserve(size);
  for (const CommandStream& s : streams) put_stream(out, s);
  return out;
}

CommandStreams CommandStreams::start() {
  return CommandStreams{{CommandStream::empty(65'536), CommandStream::empty(262'144), CommandStream::empty(262'144)}};
}

bool CommandStreams::is_written_as(ByteView bytes) const {
  std::size_t at = 0;
  for (const CommandStream& s : streams) {
    if (!word_is(bytes, at, s.capacity)) return false;
    if (bytes.size() - at < s.buffer.size() ||
        !std::equal(s.buffer.begin(), s.buffer.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
      return false;
    at += s.buffer.size();
    if (!word_is(bytes, at, s.end) || !word_is(bytes, at, s.position) || !word_is(bytes, at, s.counter))
      return false;
  }
  return at == bytes.size();
}

}  // namespace rw_save
