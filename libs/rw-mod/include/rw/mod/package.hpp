// Mod packages: an .elpak file holding a mod's files, its manifest and the
// index CONTENTS.txt that lists every member with its size and hash, plus
// one stream hash over the whole content.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/vfs.hpp"
#include "rw/mod/manifest.hpp"
#include "rw/mod/text_result.hpp"
#include "rw/pack/archive.hpp"

namespace rw_mod::package {

inline constexpr std::string_view kSchema = "emberlane.package.v2";
inline constexpr std::uint64_t kMaxIndexFiles = 50'000;
// The longest file line of an index: a 16-digit hash, a space, a size of up
// to 20 digits, a space, a 1,024-byte path and "\r\n".
inline constexpr std::uint64_t kMaxIndexLineBytes = 16 + 1 + 20 + 1 + 1024 + 2;
// The largest CONTENTS.txt read: the most file lines, with 64 KiB for the
// header lines (the mod set's list of ids among them) and the stream line.
inline constexpr std::uint64_t kMaxIndexBytes = kMaxIndexFiles * kMaxIndexLineBytes + 65'536;
inline constexpr std::size_t kCacheCapacity = 48;

struct IndexFile {
  std::string rel;
  std::string hash;
  std::uint64_t bytes = 0;
};

struct Index {
  std::string mod_id;
  std::string version;
  std::optional<std::string> mod_set;
  std::vector<IndexFile> files;
  std::optional<std::string> stream;
};

// The mod set a package was made against: its hash and its layer ids.
struct ModSetStamp {
  std::string hash;
  std::vector<std::string> ids;
};

struct Package {
  std::filesystem::path path;  // as the first opener gave it
  rw_pack::Archive archive;
  Index index;
  ModManifest manifest;
};

std::string file_name_for(std::string_view mod_id);
bool is_plain_path(std::string_view path);
// FNV-1a of the member's bytes, 16 lower-case hex digits.
std::string file_hash(std::span<const std::uint8_t> bytes);
// The stream hash, fed one file at a time in the order of names by parts:
// the name, a zero byte, the length as 8 little-endian bytes, the content.
class StreamHasher {
 public:
  void add(std::string_view name, std::span<const std::uint8_t> bytes);
  // Continues over a content given in pieces: the header, then `feed` calls.
  void begin(std::string_view name, std::uint64_t len);
  void feed(std::span<const std::uint8_t> bytes);
  std::string finish() const;

 private:
  std::uint64_t state_ = 0xcbf29ce484222325ull;
};
std::string stream_hash(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files);
std::string index_text(std::string_view mod_id, std::string_view version, const std::optional<ModSetStamp>& mod_set,
                       const std::vector<IndexFile>& files);
TextResult<Index> parse_index(std::string_view text);
TextResult<std::string> field(std::string_view line, std::string_view prefix);

TextResult<std::vector<std::uint8_t>> build(std::string_view mod_id, std::string_view version,
                                           const std::optional<ModSetStamp>& mod_set,
                                           std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files);

// Opens a package and checks it. CONTENTS.txt and rwmod.json are refused
// unread when their stated sizes pass kMaxIndexBytes or kManifestMaxBytes.
TextResult<Package> open_checked(const std::filesystem::path& path);
// The checks of open_checked over an archive already opened (from `path`).
TextResult<Package> check_archive(const std::filesystem::path& path, rw_pack::Archive archive);
TextResult<std::shared_ptr<const Package>> open_with_cache(const std::filesystem::path& path);
TextResult<std::shared_ptr<const Package>> verify(const std::filesystem::path& path);
rw_core::Result<std::uint32_t> mount(rw_io::vfs::Vfs& vfs, std::string_view prefix,
                                     const std::filesystem::path& path);

// How many packages the open cache holds (for diagnostics and tests).
std::size_t cached_count();

// A checked package as a mountable source of the virtual file system.
class ArchiveSource final : public rw_io::vfs::PackageSource {
 public:
  explicit ArchiveSource(std::shared_ptr<const Package> package) : package_(std::move(package)) {}
  std::string describe() const override;
  std::vector<Member> entries() const override;
  rw_core::Result<std::vector<std::uint8_t>> read(std::string_view name) const override;

 private:
  std::shared_ptr<const Package> package_;
};

}  // namespace rw_mod::package
