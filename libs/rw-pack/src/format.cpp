#include "rw/pack/format.hpp"

#include <zlib.h>

#include <algorithm>
#include <ostream>

#include "rw/core/debug.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "utf8.hpp"

namespace rw_pack {

namespace le = rw_core::le;

using rw_core::cat;

// ---- errors ---------------------------------------------------------------

std::string_view variant_name(PackError::Kind kind) noexcept {
  switch (kind) {
    case PackError::Kind::NotAnArchive: return "NotAnArchive";
    case PackError::Kind::Malformed: return "Malformed";
    case PackError::Kind::Corrupt: return "Corrupt";
    case PackError::Kind::BadName: return "BadName";
    case PackError::Kind::Missing: return "Missing";
    case PackError::Kind::Limit: return "Limit";
    case PackError::Kind::Io: return "Io";
  }
  return "Internal";
}

std::string PackError::display() const {
  switch (kind_) {
    case Kind::NotAnArchive: return cat("not an Emberlane archive: ", text_);
    case Kind::Malformed: return cat("malformed: ", text_);
    case Kind::Corrupt: return cat("corrupt: ", text_);
    case Kind::BadName: return cat("bad name: ", text_);
    case Kind::Missing: return cat("no entry '", text_, "'");
    case Kind::Limit: return cat("limit: ", text_);
    case Kind::Io: return cat("io: ", text_);
  }
  return text_;
}

rw_core::Error PackError::into_error() && {
  using rw_core::ErrorKind;
  ErrorKind kind = ErrorKind::Internal;
  switch (kind_) {
    case Kind::NotAnArchive: kind = ErrorKind::Schema; break;
    case Kind::Malformed:
    case Kind::Corrupt:
    case Kind::BadName: kind = ErrorKind::Parse; break;
    case Kind::Missing:
    case Kind::Io: kind = ErrorKind::Io; break;
    case Kind::Limit: kind = ErrorKind::Limit; break;
  }
  return rw_core::Error(kind, cat("pack: ", display()));
}

void debug_fmt(std::string& out, const PackError& e) {
  out += variant_name(e.kind());
  out += '(';
  rw_core::debug::write_str(out, e.text());
  out += ')';
}

void PrintTo(const PackError& e, std::ostream* os) {
  std::string s;
  debug_fmt(s, e);
  *os << s;
}

// ---- checksums ------------------------------------------------------------

std::uint32_t crc32(ByteView bytes, std::uint32_t running) {
  uLong crc = running;
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    auto n = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    crc = ::crc32(crc, p, n);
    p += n;
    left -= n;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string hex8(std::uint32_t value) { return "0x" + rw_core::hex_padded(value, 8); }

// ---- header ---------------------------------------------------------------

PackResult<Header> Header::parse(ByteView bytes) {
  if (bytes.size() < 8) return PackError::not_an_archive("shorter than its magic");
  if (!std::equal(bytes.begin(), bytes.begin() + 8, std::begin(kMagic)))
    return PackError::not_an_archive("wrong magic");
  std::size_t pos = 8;
  auto cut = [](const char* what) { return PackError::malformed(cat(what, " is past the end of the file")); };
  auto u32 = [&](std::uint32_t& v) {
    if (bytes.size() - pos < 4) return false;
    v = le::u32(bytes.data() + pos);
    pos += 4;
    return true;
  };
  auto u64 = [&](std::uint64_t& v) {
    if (bytes.size() - pos < 8) return false;
    v = le::u64(bytes.data() + pos);
    pos += 8;
    return true;
  };
  Header h;
  if (!u32(h.version)) return cut("version");
  if (!u32(h.flags)) return cut("flags");
  if (!u64(h.entry_count)) return cut("entry count");
  if (!u64(h.index_offset)) return cut("index offset");
  if (!u64(h.index_length)) return cut("index length");
  if (!u64(h.payload_offset)) return cut("payload offset");
  if (!u64(h.name_pool_offset)) return cut("name pool offset");
  if (!u64(h.name_pool_length)) return cut("name pool length");
  if (!u64(h.reserved)) return cut("reserved");
  if (!u32(h.crc32)) return cut("header crc");
  if (h.version != kVersion)
    return PackError::not_an_archive(cat("format version ", h.version, ", this build reads ", kVersion));
  std::uint32_t computed = rw_pack::crc32(bytes.first(72));
  if (computed != h.crc32)
    return PackError::corrupt(cat("header hash ", hex8(computed), ", stored ", hex8(h.crc32)));
  return h;
}

PackStatus Header::validate(std::uint64_t file_len) const {
  if (entry_count > kMaxEntries)
    return PackError::limit(cat(entry_count, " entries, the ceiling is ", kMaxEntries));
  // entry_count is small now, so the product cannot wrap.
  const std::uint64_t need = kRecordSize * entry_count;
  if (index_length != need)
    return PackError::malformed(
        cat("index length ", index_length, " but ", entry_count, " entries need ", need));
  if (index_offset < kHeaderBlock) return PackError::malformed(cat("index at ", index_offset, ", inside the header"));
  if (index_offset > UINT64_MAX - index_length) return PackError::malformed("index overflows");
  if (index_offset + index_length > file_len)
    return PackError::malformed(
        cat("index ends at ", index_offset + index_length, ", the file is ", file_len, " bytes"));
  if (name_pool_offset > UINT64_MAX - name_pool_length) return PackError::malformed("name pool overflows");
  if (name_pool_offset + name_pool_length > file_len)
    return PackError::malformed(
        cat("name pool ends at ", name_pool_offset + name_pool_length, ", the file is ", file_len, " bytes"));
  if (payload_offset < kHeaderBlock || payload_offset > file_len)
    return PackError::malformed(cat("payload area at ", payload_offset, ", the file is ", file_len, " bytes"));
  // No member name is longer than 1024 bytes, so a larger pool is not a
  // package's; refusing it here bounds the pool's allocation by the count.
  const std::uint64_t pool_ceiling = kMaxNameLength * entry_count;
  if (name_pool_length > pool_ceiling)
    return PackError::limit(cat("name pool of ", name_pool_length, " bytes for ", entry_count,
                                " entries, the ceiling is ", pool_ceiling));
  return {};
}

Header Header::laid_out(std::uint64_t entry_count, std::uint64_t name_pool_length, std::uint64_t reserved) {
  Header h;
  h.entry_count = entry_count;
  h.index_offset = kHeaderBlock;
  h.index_length = kRecordSize * entry_count;
  h.name_pool_offset = kHeaderBlock + h.index_length;
  h.name_pool_length = name_pool_length;
  h.payload_offset = h.name_pool_offset + name_pool_length;
  h.reserved = reserved;
  return h;
}

std::array<std::uint8_t, kHeaderBlock> Header::encode() const {
  std::array<std::uint8_t, kHeaderBlock> out{};
  std::copy(std::begin(kMagic), std::end(kMagic), out.begin());
  le::store32(&out[8], version);
  le::store32(&out[12], flags);
  le::store64(&out[16], entry_count);
  le::store64(&out[24], index_offset);
  le::store64(&out[32], index_length);
  le::store64(&out[40], payload_offset);
  le::store64(&out[48], name_pool_offset);
  le::store64(&out[56], name_pool_length);
  le::store64(&out[64], reserved);
  le::store32(&out[72], rw_pack::crc32(ByteView(out.data(), 72)));
  return out;
}

// ---- index records --------------------------------------------------------

PackResult<EntryRecord> EntryRecord::parse(ByteView index, std::size_t pos) {
  if (pos > index.size() || index.size() - pos < 7) return PackError::malformed(cat("entry record at ", pos, " is cut"));
  const std::uint8_t comp = index[pos + 6];
  if (comp > 1) return PackError::malformed(cat("entry record at ", pos, ": compression ", comp, " unknown"));
  const std::size_t avail = index.size() - pos;
  auto cut = [](const char* what) { return PackError::malformed(cat(what, " is past the end of the file")); };
  const std::uint8_t* p = index.data() + pos;
  EntryRecord r;
  r.compression = static_cast<Compression>(comp);
  r.name_offset = le::u32(p);
  r.name_length = le::u16(p + 4);
  if (avail < 16) return cut("payload offset");
  r.payload_offset = le::u64(p + 8);
  if (avail < 24) return cut("stored size");
  r.stored_size = le::u64(p + 16);
  if (avail < 32) return cut("original size");
  r.original_size = le::u64(p + 24);
  if (avail < 36) return cut("entry crc");
  r.crc32 = le::u32(p + 32);
  return r;
}

void EntryRecord::encode_into(std::uint8_t* out) const {
  std::fill(out, out + kRecordSize, std::uint8_t{0});
  le::store32(out, name_offset);
  le::store16(out + 4, name_length);
  out[6] = static_cast<std::uint8_t>(compression);
  le::store64(out + 8, payload_offset);
  le::store64(out + 16, stored_size);
  le::store64(out + 24, original_size);
  le::store32(out + 32, crc32);
}

// ---- names ----------------------------------------------------------------

PackResult<std::string_view> name_of(const EntryRecord& r, ByteView pool) {
  if (r.name_length == 0 || r.name_length > kMaxNameLength) return PackError::bad_name(cat("length ", r.name_length));
  const std::uint64_t end = std::uint64_t{r.name_offset} + r.name_length;
  if (end > pool.size()) return PackError::bad_name(cat(r.name_offset, "..", end, " is past the pool"));
  std::string_view name(reinterpret_cast<const char*>(pool.data()) + r.name_offset, r.name_length);
  if (auto bad = utf8::check(name)) return PackError::bad_name(cat("not UTF-8: ", bad->text()));
  return name;
}

namespace {

struct LowerRun {
  char32_t first, last;
  std::uint32_t stride;
  std::int32_t delta;
};
struct CodeRange {
  char32_t first, last;
};
#include "lower_table.inc"

template <std::size_t N>
bool in_ranges(const CodeRange (&table)[N], char32_t c) {
  auto it = std::upper_bound(std::begin(table), std::end(table), c,
                             [](char32_t v, const CodeRange& r) { return v < r.first; });
  return it != std::begin(table) && c <= std::prev(it)->last;
}

char32_t lower_one(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  auto it = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), c,
                             [](char32_t v, const LowerRun& r) { return v < r.first; });
  if (it == std::begin(kLowerRuns)) return c;
  const LowerRun& r = *std::prev(it);
  if (c > r.last || (c - r.first) % r.stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int64_t>(c) + r.delta);
}

// A cased letter before `i` and none after it, skipping case-ignorable ones.
bool sigma_is_final(const std::vector<char32_t>& cps, std::size_t i) {
  bool before = false;
  for (std::size_t k = i; k-- > 0;) {
    if (in_ranges(kCaseIgnorable, cps[k])) continue;
    before = in_ranges(kCased, cps[k]);
    break;
  }
  if (!before) return false;
  for (std::size_t k = i + 1; k < cps.size(); ++k) {
    if (in_ranges(kCaseIgnorable, cps[k])) continue;
    return !in_ranges(kCased, cps[k]);
  }
  return true;
}

std::string to_lower(std::string_view s) {
  if (std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
    std::string out(s);
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return out;
  }
  std::vector<char32_t> cps = utf8::code_points(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    if (c == 0x130) {  // capital I with dot above: i and a combining dot
      rw_core::append_utf8(out, U'i');
      rw_core::append_utf8(out, 0x307);
    } else if (c == 0x3A3) {
      rw_core::append_utf8(out, sigma_is_final(cps, i) ? 0x3C2 : 0x3C3);
    } else {
      rw_core::append_utf8(out, lower_one(c));
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> normalise_name(std::string_view name) {
  // Names that are not UTF-8 cannot be stored (the reader refuses them).
  if (utf8::check(name)) return std::nullopt;
  auto joined = utf8::join_parts(name);
  if (!joined) return std::nullopt;
  return to_lower(*joined);
}

}  // namespace rw_pack
