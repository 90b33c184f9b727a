// Map sources: maps looked up by relative name across an ordered list of map
// roots (loose folders and map packages). A map found in a package is
// unpacked into the per-user map cache so that readers get a real file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/pack/archive.hpp"

namespace rw_mod::mapsource {

// EMBERLANE_MAP_CACHE when set and not empty; else LOCALAPPDATA/Emberlane/
// cache/maps when LOCALAPPDATA is set and not empty; else the per-user cache
// folder ($XDG_CACHE_HOME, else ~/.cache) joined with emberlane/maps.
std::filesystem::path cache_dir();

// The package's folder stamp: rotate left by 5, xor each member's CRC-32,
// in entry order.
std::uint32_t folder_stamp(const rw_pack::Archive& archive);

struct Root {
  std::filesystem::path dir;  // as the caller gave it: a folder or a package file
  std::optional<rw_pack::Archive> archive;
};

class MapSources {
 public:
  static MapSources with_cache(const std::vector<std::filesystem::path>& roots, std::filesystem::path cache);
  static MapSources make(const std::vector<std::filesystem::path>& roots);  // with cache_dir()

  // The map on disk, unpacked into the cache when it comes from a package.
  std::optional<std::filesystem::path> find(std::string_view name) const;
  // The map's bytes, from a loose file or straight from a package.
  std::optional<std::vector<std::uint8_t>> read(std::string_view name) const;
  bool contains(std::string_view name) const;
  // A folder on disk holding the map folder's files.
  std::optional<std::filesystem::path> folder_of(std::string_view folder) const;

  // Unpacks the member `name` into <cache>/<tag>/<rel>. A cached file is
  // reused only when its size and CRC-32 match the member; a new copy is
  // written to a unique temporary file beside it and renamed into place.
  static std::optional<std::filesystem::path> unpack_into(const std::filesystem::path& cache,
                                                          const rw_pack::Archive& archive, std::string_view name,
                                                          std::string_view tag, std::string_view rel);

  const std::vector<Root>& roots() const { return roots_; }
  const std::filesystem::path& cache() const { return cache_; }

 private:
  std::vector<Root> roots_;
  std::filesystem::path cache_;
};

}  // namespace rw_mod::mapsource
