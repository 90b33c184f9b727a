// The virtual file system: loose folders, game archives and packages mounted
// in order under key prefixes and presented as one flat name space of
// normalised keys. A later mount serves a key over an earlier one; within one
// mount the first occurrence of a key wins. Mounting needs exclusive access;
// lookups and reads only read the index and may run on many threads at once.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rw/io/cursor.hpp"

namespace rw_io::vfs {

// The index never holds more keys than this.
inline constexpr std::size_t kMaxKeys = 200'000;
// Files up to this many folders below a mounted folder are indexed.
inline constexpr unsigned kMaxFolderDepth = 7;

// '\' becomes '/', ASCII letters become lower case, empty and "." parts are
// dropped ("Data\Textures\A.DDS" → "data/textures/a.dds"). ".." stays a part.
std::string normalise(std::string_view path);
// The key of `relative` under the normalised `prefix`.
std::string join_key(std::string_view prefix, std::string_view relative);

enum class MountKind : std::uint8_t { Folder, Pak, Package };

struct Mount {
  MountKind kind = MountKind::Folder;
  std::filesystem::path path;  // the folder, archive or package as given
  std::string prefix;          // normalised
  // Keys this mount placed, in order; keys a later mount replaced stay listed.
  std::vector<std::string> keys;
  std::uint32_t id = 0;
};

// A package mounted through the virtual file system. Shared between its owner
// and every index entry that refers to it; `read` may be called from several
// threads at once.
class PackageSource {
 public:
  struct Member {
    std::string name;
    std::uint64_t size = 0;
  };
  virtual ~PackageSource() = default;
  // A description for diagnostics.
  virtual std::string describe() const = 0;
  // The members in the order they are to be indexed.
  virtual std::vector<Member> entries() const = 0;
  // The member's bytes, by its name exactly as `entries` listed it.
  virtual Result<std::vector<std::uint8_t>> read(std::string_view name) const = 0;
};

// Reads a game archive member's stored bytes from the archive file.
class ArchiveReader {
 public:
  virtual ~ArchiveReader() = default;
  virtual Result<std::vector<std::uint8_t>> read(const std::filesystem::path& archive, std::uint64_t offset,
                                                 std::uint32_t size) const = 0;
};

// The default reader: opens the archive for every read and keeps no handle.
class FileArchiveReader final : public ArchiveReader {
 public:
  Result<std::vector<std::uint8_t>> read(const std::filesystem::path& archive, std::uint64_t offset,
                                         std::uint32_t size) const override;
};

// Paths are kept in their native string form: a path object per indexed file
// would multiply the index's memory.
struct Loose {
  std::string path;  // the file's full path
};
struct PakMember {
  std::shared_ptr<const std::filesystem::path> archive;  // shared by the archive's entries
  std::uint64_t offset = 0;  // absolute: the archive's data base plus the member's offset
  std::uint32_t size = 0;
};
struct PackageMember {
  std::shared_ptr<const PackageSource> source;
  std::string name;  // as the package listed it
};
using Source = std::variant<Loose, PakMember, PackageMember>;

struct IndexedEntry {
  std::string key;
  Source source;
  std::optional<std::uint64_t> size;  // none for loose files and for size 0
  std::uint32_t mount = 0;
  // An archive member whose stored bytes start with a zlib header (as far as
  // the bytes read at mount time show).
  bool compressed = false;
};

struct Resolved {
  std::string key;
  std::optional<std::uint64_t> size;
  std::uint32_t mount = 0;
  bool compressed = false;
  bool operator==(const Resolved&) const = default;
};

class Vfs {
 public:
  Vfs();
  // The index views keys held by the entries, so a Vfs moves but is not copied.
  Vfs(const Vfs&) = delete;
  Vfs& operator=(const Vfs&) = delete;
  Vfs(Vfs&&) = default;
  Vfs& operator=(Vfs&&) = default;

  // Each returns the new mount's id. A mount that would take the index past
  // kMaxKeys fails with a Limit error and leaves the Vfs as it was.
  Result<std::uint32_t> add_directory(std::string_view prefix, const std::filesystem::path& folder);
  Result<std::uint32_t> add_pak(std::string_view prefix, const std::filesystem::path& archive);
  Result<std::uint32_t> add_package(std::string_view prefix, const std::filesystem::path& path,
                                    std::shared_ptr<const PackageSource> source);

  Result<std::vector<std::uint8_t>> read_virtual(std::string_view path) const;
  Result<std::vector<std::uint8_t>> read_virtual_with(std::string_view path, const ArchiveReader& reader) const;

  // The entry serving `path`, without a read audit record.
  std::optional<Resolved> resolve_probe(std::string_view path) const;
  // The same, recorded in the read audit.
  std::optional<Resolved> resolve(std::string_view path) const;
  const Mount* serving_mount(std::string_view path) const;
  // Every key, ascending by bytes.
  std::vector<std::string> keys() const;
  const std::vector<Mount>& mounts() const noexcept { return mounts_; }

  // Records a lookup a caller made itself (area "vfs"; the source is the
  // serving mount's file name).
  void audit(std::string_view path, bool hit, std::uint32_t mount) const;

 private:
  struct KeyHash {
    std::uint64_t seed;
    std::size_t operator()(std::string_view key) const noexcept;
  };
  // A place in the index: a key's hash and the entry that holds the key;
  // no entry when the slot is free.
  struct Slot {
    std::uint64_t hash = 0;
    IndexedEntry* entry = nullptr;
  };

  const IndexedEntry* find(std::string_view path) const;
  // The entry of a normalised key.
  IndexedEntry* lookup(std::string_view key, std::uint64_t hash) const;
  // Makes room for `keys` keys in all.
  void reserve(std::size_t keys);
  void place(IndexedEntry* entry, std::uint64_t hash);
  Result<std::vector<std::uint8_t>> read_stored(const IndexedEntry& entry, const ArchiveReader& reader) const;
  Result<std::uint32_t> commit(MountKind kind, std::filesystem::path path, std::string prefix,
                               std::vector<IndexedEntry> staged);

  std::vector<Mount> mounts_;
  // Entries never move once placed and are never removed; a later mount
  // overwrites an entry in place. Every entry's key is in the index.
  std::deque<IndexedEntry> entries_;
  // The index: open addressing with linear probing over a power-of-two
  // number of slots, at most half of them used. A lookup usually reads one
  // slot and, on a hit, its entry: no chain of nodes to follow.
  std::vector<Slot> slots_;
  KeyHash hash_;
  std::uint32_t next_id_ = 1;
};

}  // namespace rw_io::vfs
