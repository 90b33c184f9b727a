#include "rw/mod/mapsource.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "rw/core/text.hpp"
#include "rw/io/casefs.hpp"
#include "rw/mod/package.hpp"
#include "util.hpp"

namespace rw_mod::mapsource {

namespace fs = std::filesystem;
using rw_core::cat;

namespace {

std::optional<std::string> env_nonempty(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

std::optional<fs::path> home_folder() {
  if (auto home = env_nonempty("HOME")) return fs::path(*home);
  struct passwd pw {};
  struct passwd* result = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir && *result->pw_dir) {
    return fs::path(result->pw_dir);
  }
  return std::nullopt;
}

using detail::is_dir;
using detail::is_file;

std::string slashes(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  return key;
}

// Whether the file at `path` holds exactly `size` bytes whose CRC-32 is `crc`.
bool holds(const fs::path& path, std::uint64_t size, std::uint32_t crc) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == size;
  std::uint32_t running = 0;
  std::uint64_t seen = 0;
  std::vector<std::uint8_t> buf(1 << 16);
  while (ok) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    running = rw_pack::crc32(rw_pack::ByteView(buf.data(), static_cast<std::size_t>(n)), running);
    seen += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return ok && seen == size && running == crc;
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

fs::path cache_dir() {
  if (auto v = env_nonempty("EMBERLANE_MAP_CACHE")) return fs::path(*v);
  if (auto v = env_nonempty("LOCALAPPDATA")) return fs::path(*v) / "Emberlane" / "cache" / "maps";
  if (auto v = env_nonempty("XDG_CACHE_HOME")) return fs::path(*v) / "emberlane" / "maps";
  if (auto home = home_folder()) return *home / ".cache" / "emberlane" / "maps";
  // No home folder at all: a folder of this user's own in the temporary folder.
  return fs::temp_directory_path() / cat("emberlane-map-cache-", static_cast<std::uint64_t>(getuid()));
}

std::uint32_t folder_stamp(const rw_pack::Archive& archive) {
  std::uint32_t stamp = 0;
  for (const rw_pack::ArchiveEntry& e : archive.entries()) stamp = ((stamp << 5) | (stamp >> 27)) ^ e.crc32;
  return stamp;
}

MapSources MapSources::with_cache(const std::vector<fs::path>& roots, fs::path cache) {
  MapSources out;
  out.cache_ = std::move(cache);
  for (const fs::path& dir : roots) {
    Root root{dir, std::nullopt};
    const fs::path pkg = is_file(dir) ? dir : dir / "map.elpak";
    if (is_file(pkg)) {
      auto opened = rw_pack::Archive::open(pkg);
      if (opened) {
        root.archive = std::move(*opened);
      } else {
        std::cerr << "runewarden: note: " << pkg.string() << " is not read: " << opened.error().display() << "\n";
      }
    }
    out.roots_.push_back(std::move(root));
  }
  return out;
}

MapSources MapSources::make(const std::vector<fs::path>& roots) { return with_cache(roots, cache_dir()); }

std::optional<fs::path> MapSources::unpack_into(const fs::path& cache, const rw_pack::Archive& archive,
                                                std::string_view name, std::string_view tag, std::string_view rel) {
  const rw_pack::ArchiveEntry* entry = archive.entry(name);
  if (!entry) return std::nullopt;
  // Member names come from outside: only plain relative paths may name a
  // file under the cache.
  if (!package::is_plain_path(rel) || !package::is_plain_path(tag)) return std::nullopt;
  const fs::path dest = cache / fs::path(std::string(tag)) / fs::path(std::string(rel));
  if (holds(dest, entry->original_size, entry->crc32)) return dest;
  auto bytes = archive.read_entry(*entry);
  if (!bytes) return std::nullopt;
  const fs::path parent = dest.parent_path();
  if (parent.empty()) return std::nullopt;
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec || !is_dir(parent)) return std::nullopt;

  // A temporary name of our own (never shared with another thread or
  // process), filled, flushed and renamed over the target.
  std::string tmpl = (parent / cat(detail::lossy(dest.filename()), ".", static_cast<std::uint64_t>(::getpid()),
                                   ".XXXXXX"))
                         .string();
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const fs::path temp(tmpl);
  const bool written = write_all(fd, *bytes) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    fs::remove(temp, ec);
    return std::nullopt;
  }
  if (::rename(temp.c_str(), dest.c_str()) == 0) return dest;
  fs::remove(temp, ec);
  if (holds(dest, entry->original_size, entry->crc32)) return dest;
  return std::nullopt;
}

std::optional<fs::path> MapSources::find(std::string_view name) const {
  const std::string key = slashes(name);
  if (!package::is_plain_path(key)) return std::nullopt;
  for (const Root& root : roots_) {
    if (auto p = rw_io::casefs::resolve(root.dir, key); p && is_file(*p)) return p;
    if (!root.archive) continue;
    const rw_pack::ArchiveEntry* entry = root.archive->entry(key);
    if (!entry) continue;
    const std::string tag = cat(rw_core::hex_padded(entry->crc32, 8), "-", entry->original_size);
    // The stored name, so that every spelling of the name shares one copy.
    if (auto p = unpack_into(cache_, *root.archive, entry->name, tag, entry->name)) return p;
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> MapSources::read(std::string_view name) const {
  const std::string key = slashes(name);
  for (const Root& root : roots_) {
    if (auto bytes = rw_io::casefs::read(root.dir, key)) return bytes;
    if (!root.archive) continue;
    if (auto bytes = root.archive->read(key)) return std::move(*bytes);
  }
  return std::nullopt;
}

bool MapSources::contains(std::string_view name) const {
  const std::string key = slashes(name);
  for (const Root& root : roots_) {
    if (auto p = rw_io::casefs::resolve(root.dir, key); p && is_file(*p)) return true;
    if (root.archive && root.archive->contains(key)) return true;
  }
  return false;
}

std::optional<fs::path> MapSources::folder_of(std::string_view folder) const {
  const std::string key = slashes(folder);
  std::string_view trimmed = key;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  if (!package::is_plain_path(trimmed)) return std::nullopt;
  const std::string prefix = detail::ascii_lower(trimmed) + "/";
  for (const Root& root : roots_) {
    if (auto p = rw_io::casefs::resolve(root.dir, trimmed); p && is_dir(*p)) return p;
    if (!root.archive) continue;
    std::vector<const rw_pack::ArchiveEntry*> members;
    std::uint64_t total = 0;
    for (const rw_pack::ArchiveEntry& e : root.archive->entries()) {
      total += e.original_size;
      if (e.name.starts_with(prefix)) members.push_back(&e);
    }
    if (members.empty()) continue;
    const std::string tag = cat("folder-", rw_core::hex_padded(folder_stamp(*root.archive), 8), "-", total);
    std::optional<fs::path> last;
    for (const rw_pack::ArchiveEntry* e : members) {
      if (auto p = unpack_into(cache_, *root.archive, e->name, tag, e->name)) last = p->parent_path();
    }
    return last;
  }
  return std::nullopt;
}

}  // namespace rw_mod::mapsource
