#include "packing.hpp"

#include <zstd.h>

#include <algorithm>
#include <memory>

#include "rw/core/text.hpp"
#include "rw/pack/stream.hpp"

namespace rw_pack::detail {

using rw_core::cat;

PackResult<std::string> checked_name(std::string_view name, std::string_view no_such) {
  auto norm = normalise_name(name);
  if (!norm) return PackError::bad_name(cat("'", name, "' ", no_such));
  if (norm->size() > kMaxNameLength)
    return PackError::bad_name(cat("'", *norm, "' is ", norm->size(), " bytes, the ceiling is ", kMaxNameLength));
  return std::move(*norm);
}

PackStatus check_count(std::uint64_t n) {
  if (n > kMaxEntries) return PackError::limit(cat(n, " entries, the ceiling is ", kMaxEntries));
  return {};
}

PackStatus sort_unique(const std::vector<std::string>& names, std::vector<std::size_t>& order,
                       std::string_view twice) {
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
  for (std::size_t i = 1; i < order.size(); ++i)
    if (names[order[i]] == names[order[i - 1]]) return PackError::malformed(cat("'", names[order[i]], "' ", twice));
  return {};
}

PackResult<std::vector<std::uint8_t>> build_pool(const std::vector<std::string>& names,
                                                 const std::vector<std::size_t>& order,
                                                 std::vector<EntryRecord>& records) {
  std::uint64_t total = 0;
  for (std::size_t i : order) total += names[i].size();
  std::vector<std::uint8_t> pool;
  pool.reserve(static_cast<std::size_t>(total));
  records.resize(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::string& name = names[order[k]];
    if (pool.size() > UINT32_MAX)
      return PackError::limit(cat("the name pool reaches ", pool.size(), " bytes, a name must start below ",
                                  std::uint64_t{UINT32_MAX} + 1));
    records[k].name_offset = static_cast<std::uint32_t>(pool.size());
    records[k].name_length = static_cast<std::uint16_t>(name.size());  // at most 1024
    pool.insert(pool.end(), name.begin(), name.end());
  }
  return pool;
}

PackResult<std::vector<std::uint8_t>> compress_if_smaller(std::string_view name, ByteView data) {
  // One context per thread, reused: packing many small members then costs no
  // context set-up each time. The one-shot output does not depend on reuse.
  thread_local std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> ctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
  if (!ctx) return PackError::malformed(cat("'", name, "': zstd: cannot allocate a compression context"));
  std::vector<std::uint8_t> out(ZSTD_compressBound(data.size()));
  std::size_t n = ZSTD_compressCCtx(ctx.get(), out.data(), out.size(), data.data(), data.size(), kZstdLevel);
  if (ZSTD_isError(n)) return PackError::malformed(cat("'", name, "': zstd: ", ZSTD_getErrorName(n)));
  if (n >= data.size()) return std::vector<std::uint8_t>();
  out.resize(n);
  out.shrink_to_fit();
  return out;
}

bool worth_compressing(std::string_view name, std::size_t size) {
  return size >= kCompressFloor && !stream::stored_by_extension(name);
}

PackResult<PackedMember> pack_member(std::string_view name, ByteView data, bool try_compress) {
  PackedMember m;
  if (try_compress) {
    RW_TRY_ASSIGN(m.compressed, compress_if_smaller(name, data));
  }
  const bool zstd = !m.compressed.empty();
  m.record.compression = zstd ? Compression::Zstd : Compression::Stored;
  m.record.original_size = data.size();
  m.record.stored_size = zstd ? m.compressed.size() : data.size();
  m.record.crc32 = crc32(data);
  return m;
}

}  // namespace rw_pack::detail
