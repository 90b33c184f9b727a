#include "rw/pack/zip.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "file.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/pack/format.hpp"
#include "utf8.hpp"

namespace rw_pack {

namespace le = rw_core::le;

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;

namespace {

constexpr std::uint8_t kEndSig[4] = {0x50, 0x4B, 0x05, 0x06};
constexpr std::uint8_t kLocatorSig[4] = {0x50, 0x4B, 0x06, 0x07};
constexpr std::uint8_t kZip64EndSig[4] = {0x50, 0x4B, 0x06, 0x06};
constexpr std::uint8_t kCentralSig[4] = {0x50, 0x4B, 0x01, 0x02};
constexpr std::uint8_t kLocalSig[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr std::uint32_t kAll32 = 0xFFFFFFFF;

Error bad(std::string text) { return Error(ErrorKind::Parse, std::move(text)); }

bool sig_at(const std::vector<std::uint8_t>& b, std::size_t pos, const std::uint8_t (&sig)[4]) {
  return pos <= b.size() && b.size() - pos >= 4 && std::memcmp(b.data() + pos, sig, 4) == 0;
}

Result<std::vector<std::uint8_t>> read_at(int fd, std::uint64_t offset, std::uint64_t len) {
  if (len > zip::kMaxRead) return bad(cat("a ", len, "-byte read is past this reader's bound"));
  std::string err;
  if (!detail::seek_fd(fd, offset, err)) return Error(ErrorKind::Io, err);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(len));
  if (!detail::read_exact_at(fd, offset, out.data(), out.size(), err))
    return Error(ErrorKind::Io, cat("read ", len, " bytes at ", offset, ": ", err));
  return out;
}

// Inflates raw DEFLATE data into exactly `size` bytes; more output than that
// is refused as soon as it appears.
Result<std::vector<std::uint8_t>> inflate_exact(const std::string& name, const std::vector<std::uint8_t>& in,
                                                std::uint64_t size) {
  // The buffer grows towards the recorded size as output arrives, so a small
  // stream that claims a large size costs no more than it produces.
  std::vector<std::uint8_t> out;
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return bad(cat(name, ": inflate: cannot start the decoder"));
  std::uint8_t spare = 0;
  std::size_t in_pos = 0, out_pos = 0;
  int rc = Z_OK;
  std::string failure;
  while (true) {
    if (out_pos == out.size() && out.size() < size)
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, std::max<std::size_t>(2 * out.size(), 1u << 20))));
    const std::size_t in_chunk = std::min<std::size_t>(in.size() - in_pos, 1u << 30);
    const std::size_t out_chunk = std::min<std::size_t>(out.size() - out_pos, 1u << 30);
    zs.next_in = const_cast<Bytef*>(in.data() + in_pos);
    zs.avail_in = static_cast<uInt>(in_chunk);
    // With the declared size filled, one spare byte catches any excess.
    zs.next_out = out_chunk > 0 ? out.data() + out_pos : &spare;
    zs.avail_out = out_chunk > 0 ? static_cast<uInt>(out_chunk) : 1;
    rc = inflate(&zs, Z_NO_FLUSH);
    in_pos += in_chunk - zs.avail_in;
    const std::size_t produced = (out_chunk > 0 ? out_chunk : 1) - zs.avail_out;
    if (out_chunk == 0 && produced > 0) {
      failure = cat("inflates past its recorded size of ", size, " bytes");
      break;
    }
    out_pos += produced;
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK) {
      failure = zs.msg ? zs.msg : (rc == Z_BUF_ERROR ? "unexpected end of data" : "invalid data");
      break;
    }
    if (produced == 0 && in_chunk - zs.avail_in == 0) {
      failure = "unexpected end of data";
      break;
    }
  }
  inflateEnd(&zs);
  if (!failure.empty()) return bad(cat(name, ": inflate: ", failure));
  if (out_pos != size) return bad(cat(name, ": inflates to ", out_pos, " bytes, ", size, " recorded"));
  out.resize(out_pos);
  return out;
}

}  // namespace

std::optional<std::string> zip::safe_relative_path(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  // A drive letter: "c:" at the start.
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
    return std::nullopt;
  return utf8::join_parts(name);
}

Zip::Zip(Zip&& o) noexcept : fd_(std::exchange(o.fd_, -1)), len_(o.len_), members_(std::move(o.members_)) {}
Zip& Zip::operator=(Zip&& o) noexcept {
  if (this != &o) {
    detail::File(fd_).close();
    fd_ = std::exchange(o.fd_, -1);
    len_ = o.len_;
    members_ = std::move(o.members_);
  }
  return *this;
}
Zip::~Zip() { detail::File(fd_).close(); }

Result<Zip> Zip::open(const std::filesystem::path& path) {
  std::string err;
  auto file = detail::File::open_read(path, err);
  if (!file) return Error(ErrorKind::Io, {cat("open ", path.string()), err});
  auto len = file->length(err);
  if (!len) return Error(ErrorKind::Io, err);
  const std::uint64_t L = *len;
  const int fd = file->fd();

  const std::uint64_t t = std::min<std::uint64_t>(L, zip::kTailSearch);
  RW_TRY_ASSIGN(auto tail, read_at(fd, L - t, t));
  const char* no_end = "not a ZIP archive (no end-of-central-directory record)";
  if (tail.size() < 22) return bad(no_end);
  std::size_t rec = tail.size() - 22;
  while (!sig_at(tail, rec, kEndSig)) {
    if (rec == 0) return bad(no_end);
    --rec;
  }
  std::uint64_t count = le::u16(&tail[rec + 10]);
  std::uint64_t cd_size = le::u32(&tail[rec + 12]);
  std::uint64_t cd_offset = le::u32(&tail[rec + 16]);
  bool zip64 = false;
  if (rec >= 20 && sig_at(tail, rec - 20, kLocatorSig)) {
    const std::uint64_t at = le::u64(&tail[rec - 20 + 8]);
    RW_TRY_ASSIGN(auto z, read_at(fd, at, 56));
    if (sig_at(z, 0, kZip64EndSig)) {
      zip64 = true;
      count = le::u64(&z[32]);
      cd_size = le::u64(&z[40]);
      cd_offset = le::u64(&z[48]);
    }
  }
  const std::uint64_t cd_end = cd_offset > UINT64_MAX - cd_size ? UINT64_MAX : cd_offset + cd_size;
  if ((zip64 && count > zip::kMaxZip64Members) || cd_end > L)
    return bad(cat("the central directory is out of bounds (", count, " members, ", cd_size, " bytes at ", cd_offset,
                   ")"));
  RW_TRY_ASSIGN(auto cd, read_at(fd, cd_offset, cd_size));

  Zip zip;
  // Every member takes at least 46 bytes, which bounds the reservation.
  zip.members_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, cd.size() / 46)));
  std::size_t pos = 0;
  while (cd.size() - pos >= 46 && sig_at(cd, pos, kCentralSig)) {
    const std::uint8_t* h = &cd[pos];
    zip::Member m;
    m.flags = le::u16(h + 8);
    m.method = le::u16(h + 10);
    m.crc32 = le::u32(h + 16);
    m.compressed_size = le::u32(h + 20);
    m.size = le::u32(h + 24);
    const std::size_t n = le::u16(h + 28), x = le::u16(h + 30), c = le::u16(h + 32);
    m.offset = le::u32(h + 42);
    if (cd.size() - pos - 46 < n) return bad("a member name runs past the central directory");
    std::string raw(reinterpret_cast<const char*>(h + 46), n);
    m.name = utf8::decode_lossy(raw);
    std::replace(m.name.begin(), m.name.end(), '\\', '/');
    m.path = zip::safe_relative_path(raw);
    const std::size_t extra_at = pos + 46 + n;
    if (cd.size() - extra_at >= x) {
      std::size_t e = 0;
      while (e + 4 <= x) {
        const std::uint16_t id = le::u16(&cd[extra_at + e]);
        const std::size_t dsize = le::u16(&cd[extra_at + e + 2]);
        const std::size_t data = e + 4;
        if (id == 1) {
          std::size_t q = data;
          auto take = [&](std::uint64_t& field) {
            if (field != kAll32) return;
            if (q + 8 <= x && q + 8 <= data + dsize) field = le::u64(&cd[extra_at + q]);
            q += 8;
          };
          take(m.size);
          take(m.compressed_size);
          take(m.offset);
        }
        e = data + dsize;
      }
    }
    zip.members_.push_back(std::move(m));
    pos += 46 + n + x + c;
    if (pos > cd.size()) break;
  }
  zip.len_ = L;
  zip.fd_ = file->release();
  return zip;
}

Result<std::vector<std::uint8_t>> Zip::read(const zip::Member& m) const {
  if (m.flags & 1u) return Error(ErrorKind::Unsupported, cat(m.name, " is encrypted"));
  if (m.compressed_size > zip::kMaxRead || m.size > zip::kMaxRead)
    return Error(ErrorKind::Unsupported, cat(m.name, " is larger than this reader inflates (", m.size, " bytes)"));
  if (!m.path) return bad(cat(m.name, ": the name is not a safe relative path"));
  RW_TRY_ASSIGN(auto local, read_at(fd_, m.offset, 30));
  if (!sig_at(local, 0, kLocalSig)) return bad(cat(m.name, ": no local header"));
  const std::uint64_t data_at = m.offset + 30 + le::u16(&local[26]) + le::u16(&local[28]);
  if (data_at > len_ || len_ - data_at < m.compressed_size)
    return Error(ErrorKind::Io, cat("read ", m.compressed_size, " bytes at ", data_at, ": unexpected end of file"));
  RW_TRY_ASSIGN(auto stored, read_at(fd_, data_at, m.compressed_size));
  std::vector<std::uint8_t> out;
  if (m.method == 0) {
    if (stored.size() != m.size)
      return bad(cat(m.name, ": ", stored.size(), " bytes stored, ", m.size, " recorded"));
    out = std::move(stored);
  } else if (m.method == 8) {
    RW_TRY_ASSIGN(out, inflate_exact(m.name, stored, m.size));
  } else {
    return Error(ErrorKind::Unsupported,
                 cat(m.name, ": compression method ", m.method, " is not read (stored and deflate are)"));
  }
  const std::uint32_t crc = crc32(out);
  if (crc != m.crc32) return bad(cat(m.name, ": crc32 ", hex8(crc), ", recorded ", hex8(m.crc32)));
  return out;
}

}  // namespace rw_pack
