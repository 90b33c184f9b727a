// What the package writers share: name checks, the sorted name pool and the
// per-member choice between storing and compressing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/pack/format.hpp"

namespace rw_pack::detail {

// The normalised name or BadName "'{name}' {no_such}" / the length ceiling.
PackResult<std::string> checked_name(std::string_view name, std::string_view no_such);

// Limit "{n} entries, the ceiling is 4000000".
PackStatus check_count(std::uint64_t n);

// Sorts `order` (indices into `names`) by name bytes, stably, and refuses
// equal neighbours with Malformed "'{name}' {twice}".
PackStatus sort_unique(const std::vector<std::string>& names, std::vector<std::size_t>& order,
                       std::string_view twice);

// The pool of `names` taken in `order`; fills each record's name place.
// Limit when a name would start past what the u32 field holds.
PackResult<std::vector<std::uint8_t>> build_pool(const std::vector<std::string>& names,
                                                 const std::vector<std::size_t>& order,
                                                 std::vector<EntryRecord>& records);

// One zstd frame at level 3 when it is strictly shorter than the data; empty
// when storing is as good. Malformed "'{name}': zstd: {}" when zstd fails.
PackResult<std::vector<std::uint8_t>> compress_if_smaller(std::string_view name, ByteView data);

// Whether the streaming rule tries compression: 64 bytes or more and not an
// already compressed format.
bool worth_compressing(std::string_view name, std::size_t size);

// A member's record and bytes as packed from its original data.
struct PackedMember {
  EntryRecord record;
  std::vector<std::uint8_t> compressed;  // empty: the data is stored
  // The bytes that go into the file.
  ByteView stored(ByteView data) const { return record.compression == Compression::Zstd ? ByteView(compressed) : data; }
};
PackResult<PackedMember> pack_member(std::string_view name, ByteView data, bool try_compress);

}  // namespace rw_pack::detail
