#include "rw/pack/stream.hpp"

#include <array>
#include <numeric>

#include "file.hpp"
#include "packing.hpp"
#include "rw/core/text.hpp"
#include "rw/pack/archive.hpp"

namespace rw_pack::stream {

using rw_core::cat;

bool stored_by_extension(std::string_view name) {
  static constexpr std::array<std::string_view, 15> kStored = {
      "ogg", "mp3", "png", "jpg", "bik", "mp4", "zip", "av1", "aac", "ktx2", "opus", "jpeg", "webm", "h264", "elpak"};
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  auto ext = name.substr(dot + 1);
  for (auto s : kStored)
    if (ext == s) return true;
  return false;
}

PackError io(std::string_view word, const std::filesystem::path& path, const std::error_code& error) {
  return detail::io(word, path, error.message());
}

namespace {

std::optional<detail::ByteRange> range_of(const StreamInput& in) {
  if (!in.range) return std::nullopt;
  return detail::ByteRange{in.range->offset, in.range->length};
}

PackResult<StreamReport> write_package(const std::filesystem::path& path, const std::vector<StreamInput>& inputs,
                                       const std::vector<std::string>& names, const std::vector<std::size_t>& order,
                                       const Progress& progress) {
  std::vector<EntryRecord> records;
  RW_TRY_ASSIGN(auto pool, detail::build_pool(names, order, records));
  const Header header = Header::laid_out(order.size(), pool.size(), 0);
  RW_TRY_ASSIGN(auto file, detail::PackageFile::create(path, order.size()));
  RW_TRY(file.append(pool));
  StreamReport report;
  report.entries.reserve(order.size());
  std::uint64_t offset = header.payload_offset;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const StreamInput& in = inputs[order[k]];
    const std::string& name = names[order[k]];
    RW_TRY_ASSIGN(auto bytes, detail::read_source(in.path, range_of(in), name));
    RW_TRY_ASSIGN(auto packed, detail::pack_member(name, bytes, detail::worth_compressing(name, bytes.size())));
    RW_TRY(file.append(packed.stored(bytes)));
    packed.record.name_offset = records[k].name_offset;
    packed.record.name_length = records[k].name_length;
    packed.record.payload_offset = offset;
    offset += packed.record.stored_size;
    records[k] = packed.record;
    report.entries.push_back(
        PackedEntry{name, packed.record.original_size, packed.record.stored_size,
                    packed.record.compression == Compression::Zstd});
    if (!progress(packed.record.original_size)) return PackError::cancelled();
  }
  RW_TRY(file.finish(header, records));
  report.bytes = offset;
  return report;
}

}  // namespace

PackResult<StreamReport> pack_files(const std::filesystem::path& output, std::vector<StreamInput> inputs,
                                    const Progress& progress) {
  RW_TRY(detail::check_count(inputs.size()));
  std::vector<std::string> names;
  names.reserve(inputs.size());
  for (const StreamInput& in : inputs) {
    RW_TRY_ASSIGN(std::string name, detail::checked_name(in.name, "names no file"));
    names.push_back(std::move(name));
  }
  std::vector<std::size_t> order(inputs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  RW_TRY(detail::sort_unique(names, order, "is in the archive twice"));

  // The package is built beside the output and only moved over it when
  // complete, so a failure never destroys a good package there.
  std::filesystem::path tmp = output;
  tmp += ".tmp";
  return detail::write_beside(tmp, output, [&](const std::filesystem::path& path) {
    return write_package(path, inputs, names, order, progress);
  });
}

PackResult<std::uint64_t> verify_files(const std::filesystem::path& package, const std::vector<StreamInput>& inputs,
                                       const Progress& progress) {
  RW_TRY_ASSIGN(Archive archive, Archive::open(package));
  if (archive.entries().size() != inputs.size())
    return PackError::malformed(
        cat("the archive holds ", archive.entries().size(), " entries, ", inputs.size(), " files were packed"));
  std::vector<std::uint8_t> chunk;
  for (const StreamInput& in : inputs) {
    auto name = normalise_name(in.name);
    if (!name) return PackError::bad_name(cat("'", in.name, "' names no file"));
    const ArchiveEntry* e = archive.entry(*name);
    if (!e) return PackError::missing(*name);
    std::uint64_t length = 0;
    std::uint32_t crc = 0;
    if (in.range) {
      RW_TRY_ASSIGN(auto bytes, detail::read_source(in.path, range_of(in), *name));
      length = bytes.size();
      crc = crc32(bytes);
    } else {
      std::string err;
      auto file = detail::File::open_read(in.path, err);
      if (!file) return detail::io("open", in.path, err);
      chunk.resize(kIoBuffer);
      for (;;) {
        auto n = file->read_some(chunk.data(), chunk.size(), err);
        if (!n) return detail::io("read", in.path, err);
        if (*n == 0) break;
        length += *n;
        crc = crc32(ByteView(chunk.data(), *n), crc);
      }
    }
    if (length != e->original_size || crc != e->crc32)
      return PackError::corrupt(cat("'", *name, "' differs from its source file"));
    RW_TRY(archive.read_entry(*e));
    if (!progress(length)) return PackError::cancelled();
  }
  return static_cast<std::uint64_t>(inputs.size());
}

}  // namespace rw_pack::stream

