#include "rw/io/vfs.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>
#include <unordered_set>

#include "lossy_text.hpp"
#include "rw/core/audit.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/io/file.hpp"
#include "rw/io/pak.hpp"
#include "sys_file.hpp"

namespace rw_io::vfs {
namespace {

namespace fs = std::filesystem;
using rw_core::cat;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kArea = "vfs";

Error io_error(std::string first, int err) {
  return Error(ErrorKind::Io, std::vector<std::string>{std::move(first), std::strerror(err)});
}

// Component-wise byte order of '/'-separated relative paths: the separator
// sorts below every byte a name can hold.
bool component_less(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if (x == '/') return true;
    if (y == '/') return false;
    return x < y;
  }
  return a.size() < b.size();
}

// Regular files below `dir` as '/'-separated paths relative to the mounted
// folder. Links and other special entries are neither collected nor followed;
// unreadable folders and entries are skipped.
void collect_files(const fs::path& dir, const std::string& relative, unsigned depth, std::vector<std::string>& out) {
  if (depth > kMaxFolderDepth || out.size() >= kMaxKeys) return;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  std::vector<std::string> folders;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    fs::file_status st = it->symlink_status(entry_ec);
    if (entry_ec) continue;
    if (fs::is_regular_file(st)) {
      out.push_back(relative + it->path().filename().native());
    } else if (fs::is_directory(st)) {
      folders.push_back(it->path().filename().native());
    }
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& name : folders) collect_files(dir / name, relative + name + "/", depth + 1, out);
}

bool zlib_header(ByteView b) {
  return b.size() >= 2 && b[0] == 0x78 && ((static_cast<unsigned>(b[0]) << 8) | b[1]) % 31 == 0;
}

struct PakListing {
  std::string path;
  std::uint64_t offset;
  std::uint32_t size;
  bool compressed;
};

Result<std::vector<PakListing>> pak_entry_list(ByteView bytes) {
  RW_TRY_ASSIGN(auto pak, PakArchive::parse(bytes));
  std::vector<PakListing> out;
  out.reserve(pak.entries().size());
  for (const auto& e : pak.entries()) {
    auto stored = pak.read(e);
    out.push_back({e.full_path(), pak.data_base() + e.offset, e.size, stored.ok() && zlib_header(*stored)});
  }
  return out;
}

// The last named component of a mount's path, as text; empty when it has none.
std::string last_component(const fs::path& p) {
  std::string last;
  for (const auto& part : p) {
    const std::string& s = part.native();
    if (s.empty() || s == ".") continue;
    last = s;
  }
  if (last == ".." || last == "/") return {};
  return lossy::utf8(last);
}

__extension__ typedef unsigned __int128 U128;

// The two halves of the full 128-bit product, folded together.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  U128 r = static_cast<U128>(a) * b;
  return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

// Writes the normal form of `path` to `out` (room for path.size() bytes) and
// returns its length; the normal form is never longer than the path.
std::size_t normalise_into(std::string_view path, char* out) {
  std::size_t len = 0;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = i;
    while (j < path.size() && path[j] != '/' && path[j] != '\\') ++j;
    std::string_view part = path.substr(i, j - i);
    if (!part.empty() && part != ".") {
      if (len != 0) out[len++] = '/';
      for (char c : part) out[len++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    i = j + 1;
  }
  return len;
}

}  // namespace

std::size_t Vfs::KeyHash::operator()(std::string_view key) const noexcept {
  constexpr std::uint64_t k0 = 0xa0761d6478bd642fULL, k1 = 0xe7037ed1a0b428dbULL, k2 = 0x8ebc6af09c88c6e3ULL;
  std::uint64_t h = seed ^ mix(key.size() ^ k0, k1);
  const char* p = key.data();
  std::size_t n = key.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = mix(w ^ k0, h ^ k2);
    p += 8;
    n -= 8;
  }
  std::uint64_t w = 0;
  if (n != 0) std::memcpy(&w, p, n);
  h = mix(w ^ k1, h ^ k0);
  return static_cast<std::size_t>(mix(h, seed ^ k2));
}

std::string normalise(std::string_view path) {
  std::string out(path.size(), '\0');
  out.resize(normalise_into(path, out.data()));
  return out;
}

std::string join_key(std::string_view prefix, std::string_view relative) {
  std::string rel = normalise(relative);
  if (prefix.empty()) return rel;
  if (rel.empty()) return std::string(prefix);
  std::string out;
  out.reserve(prefix.size() + 1 + rel.size());
  out.append(prefix).append("/").append(rel);
  return out;
}

Result<std::vector<std::uint8_t>> FileArchiveReader::read(const fs::path& archive, std::uint64_t offset,
                                                          std::uint32_t size) const {
  ReadOnlyFd file;
  if (int err = file.open(archive)) return io_error(cat("vfs: open ", archive.string()), err);
  int seek_err = 0;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    seek_err = EINVAL;
  } else if (::lseek(file.fd(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    seek_err = errno;
  }
  if (seek_err != 0) return io_error(cat("vfs: seek ", archive.string(), " to ", offset), seek_err);
  auto read_failed = [&](std::string reason) {
    return Error(ErrorKind::Io, {cat("vfs: read ", size, " bytes at ", offset, " of ", archive.string()), reason});
  };
  std::uint64_t length = 0;
  if (int err = file.size(length)) return read_failed(std::strerror(err));
  // Check the span against the file before allocating for it.
  if (offset > length || size > length - offset) return read_failed("unexpected end of file");
  Bytes out;
  if (int err = file.read_at(offset, size, out)) return read_failed(std::strerror(err));
  if (out.size() != size) return read_failed("unexpected end of file");
  return out;
}

Vfs::Vfs() : hash_{std::random_device{}() | (static_cast<std::uint64_t>(std::random_device{}()) << 32)} {}

IndexedEntry* Vfs::lookup(std::string_view key, std::uint64_t hash) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry == nullptr) return nullptr;
    if (slot.hash == hash && slot.entry->key == key) return slot.entry;
  }
}

void Vfs::place(IndexedEntry* entry, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].entry != nullptr) i = (i + 1) & mask;
  slots_[i] = Slot{hash, entry};
}

void Vfs::reserve(std::size_t keys) {
  if (keys <= slots_.size() / 2) return;
  std::size_t size = 16;
  while (size / 2 < keys) size *= 2;
  std::vector<Slot> old(size);
  old.swap(slots_);
  for (const Slot& slot : old) {
    if (slot.entry != nullptr) place(slot.entry, slot.hash);
  }
}

Result<std::uint32_t> Vfs::commit(MountKind kind, fs::path path, std::string prefix, std::vector<IndexedEntry> staged) {
  // Within one mount the first occurrence of a key wins. Keys that only
  // replace an existing entry do not grow the index.
  std::unordered_set<std::string_view, KeyHash> seen(staged.size(), hash_);
  std::vector<bool> keep(staged.size(), false);
  std::size_t fresh = 0;
  for (std::size_t i = 0; i < staged.size(); ++i) {
    if (!seen.insert(staged[i].key).second) continue;
    keep[i] = true;
    if (lookup(staged[i].key, hash_(staged[i].key)) == nullptr) ++fresh;
  }
  seen.clear();
  // Nothing is placed unless the whole mount fits.
  if (entries_.size() + fresh > kMaxKeys) {
    return Error(ErrorKind::Limit, cat("vfs: refusing to index more than ", kMaxKeys, " entries"));
  }

  Mount mount{kind, std::move(path), std::move(prefix), {}, next_id_};
  if (next_id_ != std::numeric_limits<std::uint32_t>::max()) ++next_id_;
  mount.keys.reserve(staged.size());
  reserve(entries_.size() + fresh);
  for (std::size_t i = 0; i < staged.size(); ++i) {
    if (!keep[i]) continue;
    IndexedEntry& e = staged[i];
    e.mount = mount.id;
    mount.keys.push_back(e.key);
    const std::uint64_t hash = hash_(e.key);
    if (IndexedEntry* found = lookup(e.key, hash); found == nullptr) {
      entries_.push_back(std::move(e));
      place(&entries_.back(), hash);
    } else {
      // A later mount wins; the entry keeps its key.
      IndexedEntry& old = *found;
      old.source = std::move(e.source);
      old.size = e.size;
      old.mount = e.mount;
      old.compressed = e.compressed;
    }
  }
  mounts_.push_back(std::move(mount));
  return mounts_.back().id;
}

Result<std::uint32_t> Vfs::add_directory(std::string_view prefix, const fs::path& folder) {
  std::string pfx = normalise(prefix);
  std::vector<std::string> files;
  collect_files(folder, "", 0, files);
  std::sort(files.begin(), files.end(), component_less);
  std::vector<IndexedEntry> staged;
  staged.reserve(files.size());
  for (const auto& rel : files) {
    staged.push_back({join_key(pfx, lossy::utf8(rel)), Loose{(folder / rel).native()}, std::nullopt, 0, false});
  }
  return commit(MountKind::Folder, folder, std::move(pfx), std::move(staged));
}

Result<std::uint32_t> Vfs::add_pak(std::string_view prefix, const fs::path& archive) {
  const std::string shown = archive.string();
  auto read_error = [&](int err) { return io_error(cat("vfs: read pak ", shown), err); };
  ReadOnlyFd file;
  if (int err = file.open(archive)) return read_error(err);
  std::uint64_t length = 0;
  if (int err = file.size(length)) return read_error(err);
  Bytes bytes;
  if (int err = file.read_at(0, kPakHeaderSize, bytes)) return read_error(err);
  // Only the leading index region (header, entry table, name area) is read,
  // when the header's index length is plausible.
  if (bytes.size() >= 88) {
    const std::uint32_t index_length = rw_core::le::u32(bytes, 84);
    if (index_length >= kPakHeaderSize && index_length <= length) {
      if (int err = file.read_at(0, index_length, bytes)) return read_error(err);
    }
  }
  const std::uint64_t considered = bytes.size();
  auto listing = pak_entry_list(bytes);
  if (!listing.ok() && length > considered) {
    if (int err = file.read_at(0, static_cast<std::size_t>(length), bytes)) return read_error(err);
    listing = pak_entry_list(bytes);
  }
  if (!listing.ok()) {
    return Error(ErrorKind::Parse, {cat("vfs: parse pak ", shown), listing.error().display()});
  }

  std::string pfx = normalise(prefix);
  auto shared_archive = std::make_shared<const fs::path>(archive);
  std::vector<IndexedEntry> staged;
  staged.reserve(listing->size());
  for (auto& m : *listing) {
    std::optional<std::uint64_t> size;
    if (m.size != 0) size = m.size;
    staged.push_back({join_key(pfx, m.path), PakMember{shared_archive, m.offset, m.size}, size, 0, m.compressed});
  }
  return commit(MountKind::Pak, archive, std::move(pfx), std::move(staged));
}

Result<std::uint32_t> Vfs::add_package(std::string_view prefix, const fs::path& path,
                                       std::shared_ptr<const PackageSource> source) {
  if (!source) return Error(ErrorKind::Internal, cat("vfs: no package source for ", path.string()));
  std::string pfx = normalise(prefix);
  std::vector<PackageSource::Member> members = source->entries();
  std::vector<IndexedEntry> staged;
  staged.reserve(members.size());
  for (auto& m : members) {
    std::optional<std::uint64_t> size;
    if (m.size != 0) size = m.size;
    std::string key = join_key(pfx, m.name);
    staged.push_back({std::move(key), PackageMember{source, std::move(m.name)}, size, 0, false});
  }
  return commit(MountKind::Package, path, std::move(pfx), std::move(staged));
}

const IndexedEntry* Vfs::find(std::string_view path) const {
  // Lookups of ordinary lengths normalise on the stack.
  char buf[256];
  if (path.size() <= sizeof buf) {
    const std::string_view key(buf, normalise_into(path, buf));
    return lookup(key, hash_(key));
  }
  const std::string key = normalise(path);
  return lookup(key, hash_(key));
}

Result<std::vector<std::uint8_t>> Vfs::read_virtual(std::string_view path) const {
  static const FileArchiveReader reader;
  return read_virtual_with(path, reader);
}

Result<std::vector<std::uint8_t>> Vfs::read_virtual_with(std::string_view path, const ArchiveReader& reader) const {
  const IndexedEntry* entry = find(path);
  if (entry == nullptr) {
    if (rw_core::audit::enabled()) rw_core::audit::miss(kArea, path);
    return Error(ErrorKind::Io, cat("vfs: no entry for ", path));
  }
  audit(path, true, entry->mount);
  return read_stored(*entry, reader);
}

Result<std::vector<std::uint8_t>> Vfs::read_stored(const IndexedEntry& entry, const ArchiveReader& reader) const {
  if (const auto* loose = std::get_if<Loose>(&entry.source)) {
    auto bytes = read_file(loose->path);
    if (!bytes.ok()) {
      return Error(ErrorKind::Io, {cat("vfs: read ", loose->path), bytes.error().context().back()});
    }
    return bytes;
  }
  if (const auto* member = std::get_if<PakMember>(&entry.source)) {
    return reader.read(*member->archive, member->offset, member->size);
  }
  const auto& packaged = std::get<PackageMember>(entry.source);
  return packaged.source->read(packaged.name);
}

std::optional<Resolved> Vfs::resolve_probe(std::string_view path) const {
  const IndexedEntry* entry = find(path);
  if (entry == nullptr) return std::nullopt;
  return Resolved{entry->key, entry->size, entry->mount, entry->compressed};
}

std::optional<Resolved> Vfs::resolve(std::string_view path) const {
  auto found = resolve_probe(path);
  audit(path, found.has_value(), found ? found->mount : 0);
  return found;
}

const Mount* Vfs::serving_mount(std::string_view path) const {
  const IndexedEntry* entry = find(path);
  if (entry == nullptr) return nullptr;
  for (const auto& m : mounts_) {
    if (m.id == entry->mount) return &m;
  }
  return nullptr;
}

std::vector<std::string> Vfs::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_) out.push_back(entry.key);
  std::sort(out.begin(), out.end());
  return out;
}

void Vfs::audit(std::string_view path, bool hit, std::uint32_t mount) const {
  if (!rw_core::audit::enabled()) return;
  if (hit) {
    for (const auto& m : mounts_) {
      if (m.id == mount) {
        rw_core::audit::hit(kArea, path, last_component(m.path));
        return;
      }
    }
  }
  rw_core::audit::miss(kArea, path);
}

}  // namespace rw_io::vfs
