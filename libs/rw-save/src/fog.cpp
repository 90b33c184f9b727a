#include "rw/save/fog.hpp"

#include "rw/core/text.hpp"
#include "util/bytes.hpp"

namespace rw_save {

using rw_core::cat;

namespace {

// A u32 count of u16 values; nothing when the values would run past the end.
bool read_list(rw_io::Cursor& c, std::vector<std::uint16_t>& out) {
  auto count = c.u32();
  if (!count.ok() || std::size_t{*count} > c.remaining() / 2) return false;
  out.resize(*count);
  for (std::uint16_t& v : out) v = c.u16().value();
  return true;
}

bool read_triples(rw_io::Cursor& c, std::vector<std::array<std::uint16_t, 3>>& out) {
  auto count = c.u32();
  if (!count.ok() || std::size_t{*count} > c.remaining() / 6) return false;
  out.resize(*count);
  for (auto& t : out)
    for (std::uint16_t& v : t) v = c.u16().value();
  return true;
}

}  // namespace

std::optional<GdUnexploredHeader> GdUnexploredHeader::parse(ByteView bytes) {
  if (bytes.size() < kFogHeaderFixed || bytes.size() > kFogHeaderMax) return std::nullopt;
  GdUnexploredHeader h;
  h.byte_00 = bytes[0];
  h.word_01 = util::u32_at(bytes, 1);
  h.word_05 = util::u32_at(bytes, 5);
  h.word_09 = util::u32_at(bytes, 9);
  h.word_0d = util::u32_at(bytes, 13);
  h.byte_11 = bytes[17];
  h.word_12 = util::u32_at(bytes, 18);
  std::copy_n(bytes.begin() + 22, h.bytes_16.size(), h.bytes_16.begin());
  rw_io::Cursor c(bytes, kFogHeaderFixed);
  for (auto* list : {&h.list_a, &h.list_b, &h.list_c, &h.list_d})
    if (!read_list(c, *list)) return std::nullopt;
  if (!read_triples(c, h.triples) || c.pos() != bytes.size()) return std::nullopt;
  return h;
}

Bytes GdUnexploredHeader::encode() const {
  Bytes out;
  out.reserve(kFogHeaderFixed + 20 + 2 * (list_a.size() + list_b.size() + list_c.size() + list_d.size()) +
              6 * triples.size());
  util::put_u8(out, byte_00);
  for (std::uint32_t w : {word_01, word_05, word_09, word_0d}) util::put_u32(out, w);
  util::put_u8(out, byte_11);
  util::put_u32(out, word_12);
  out.insert(out.end(), bytes_16.begin(), bytes_16.end());
  for (const auto* list : {&list_a, &list_b, &list_c, &list_d}) util::put_units(out, *list);
  util::put_u32(out, static_cast<std::uint32_t>(triples.size()));
  for (const auto& t : triples)
    for (std::uint16_t v : t) util::put_u16(out, v);
  return out;
}

Result<GdUnexplored> GdUnexplored::decode(ByteView payload) {
  if (payload.size() < kFogBodyBytes)
    return Error(ErrorKind::Parse, cat("the `0x0FA2` payload is ", payload.size(), " bytes, shorter than the ",
                                       kFogBodyBytes, "-byte body"));
  const std::size_t h = payload.size() - kFogBodyBytes;
  if (h < kFogHeaderFixed)
    return Error(ErrorKind::Parse,
                 cat("the `0x0FA2` header is ", h, " bytes; the fixed part alone is ", kFogHeaderFixed));
  const ByteView head = payload.first(h);
  auto header = GdUnexploredHeader::parse(head);
  if (!header)
    return Error(ErrorKind::Parse, cat("the `0x0FA2` header of ", h,
                                       " bytes does not close on its four u16 lists and its triple list"));
  GdUnexplored out;
  out.header = std::move(*header);
  out.header_bytes.assign(head.begin(), head.end());
  for (std::size_t p = 0; p < kFogPlanes; ++p) {
    const ByteView plane = payload.subspan(h + p * kFogPlaneBytes, kFogPlaneBytes);
    out.planes[p].assign(plane.begin(), plane.end());
  }
  return out;
}

}  // namespace rw_save
