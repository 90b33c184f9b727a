#include "rw/mod/package.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "rw/core/debug.hpp"
#include "rw/core/fnv.hpp"
#include "rw/core/text.hpp"
#include "rw/pack/writer.hpp"
#include "util.hpp"

namespace rw_mod::package {

using rw_core::cat;
namespace fs = std::filesystem;

namespace {

bool is_hex16(std::string_view s) {
  return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

std::optional<std::uint64_t> decimal_u64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// Splits text into lines at "\n", dropping a "\r" before it.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text), done_(text.empty()) {}
  std::optional<std::string_view> next() {
    if (done_) return std::nullopt;
    const std::size_t nl = rest_.find('\n');
    std::string_view line = rest_.substr(0, nl);
    if (nl == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(nl + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (rest_.empty()) done_ = true;
    }
    return line;
  }

 private:
  std::string_view rest_;
  bool done_;
};

struct Stamp {
  std::uint64_t len = 0;
  std::uint64_t modified = 0;
  bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stamp_of(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return std::nullopt;
  return Stamp{static_cast<std::uint64_t>(st.st_size),
               static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1'000'000'000u +
                   static_cast<std::uint64_t>(st.st_mtim.tv_nsec)};
}

struct Cached {
  fs::path path;
  Stamp stamp;
  std::shared_ptr<const Package> package;
};

struct Cache {
  std::mutex mutex;
  bool damaged = false;  // an operation was abandoned while the lock was held
  std::vector<Cached> entries;
};

Cache& cache() {
  static Cache* c = new Cache();  // never destroyed: packages may be asked for during shutdown
  return *c;
}

}  // namespace

std::string file_name_for(std::string_view mod_id) { return cat(mod_id, ".elpak"); }

bool is_plain_path(std::string_view path) {
  if (path.empty() || path.size() > 1024 || path.front() == '/') return false;
  if (path.find_first_of(":\\") != std::string_view::npos) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto b = static_cast<unsigned char>(path[i]);
    if (b < 0x20 || b == 0x7F) return false;
    // U+0080..U+009F are encoded as C2 80..C2 9F.
    if (b == 0xC2 && i + 1 < path.size()) {
      const auto n = static_cast<unsigned char>(path[i + 1]);
      if (n >= 0x80 && n <= 0x9F) return false;
    }
  }
  return detail::plain_pieces(path);
}

std::string file_hash(std::span<const std::uint8_t> bytes) { return detail::hex16(rw_core::fnv1a64(bytes)); }

void StreamHasher::begin(std::string_view name, std::uint64_t len) {
  state_ = detail::fnv(name, state_);
  std::uint8_t head[9] = {0};
  for (int i = 1; i < 9; ++i) head[i] = static_cast<std::uint8_t>(len & 0xFF), len >>= 8;
  state_ = rw_core::fnv1a64(head, state_);
}

void StreamHasher::feed(std::span<const std::uint8_t> bytes) { state_ = rw_core::fnv1a64(bytes, state_); }

void StreamHasher::add(std::string_view name, std::span<const std::uint8_t> bytes) {
  begin(name, bytes.size());
  feed(bytes);
}

std::string StreamHasher::finish() const { return detail::hex16(state_); }

std::string stream_hash(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
  std::vector<const std::pair<std::string, std::vector<std::uint8_t>>*> order;
  order.reserve(files.size());
  for (const auto& f : files) order.push_back(&f);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return detail::less_by_parts(a->first, b->first); });
  StreamHasher h;
  for (const auto* f : order) h.add(f->first, f->second);
  return h.finish();
}

std::string index_text(std::string_view mod_id, std::string_view version, const std::optional<ModSetStamp>& mod_set,
                       const std::vector<IndexFile>& files) {
  std::string out = cat(kSchema, "\nmod ", mod_id, "\nversion ", version, "\n");
  if (mod_set) {
    std::string ids;
    for (const std::string& id : mod_set->ids) {
      if (!ids.empty()) ids += ',';
      ids += id;
    }
    out += cat("mod set ", mod_set->hash, " ", ids.empty() ? std::string("-") : ids, "\n");
  } else {
    out += "mod set none\n";
  }
  out += cat("files ", files.size(), "\n");
  for (const IndexFile& f : files) out += cat(f.hash, " ", f.bytes, " ", f.rel, "\n");
  return out;
}

TextResult<std::string> field(std::string_view line, std::string_view prefix) {
  if (!line.starts_with(prefix)) {
    return fail(cat("CONTENTS.txt: expected a \"", prefix.substr(0, prefix.size() - 1), "\" line"));
  }
  return std::string(line.substr(prefix.size()));
}

TextResult<Index> parse_index(std::string_view text) {
  Lines lines(text);
  auto first = lines.next();
  if (!first || *first != kSchema) return fail(cat("CONTENTS.txt does not carry the schema ", kSchema));
  std::string values[4];
  const std::string_view prefixes[4] = {"mod ", "version ", "mod set ", "files "};
  for (int i = 0; i < 4; ++i) {
    auto line = lines.next();
    auto v = field(line.value_or(std::string_view()), prefixes[i]);
    if (!line) v = fail(cat("CONTENTS.txt: expected a \"", prefixes[i].substr(0, prefixes[i].size() - 1), "\" line"));
    if (!v) return fail(v.error());
    values[i] = std::move(*v);
  }
  Index index;
  index.mod_id = values[0];
  index.version = values[1];
  if (values[2] != "none") index.mod_set = values[2].substr(0, values[2].find(' '));
  auto count = decimal_u64(values[3]);
  if (!count) return fail("CONTENTS.txt: the file count is not a number");
  if (*count > kMaxIndexFiles) {
    return fail(cat("CONTENTS.txt lists ", *count, " files; the maximum is ", kMaxIndexFiles));
  }
  index.files.reserve(static_cast<std::size_t>(*count));
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto line = lines.next();
    if (!line) return fail("CONTENTS.txt lists fewer files than it counts");
    const std::size_t s1 = line->find(' ');
    const std::string_view hash = line->substr(0, s1);
    std::string_view size;
    std::string_view rel;
    if (s1 != std::string_view::npos) {
      const std::string_view rest = line->substr(s1 + 1);
      const std::size_t s2 = rest.find(' ');
      size = rest.substr(0, s2);
      if (s2 != std::string_view::npos) rel = rest.substr(s2 + 1);
    }
    auto bytes = decimal_u64(size);
    if (!bytes) return fail(cat("CONTENTS.txt: a size is not a number: ", *line));
    if (!is_hex16(hash) || rel.empty()) return fail(cat("CONTENTS.txt: a file line is malformed: ", *line));
    index.files.push_back(IndexFile{std::string(rel), std::string(hash), *bytes});
  }
  while (auto line = lines.next()) {
    if (line->starts_with("stream ")) {
      std::string value = detail::trim(line->substr(7));
      if (is_hex16(value)) index.stream = std::move(value);
      break;
    }
  }
  return index;
}

TextResult<std::vector<std::uint8_t>> build(std::string_view mod_id, std::string_view version,
                                           const std::optional<ModSetStamp>& mod_set,
                                           std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files) {
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::string stream = stream_hash(files);
  std::vector<IndexFile> records;
  records.reserve(files.size());
  for (const auto& [name, bytes] : files) records.push_back(IndexFile{name, file_hash(bytes), bytes.size()});
  const std::string text = index_text(mod_id, version, mod_set, records) + cat("stream ", stream, "\n");
  rw_pack::PackWriter writer;
  writer.add(rw_pack::EntryInput{"CONTENTS.txt", std::vector<std::uint8_t>(text.begin(), text.end()), std::nullopt});
  for (auto& [name, bytes] : files) writer.add(rw_pack::EntryInput{std::move(name), std::move(bytes), std::nullopt});
  auto out = std::move(writer).finish();
  if (!out) return fail(out.error().display());
  return std::move(*out);
}

namespace {

// A member read whole, refused before reading when its stated size passes
// `limit`; none when the package has no such member or it does not read.
std::optional<TextResult<std::vector<std::uint8_t>>> read_bounded(const rw_pack::Archive& archive, std::string_view name,
                                                                  std::uint64_t limit) {
  const rw_pack::ArchiveEntry* entry = archive.entry(name);
  if (entry == nullptr) return std::nullopt;
  using Read = TextResult<std::vector<std::uint8_t>>;
  if (entry->original_size > limit)
    return Read(fail(cat(name, " is ", entry->original_size, " bytes; the maximum is ", limit)));
  auto bytes = archive.read_entry(*entry);
  if (!bytes) return std::nullopt;
  return Read(std::move(*bytes));
}

}  // namespace

TextResult<Package> open_checked(const fs::path& path) {
  auto archive = rw_pack::Archive::open(path);
  if (!archive) return fail(cat(path.string(), ": ", archive.error().display()));
  return check_archive(path, std::move(*archive));
}

TextResult<Package> check_archive(const fs::path& path, rw_pack::Archive archive) {
  for (const rw_pack::ArchiveEntry& e : archive.entries()) {
    if (!is_plain_path(e.name)) {
      return fail(cat("the package holds ", detail::quote_lit(e.name), ", which is not a plain relative path"));
    }
  }
  auto contents = read_bounded(archive, "CONTENTS.txt", kMaxIndexBytes);
  if (!contents) return fail("the package has no CONTENTS.txt");
  if (!*contents) return fail(contents->error());
  const std::string_view text(reinterpret_cast<const char*>((*contents)->data()), (*contents)->size());
  if (!rw_core::valid_utf8(text)) return fail("CONTENTS.txt is not UTF-8");
  auto index = parse_index(text);
  if (!index) return fail(index.error());
  if (!is_plain_id(index->mod_id)) {
    return fail(cat("the package names mod \"", index->mod_id, "\", which is not a plain id"));
  }
  std::unordered_set<std::string> listed;
  listed.reserve(index->files.size());
  for (const IndexFile& f : index->files) {
    if (!is_plain_path(f.rel)) return fail(cat("CONTENTS.txt lists \"", f.rel, "\", which is not a plain relative path"));
    const rw_pack::ArchiveEntry* entry = archive.entry(f.rel);
    if (!entry) return fail(cat("CONTENTS.txt lists \"", f.rel, "\", which names no file"));
    if (!listed.insert(entry->name).second) {
      return fail(cat("CONTENTS.txt lists \"", f.rel, "\" twice (names are compared without case)"));
    }
  }
  const std::string index_name = rw_pack::normalise_name("CONTENTS.txt").value_or("contents.txt");
  std::size_t members = 0;
  for (const rw_pack::ArchiveEntry& e : archive.entries()) {
    if (e.name != index_name) ++members;
  }
  // Every listed name exists (checked above) and names are unique in both,
  // so equal counts mean equal sets unless the index lists the index itself.
  if (members != listed.size() || listed.count(index_name)) {
    return fail(cat("the index lists ", listed.size(), " files and the archive holds ", members,
                    "; they must list the same files"));
  }
  auto manifest_bytes = read_bounded(archive, "rwmod.json", kManifestMaxBytes);
  if (!manifest_bytes) return fail("the package has no rwmod.json");
  if (!*manifest_bytes) return fail(manifest_bytes->error());
  auto manifest = ModManifest::parse(std::span<const std::uint8_t>(**manifest_bytes));
  if (!manifest) return fail(manifest.error());
  if (manifest->id != index->mod_id) {
    return fail(cat("rwmod.json names \"", manifest->id, "\", the index \"", index->mod_id, "\""));
  }
  return Package{path, std::move(archive), std::move(*index), std::move(*manifest)};
}

TextResult<std::shared_ptr<const Package>> open_with_cache(const fs::path& path) {
  std::error_code ec;
  fs::path key = fs::canonical(path, ec);
  if (ec) key = path;
  const std::optional<Stamp> stamp = stamp_of(path);
  Cache& c = cache();
  if (stamp) {
    std::lock_guard lock(c.mutex);
    if (!c.damaged) {
      for (const Cached& e : c.entries) {
        if (e.path == key && e.stamp == *stamp) return e.package;
      }
    }
  }
  auto opened = open_checked(path);
  if (!opened) return fail(opened.error());
  auto package = std::make_shared<const Package>(std::move(*opened));
  if (stamp) {
    std::lock_guard lock(c.mutex);
    if (!c.damaged) {
      try {
        std::erase_if(c.entries, [&](const Cached& e) { return e.path == key; });
        if (c.entries.size() >= kCacheCapacity) c.entries.clear();
        c.entries.push_back(Cached{key, *stamp, package});
      } catch (...) {
        c.damaged = true;
        throw;
      }
    }
  }
  return std::shared_ptr<const Package>(std::move(package));
}

std::size_t cached_count() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  return c.entries.size();
}

TextResult<std::shared_ptr<const Package>> verify(const fs::path& path) {
  auto package = open_with_cache(path);
  if (!package) return package;
  auto reader = (*package)->archive.open_reader();
  if (!reader) return fail(cat(path.string(), ": ", reader.error().display()));
  // Members are read once, in the stream hash's order; of several failing
  // members the one listed first in the index is reported.
  const auto& files = (*package)->index.files;
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return detail::less_by_parts(files[a].rel, files[b].rel); });
  std::optional<std::pair<std::size_t, std::string>> first_problem;
  StreamHasher stream;
  for (std::size_t i : order) {
    const IndexFile& f = files[i];
    std::optional<std::string> problem;
    auto bytes = reader->read(f.rel);
    if (!bytes) {
      problem = cat("\"", f.rel, "\": ", bytes.error().display());
    } else {
      stream.add(f.rel, *bytes);
      if (bytes->size() != f.bytes) {
        problem = cat("\"", f.rel, "\" is ", bytes->size(), " bytes; the index says ", f.bytes);
      } else if (file_hash(*bytes) != f.hash) {
        problem = cat("\"", f.rel, "\" fails its hash in the index");
      }
    }
    if (problem && (!first_problem || i < first_problem->first)) first_problem.emplace(i, std::move(*problem));
  }
  if (first_problem) return fail(std::move(first_problem->second));
  // The recorded stream hash is what a package-form mod reports as its
  // content hash, so it must match the content too.
  const std::string actual = stream.finish();
  const auto& recorded = (*package)->index.stream;
  if (recorded && detail::ascii_lower(*recorded) != actual) {
    return fail(cat("the stream hash ", *recorded, " in the index does not match the content (", actual, ")"));
  }
  return package;
}

rw_core::Result<std::uint32_t> mount(rw_io::vfs::Vfs& vfs, std::string_view prefix, const fs::path& path) {
  auto package = open_with_cache(path);
  if (!package) return rw_core::Error(rw_core::ErrorKind::Parse, {cat("package ", path.string()), package.error()});
  return vfs.add_package(prefix, path, std::make_shared<ArchiveSource>(std::move(*package)));
}

std::string ArchiveSource::describe() const {
  std::string out = "ArchiveSource { package: ";
  rw_core::debug::write_str(out, package_->path.string());
  out += " }";
  return out;
}

std::vector<rw_io::vfs::PackageSource::Member> ArchiveSource::entries() const {
  std::vector<Member> out;
  const std::string index_name = rw_pack::normalise_name("CONTENTS.txt").value_or("contents.txt");
  for (const rw_pack::ArchiveEntry& e : package_->archive.entries()) {
    if (e.name != index_name) out.push_back(Member{e.name, e.original_size});
  }
  return out;
}

rw_core::Result<std::vector<std::uint8_t>> ArchiveSource::read(std::string_view name) const {
  return package_->archive.read(name).into_result();
}

}  // namespace rw_mod::package
