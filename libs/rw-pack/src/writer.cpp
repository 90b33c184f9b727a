#include "rw/pack/writer.hpp"

#include <algorithm>
#include <numeric>

#include "packing.hpp"
#include "rw/core/text.hpp"

namespace rw_pack {

using rw_core::cat;

PackResult<std::vector<std::uint8_t>> PackWriter::finish() && {
  std::vector<EntryInput> inputs = std::move(inputs_);
  RW_TRY(detail::check_count(inputs.size()));
  std::vector<std::string> names;
  names.reserve(inputs.size());
  for (const EntryInput& in : inputs) {
    RW_TRY_ASSIGN(std::string name, detail::checked_name(in.name, "names no file"));
    if (in.data.size() > kMaxMemberSize)
      return PackError::limit(cat("'", name, "' is ", in.data.size(), " bytes, the ceiling is ", kMaxMemberSize));
    names.push_back(std::move(name));
  }
  std::vector<std::size_t> order(inputs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  RW_TRY(detail::sort_unique(names, order, "is in the archive twice"));
  std::vector<EntryRecord> records;
  RW_TRY_ASSIGN(auto pool, detail::build_pool(names, order, records));

  const Header header = Header::laid_out(order.size(), pool.size(), 0);
  std::vector<std::vector<std::uint8_t>> compressed(order.size());
  std::uint64_t offset = header.payload_offset;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const EntryInput& in = inputs[order[k]];
    const bool try_it = in.compression ? *in.compression == Compression::Zstd : in.data.size() >= kCompressFloor;
    RW_TRY_ASSIGN(auto packed, detail::pack_member(names[order[k]], in.data, try_it));
    packed.record.name_offset = records[k].name_offset;
    packed.record.name_length = records[k].name_length;
    packed.record.payload_offset = offset;
    offset += packed.record.stored_size;
    records[k] = packed.record;
    compressed[k] = std::move(packed.compressed);
  }

  std::vector<std::uint8_t> out(static_cast<std::size_t>(offset));
  auto block = header.encode();
  std::copy(block.begin(), block.end(), out.begin());
  for (std::size_t k = 0; k < records.size(); ++k) records[k].encode_into(&out[kHeaderBlock + kRecordSize * k]);
  std::copy(pool.begin(), pool.end(), out.begin() + static_cast<std::ptrdiff_t>(header.name_pool_offset));
  for (std::size_t k = 0; k < records.size(); ++k) {
    const auto& bytes = records[k].compression == Compression::Zstd ? compressed[k] : inputs[order[k]].data;
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(records[k].payload_offset));
  }
  return out;
}

}  // namespace rw_pack
