#include "rw/assets/bob.hpp"

#include <cmath>

#include "context.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "text_util.hpp"

namespace rw_assets {

namespace le = rw_core::le;

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::hex;
using rw_core::hex_padded;

namespace {

constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kSmallestBone = 52;

std::string where(std::size_t track, std::string_view name, std::size_t at) {
  return cat("bob track ", track, " ", name, " record at offset 0x", hex(at));
}

std::string read_line(std::size_t track, std::string_view name, std::string_view field, std::size_t at) {
  return cat("bob track ", track, " ", name, " ", field, " at offset 0x", hex(at));
}

}  // namespace

template <std::size_t N>
Result<BobRecord<N>> read_record(rw_io::Cursor& c, std::size_t track, std::string_view name) {
  const std::size_t at = c.pos();
  BobRecord<N> rec;
  auto duration = c.f32();
  if (!duration.ok()) return std::move(duration).error().context(read_line(track, name, "duration", at));
  if (!std::isfinite(*duration) || *duration < 0)
    return Error(ErrorKind::Schema,
                 cat(where(track, name, at), ": duration ", show(*duration), " is not a finite non-negative number"));
  rec.duration = *duration;
  auto kind = c.u32();
  if (!kind.ok()) return std::move(kind).error().context(read_line(track, name, "type", at));
  if (*kind != kBobRecordType)
    return Error(ErrorKind::Parse, cat(where(track, name, at), ": type ", *kind, " is not ", kBobRecordType));
  rec.kind = *kind;
  auto count = c.u32();
  if (!count.ok()) return std::move(count).error().context(read_line(track, name, "key count", at));
  const std::uint32_t K = *count;
  if (K == 0) return Error(ErrorKind::Parse, cat(where(track, name, at), ": declares no keys"));
  const std::uint64_t need = std::uint64_t{K} * (4 * N + 4);
  if (c.remaining() < need)
    return Error(ErrorKind::Parse, cat(where(track, name, at), " declares ", K, " keys, needing ", need,
                                       " bytes, but only ", c.remaining(), " remain"));
  RW_TRY_ASSIGN(const ByteView raw, c.bytes(static_cast<std::size_t>(need)));
  rec.keys.resize(K);
  std::size_t at_key = 0;
  for (auto& key : rec.keys) {
    for (float& v : key.value) {
      v = le::f32(raw, at_key);
      at_key += 4;
    }
    key.time = le::f32(raw, at_key);
    at_key += 4;
  }
  return rec;
}

template Result<BobRecord<3>> read_record<3>(rw_io::Cursor&, std::size_t, std::string_view);
template Result<BobRecord<4>> read_record<4>(rw_io::Cursor&, std::size_t, std::string_view);

Status read_descriptor(rw_io::Cursor& c, std::size_t track, std::string_view name) {
  const std::size_t at = c.pos();
  auto context = [&] { return cat("bob track ", track, " ", name, " descriptor at offset 0x", hex(at)); };
  auto word = c.u32();
  if (!word.ok()) return std::move(word).error().context(context());
  auto value = c.f32();
  if (!value.ok()) return std::move(value).error().context(context());
  if (*word != 0 || *value != 1.0f)
    return Error(ErrorKind::Parse,
                 cat(context(), " is (", *word, ", ", show(*value), "), expected (0, 1)"));
  return {};
}

Result<BobDocument> BobDocument::parse(ByteView bytes) {
  rw_io::Cursor c(bytes);
  const std::size_t len = bytes.size();
  BobDocument doc;
  RW_TRY_ASSIGN(doc.version, with_context(c.u16(), {"bob version word", cat(len, "-byte file")}));
  if (doc.version != kBobVersion)
    return Error(ErrorKind::Parse, {cat("bob version 0x", hex_padded(doc.version, 4), " is not 0x",
                                        hex_padded(kBobVersion, 4)),
                                    cat(len, "-byte file")});
  RW_TRY_ASSIGN(const std::uint16_t bones, with_context(c.u16(), {"bob bone count", "after the version word"}));
  RW_TRY_ASSIGN(doc.reserved_u32, with_context(c.u32(), {"bob reserved u32", "after the bone count"}));
  RW_TRY_ASSIGN(doc.reserved_u16, with_context(c.u16(), {"bob reserved u16", "after the reserved u32"}));
  RW_TRY_ASSIGN(doc.weight, with_context(c.f32(), {"bob header weight", "after the reserved u16"}));
  const std::size_t max = (len < kHeaderSize ? 0 : len - kHeaderSize) / kSmallestBone;
  if (bones > max)
    return Error(ErrorKind::Parse, cat("bob declares ", bones, " bones but a ", len,
                                       "-byte file cannot hold more than ", max, " (a bone costs at least ",
                                       kSmallestBone, " bytes)"));
  doc.tracks.reserve(bones);
  for (std::size_t i = 0; i < bones; ++i) {
    RW_TRY_ASSIGN(auto rotation, read_record<4>(c, i, "rotation"));
    RW_TRY(read_descriptor(c, i, "rotation"));
    RW_TRY_ASSIGN(auto position, read_record<3>(c, i, "position"));
    if (i + 1 < bones) RW_TRY(read_descriptor(c, i, "position"));
    if (position.duration != rotation.duration)
      return Error(ErrorKind::Schema, cat("bob track ", i, ": the position record's duration ", show(position.duration),
                                          " differs from the rotation record's ", show(rotation.duration)));
    BobTrack track;
    track.rotations = std::move(rotation.keys);
    track.positions = std::move(position.keys);
    track.bone = static_cast<std::uint32_t>(i);
    track.duration = rotation.duration;
    track.kind = rotation.kind;
    doc.tracks.push_back(std::move(track));
  }
  if (!c.at_end())
    return Error(ErrorKind::Schema, cat("bob has ", c.remaining(), " trailing bytes after the last record"));
  return doc;
}

}  // namespace rw_assets
