// A test-side ZIP writer built from the published layout: local headers,
// central directory, end record, optional ZIP64 records.
#pragma once

#include "fixtures.hpp"

namespace fx {

inline Bytes raw_deflate(const Bytes& in) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&zs, static_cast<uLong>(in.size())) + 16);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

struct ZipMember {
  std::string name;  // raw bytes
  Bytes data;
  std::uint16_t method = 0;  // 0 stored, 8 deflated, anything else taken as stored bytes
  std::uint16_t flags = 0;
  std::optional<std::uint32_t> crc;    // default: the data's
  std::optional<std::uint64_t> size;   // recorded uncompressed size; default: the data's
  Bytes payload_override;              // bytes written instead of the encoded data
};

struct ZipOptions {
  std::string comment;
  // Places the archive's contents this many bytes into the file (a sparse
  // hole before them when writing to disk) and writes ZIP64 records.
  bool zip64 = false;
};

// The archive image with the members placed from `base` on.
inline Bytes zip_image(const std::vector<ZipMember>& members, const ZipOptions& opt = {}, std::uint64_t base = 0) {
  Bytes out, cd;
  std::uint16_t count = 0;
  for (const auto& m : members) {
    const Bytes payload = !m.payload_override.empty() ? m.payload_override
                          : m.method == 8             ? raw_deflate(m.data)
                                                      : m.data;
    const std::uint32_t crc = m.crc.value_or(fx::crc(m.data));
    const std::uint64_t size = m.size.value_or(m.data.size());
    const std::uint64_t offset = base + out.size();
    const bool descriptor = (m.flags & 8) != 0;
    put(out, 0x04034b50, 4);
    put(out, 20, 2);
    put(out, m.flags, 2);
    put(out, m.method, 2);
    put(out, 0, 4);  // time and date
    put(out, descriptor ? 0 : crc, 4);
    put(out, descriptor ? 0 : payload.size(), 4);
    put(out, descriptor ? 0 : size, 4);
    put(out, m.name.size(), 2);
    put(out, 4, 2);  // an unknown extra block, to be skipped
    out.insert(out.end(), m.name.begin(), m.name.end());
    put(out, 0xCAFE, 2);
    put(out, 0, 2);
    out.insert(out.end(), payload.begin(), payload.end());
    if (descriptor) {
      put(out, 0x08074b50, 4);
      put(out, crc, 4);
      put(out, payload.size(), 4);
      put(out, size, 4);
    }
    put(cd, 0x02014b50, 4);
    put(cd, 20, 2);
    put(cd, 20, 2);
    put(cd, m.flags, 2);
    put(cd, m.method, 2);
    put(cd, 0, 4);
    put(cd, crc, 4);
    if (opt.zip64) {
      put(cd, 0xFFFFFFFF, 4);
      put(cd, 0xFFFFFFFF, 4);
    } else {
      put(cd, payload.size(), 4);
      put(cd, size, 4);
    }
    put(cd, m.name.size(), 2);
    put(cd, opt.zip64 ? 4 + 24 : 0, 2);
    put(cd, 0, 2);  // comment
    put(cd, 0, 4);  // disk, internal attributes
    put(cd, 0, 4);  // external attributes
    put(cd, opt.zip64 ? 0xFFFFFFFF : offset, 4);
    cd.insert(cd.end(), m.name.begin(), m.name.end());
    if (opt.zip64) {
      put(cd, 1, 2);
      put(cd, 24, 2);
      put(cd, size, 8);
      put(cd, payload.size(), 8);
      put(cd, offset, 8);
    }
    ++count;
  }
  const std::uint64_t cd_at = base + out.size();
  out.insert(out.end(), cd.begin(), cd.end());
  if (opt.zip64) {
    const std::uint64_t rec_at = base + out.size();
    put(out, 0x06064b50, 4);
    put(out, 44, 8);
    put(out, 45, 2);
    put(out, 45, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, count, 8);
    put(out, count, 8);
    put(out, cd.size(), 8);
    put(out, cd_at, 8);
    put(out, 0x07064b50, 4);
    put(out, 0, 4);
    put(out, rec_at, 8);
    put(out, 1, 4);
  }
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, opt.zip64 ? 0xFFFF : count, 2);
  put(out, opt.zip64 ? 0xFFFF : count, 2);
  put(out, opt.zip64 ? 0xFFFFFFFF : cd.size(), 4);
  put(out, opt.zip64 ? 0xFFFFFFFF : cd_at, 4);
  put(out, opt.comment.size(), 2);
  out.insert(out.end(), opt.comment.begin(), opt.comment.end());
  return out;
}

// Writes the image at `base` in a sparse file.
inline void write_sparse(const std::filesystem::path& p, const Bytes& image, std::uint64_t base) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.seekp(static_cast<std::streamoff>(base));
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

}  // namespace fx
