#include "rw/pack/patch.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <variant>

#include "file.hpp"
#include "packing.hpp"
#include "rw/core/text.hpp"
#include "rw/pack/archive.hpp"

namespace rw_pack::patch {

using rw_core::cat;

namespace {

struct CopySource {
  std::size_t source = 0;
  Compression compression = Compression::Stored;
  std::uint32_t crc32 = 0;
  std::uint64_t payload_offset = 0;
  std::uint64_t stored_size = 0;
  std::uint64_t original_size = 0;
};

struct PlannedEntry {
  std::string name;
  std::variant<CopySource, std::filesystem::path> from;
};

struct Prepared {
  std::vector<PlannedEntry> members;  // sorted by name
  std::vector<EntryRecord> records;   // name places filled
  std::vector<std::uint8_t> name_pool;
  std::vector<std::string> absent;
  std::uint64_t reserved = 0;
  std::uint64_t removed = 0, replaced = 0, added = 0;
};

struct Written {
  std::vector<std::string> names;
  std::vector<EntryRecord> records;
  std::uint64_t payload_end = 0;
  std::uint64_t copied_bytes = 0, packed_bytes = 0;
};

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

PackResult<std::string> checked_name(std::string_view name) { return detail::checked_name(name, "names no entry"); }

PackError too_large(std::string_view name) {
  return PackError::limit(cat("entry '", name, "' is larger than ", kMaxMemberSize, " bytes"));
}

CopySource copy_of(const ArchiveEntry& e, std::size_t source) {
  return CopySource{source, e.compression, e.crc32, e.payload_offset, e.stored_size, e.original_size};
}

// Paths compared part by part, ignoring doubled separators and "." parts
// after the first.
std::vector<std::filesystem::path> parts_of(const std::filesystem::path& p) {
  std::vector<std::filesystem::path> out;
  for (const auto& part : p) {
    if (!out.empty() && (part == "." || part.empty())) continue;
    out.push_back(part);
  }
  return out;
}

PackStatus lay_out(Prepared& p) {
  std::stable_sort(p.members.begin(), p.members.end(),
                   [](const PlannedEntry& a, const PlannedEntry& b) { return a.name < b.name; });
  RW_TRY(detail::check_count(p.members.size()));
  std::vector<std::string> names;
  names.reserve(p.members.size());
  for (const auto& m : p.members) names.push_back(m.name);
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  RW_TRY_ASSIGN(p.name_pool, detail::build_pool(names, order, p.records));
  return {};
}

class Copier {
 public:
  static PackResult<Copier> open(const std::filesystem::path& path) {
    std::string err;
    auto file = detail::File::open_read(path, err);
    if (!file) return detail::io("open", path, err);
    Copier c;
    c.file_ = std::move(*file);
    c.buffer_.assign(kIoBuffer, 0);
    return c;
  }

  // Appends the stored bytes of `src` to `out`, checking a stored member's CRC-32.
  PackStatus copy(const std::string& name, const CopySource& src, detail::PackageFile& out,
                  const Progress& progress) {
    std::uint64_t left = src.stored_size;
    std::uint64_t at = src.payload_offset;
    std::uint32_t crc = 0;
    std::string err;
    if (left > 0 && !file_.seek(at, err)) return PackError::corrupt(cat("entry '", name, "': ", err));
    while (left > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer_.size()));
      if (!file_.read_exact_at(at, buffer_.data(), n, err)) return PackError::corrupt(cat("entry '", name, "': ", err));
      const ByteView chunk(buffer_.data(), n);
      if (auto st = out.append(chunk); !st.ok()) return PackError::io(cat("entry '", name, "': ", st.error().text()));
      if (src.compression == Compression::Stored) crc = crc32(chunk, crc);
      if (!progress(n)) return PackError::cancelled();
      left -= n;
      at += n;
    }
    if (src.compression == Compression::Stored && crc != src.crc32)
      return PackError::corrupt(
          cat("entry '", name, "': its payload does not match the stored crc32; the pack was not rewritten"));
    return {};
  }

 private:
  detail::File file_;
  std::vector<std::uint8_t> buffer_;
};

PackResult<Written> write_archive(const std::vector<std::filesystem::path>& sources, Prepared& p,
                                  const std::filesystem::path& path, const Progress& progress) {
  const std::size_t n = p.members.size();
  const Header header = Header::laid_out(n, p.name_pool.size(), p.reserved);
  RW_TRY_ASSIGN(auto file, detail::PackageFile::create(path, n));
  RW_TRY(file.append(p.name_pool));
  std::vector<Copier> copiers;
  copiers.reserve(sources.size());
  for (const auto& s : sources) {
    RW_TRY_ASSIGN(auto c, Copier::open(s));
    copiers.push_back(std::move(c));
  }
  Written w;
  w.names.reserve(n);
  w.records.reserve(n);
  std::uint64_t offset = header.payload_offset;
  for (std::size_t k = 0; k < n; ++k) {
    const PlannedEntry& m = p.members[k];
    EntryRecord rec = p.records[k];
    if (const auto* src = std::get_if<CopySource>(&m.from)) {
      if (src->source >= copiers.size()) rw_core::fatal("a planned copy names no opened source");
      RW_TRY(copiers[src->source].copy(m.name, *src, file, progress));
      rec.compression = src->compression;
      rec.crc32 = src->crc32;
      rec.stored_size = src->stored_size;
      rec.original_size = src->original_size;
      w.copied_bytes = saturating_add(w.copied_bytes, src->stored_size);
    } else {
      const auto& source_path = std::get<std::filesystem::path>(m.from);
      RW_TRY_ASSIGN(auto bytes, detail::read_source(source_path, std::nullopt, m.name));
      RW_TRY_ASSIGN(auto packed, detail::pack_member(m.name, bytes, detail::worth_compressing(m.name, bytes.size())));
      RW_TRY(file.append(packed.stored(bytes)));
      rec.compression = packed.record.compression;
      rec.crc32 = packed.record.crc32;
      rec.stored_size = packed.record.stored_size;
      rec.original_size = packed.record.original_size;
      w.packed_bytes = saturating_add(w.packed_bytes, rec.stored_size);
      if (!progress(rec.stored_size)) return PackError::cancelled();
    }
    rec.payload_offset = offset;
    if (offset > UINT64_MAX - rec.stored_size) return PackError::limit("the payload area overflows");
    offset += rec.stored_size;
    w.names.push_back(m.name);
    w.records.push_back(rec);
  }
  RW_TRY(file.finish(header, w.records));
  w.payload_end = offset;
  return w;
}

PackResult<PatchReport> check_written(const Written& w, const std::filesystem::path& tmp, const Progress& progress) {
  RW_TRY_ASSIGN(Archive a, Archive::open(tmp));
  if (a.entries().size() != w.names.size())
    return PackError::malformed(
        cat("the new archive holds ", a.entries().size(), " entries, ", w.names.size(), " were written"));
  PatchReport report;
  std::uint64_t end = a.header().payload_offset;
  for (std::size_t k = 0; k < w.names.size(); ++k) {
    const std::string& name = w.names[k];
    const EntryRecord& r = w.records[k];
    const ArchiveEntry* e = a.entry(name);
    if (!e) return PackError::corrupt(cat("'", name, "' is missing from the archive it was written to"));
    if (e->compression != r.compression || e->stored_size != r.stored_size || e->original_size != r.original_size ||
        e->crc32 != r.crc32)
      return PackError::corrupt(cat("'", name, "' does not read back as it was written"));
    if (e->compression == Compression::Zstd) {
      RW_TRY(a.read_entry(*e));
      if (!progress(e->original_size)) return PackError::cancelled();
      report.verified_bytes = saturating_add(report.verified_bytes, e->original_size);
    }
    if (end > UINT64_MAX - r.stored_size) return PackError::malformed("the payload area overflows");
    end += r.stored_size;
  }
  if (end != a.file_len())
    return PackError::corrupt(cat("the new archive is ", a.file_len(), " bytes, its payloads end at ", end));
  report.checked_entries = a.entries().size();
  return report;
}

// Writes, checks and moves the new package over `target`; the temporary file
// never outlives a failure.
PackResult<PatchReport> write_and_replace(const std::vector<std::filesystem::path>& sources, Prepared& p,
                                          const std::filesystem::path& target, const Progress& progress) {
  std::filesystem::path tmp = target;
  tmp.replace_extension(".elpak.tmp");
  std::optional<Written> written;
  auto report = detail::write_beside(tmp, target, [&](const std::filesystem::path& path) -> PackResult<PatchReport> {
    RW_TRY_ASSIGN(written, write_archive(sources, p, path, progress));
    return check_written(*written, path, progress);
  });
  if (!report.ok()) return report;
  PatchReport r = std::move(report).value();
  r.absent = std::move(p.absent);
  r.entries = written->names.size();
  r.removed = p.removed;
  r.replaced = p.replaced;
  r.added = p.added;
  r.copied_bytes = written->copied_bytes;
  r.packed_bytes = written->packed_bytes;
  std::error_code ec;
  const auto size = std::filesystem::file_size(target, ec);
  r.size = ec ? written->payload_end : size;
  return r;
}

}  // namespace

PackResult<PatchReport> patch_archive(const std::filesystem::path& base, const PatchPlan& plan,
                                      const std::optional<std::filesystem::path>& output, const Progress& progress) {
  RW_TRY_ASSIGN(Archive archive, Archive::open(base));
  std::set<std::string> removal;
  for (const auto& name : plan.remove) {
    RW_TRY_ASSIGN(auto n, checked_name(name));
    removal.insert(std::move(n));
  }
  std::map<std::string, std::filesystem::path> replacement;
  for (const auto& f : plan.replace) {
    RW_TRY_ASSIGN(auto n, checked_name(f.name));
    if (!replacement.emplace(n, f.path).second)
      return PackError::malformed(cat("'", n, "' is replaced twice in one patch"));
  }
  Prepared p;
  for (const auto& name : removal) {
    if (!archive.contains(name)) {
      if (!plan.tolerate_absent) return PackError::missing(name);
      p.absent.push_back(name);
    }
    if (replacement.count(name) != 0)
      return PackError::malformed(cat("'", name, "' is removed and replaced in one patch"));
  }
  for (const ArchiveEntry& e : archive.entries()) {
    if (removal.count(e.name) != 0) {
      ++p.removed;
      continue;
    }
    if (replacement.count(e.name) != 0) continue;
    if (e.stored_size > kMaxMemberSize || e.original_size > kMaxMemberSize) return too_large(e.name);
    p.members.push_back(PlannedEntry{e.name, copy_of(e, 0)});
  }
  for (const auto& [name, path] : replacement) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return detail::io("stat", path, detail::os_error());
    if (!S_ISREG(st.st_mode)) return PackError::io(cat(path.string(), " is not a file"));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxMemberSize)
      return PackError::limit(cat(path.string(), " is ", size, " bytes, the ceiling is ", kMaxMemberSize));
    ++(archive.contains(name) ? p.replaced : p.added);
    p.members.push_back(PlannedEntry{name, path});
  }
  RW_TRY(lay_out(p));
  p.reserved = archive.header().reserved;
  return write_and_replace({base}, p, output.value_or(base), progress);
}

PackResult<PatchReport> compose_archive(const std::vector<ComposeEntry>& entries, const std::filesystem::path& output,
                                        const Progress& progress) {
  std::vector<std::filesystem::path> sources;
  std::vector<Archive> opened;
  std::set<std::string> used;
  Prepared p;
  for (const ComposeEntry& entry : entries) {
    RW_TRY_ASSIGN(auto name, checked_name(entry.name));
    if (entry.kind == ComposeEntry::Kind::File) {
      p.members.push_back(PlannedEntry{name, entry.path});
    } else {
      auto it = std::find_if(sources.begin(), sources.end(),
                             [&](const std::filesystem::path& s) { return parts_of(s) == parts_of(entry.path); });
      std::size_t index = static_cast<std::size_t>(it - sources.begin());
      if (it == sources.end()) {
        RW_TRY_ASSIGN(Archive a, Archive::open(entry.path));
        sources.push_back(entry.path);
        opened.push_back(std::move(a));
      }
      const ArchiveEntry* e = opened[index].entry(name);
      if (!e) return PackError::missing(name);
      if (e->stored_size > kMaxMemberSize || e->original_size > kMaxMemberSize) return too_large(name);
      p.members.push_back(PlannedEntry{name, copy_of(*e, index)});
    }
    if (!used.insert(name).second) return PackError::malformed(cat("'", name, "' is composed twice"));
  }
  RW_TRY(lay_out(p));
  p.added = entries.size();
  opened.clear();
  return write_and_replace(sources, p, output, progress);
}

}  // namespace rw_pack::patch
