#include "zlib_stream.hpp"

#include <zlib.h>

#include <algorithm>

#include "rw/core/text.hpp"

namespace rw_map {

namespace {
constexpr std::size_t kStep = std::size_t{1} << 30;

std::string zlib_text(const z_stream& zs, int code) {
  if (zs.msg != nullptr) return zs.msg;
  return rw_core::cat("zlib code ", code);
}
}  // namespace

Expected<std::vector<std::uint8_t>, std::string> zlib_compress(std::span<const std::uint8_t> payload) {
  z_stream zs{};
  if (int rc = deflateInit(&zs, 6); rc != Z_OK)
    return unexpected(rw_core::cat("could not build a zlib stream: ", zlib_text(zs, rc)));
  std::vector<std::uint8_t> out(
      deflateBound(&zs, static_cast<uLong>(std::min(payload.size(), kStep))) + payload.size() / 1000 + 64);
  std::size_t consumed = 0;
  std::size_t produced = 0;
  while (true) {
    if (zs.avail_in == 0 && consumed < payload.size()) {
      const std::size_t n = std::min(payload.size() - consumed, kStep);
      zs.next_in = const_cast<Bytef*>(payload.data() + consumed);
      zs.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    if (produced == out.size()) out.resize(out.size() * 2);
    const std::size_t room = std::min(out.size() - produced, kStep);
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(room);
    const bool last = consumed == payload.size();
    const int rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      std::string text = rw_core::cat(last ? "could not finish a zlib stream: " : "could not build a zlib stream: ",
                                      zlib_text(zs, rc));
      deflateEnd(&zs);
      return unexpected(std::move(text));
    }
  }
  deflateEnd(&zs);
  out.resize(produced);
  return out;
}

}  // namespace rw_map
