// The index of the converted copies of the game's textures in the
// converted-data folder: standard copies under "textures/" and HD copies
// under "textures_hd/", each "<stem>.ktx2". It answers, per texture name,
// whether a copy exists and where, and loads copies as block images, as a
// first mip level only, or as a file head carrying the converter's alpha and
// verdict records. It never decodes pixels itself. Three process-wide
// counters tally where textures came from.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "rw/assets/gamedata.hpp"
#include "rw/image/block.hpp"
#include "rw/image/ktx2.hpp"

namespace rw_render::curated {

using Bytes = std::vector<std::uint8_t>;

// What a converted file's head tells without reading its pixels.
struct ShapeKey {
  rw_image::PixelFormat format;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  rw_image::AlphaClass alpha;
  std::optional<rw_image::KeyVerdicts> verdicts;  // none without an ELVerdicts record
};

struct LoadedWithVerdicts {
  rw_image::BlockImage image;
  bool is_hd = false;
  std::optional<rw_image::KeyVerdicts> verdicts;
};

// A file of the index: its path and whether it is the HD copy.
struct CuratedPath {
  std::filesystem::path path;
  bool is_hd = false;
};

// A file's bytes, or the text of the failure to read it.
using ReadResult = std::variant<Bytes, std::string>;
// A block image, or the message of why the bytes gave none.
using BlocksResult = std::variant<rw_image::BlockImage, std::string>;

class CuratedTextures {
 public:
  // Empty: no folder, no layers; every query answers none.
  CuratedTextures() = default;

  // Empty when EMBERLANE_NO_CURATED_TEXTURES is set (any value), else `at`
  // of the resolved converted-data folder.
  static CuratedTextures from_environment();
  // The index of a folder (empty without one). The first index built with a
  // folder in this process prints the folder's stale-texture warning.
  static CuratedTextures at(std::optional<rw_assets::gamedata::GamedataDir> folder);

  bool has_hd(std::string_view name) const;
  // The HD copy while HD is on and the stem has one, else the standard copy.
  std::optional<CuratedPath> path_of(std::string_view name) const;

  // A curated file through the layers, else from disk. With EMBERLANE_HD_LOG
  // set, reads under "textures_hd/" print "hd-read: KEY".
  ReadResult read_file(const std::filesystem::path& path) const;
  // The first 4096 bytes when the KTX2 header and key/value data lie in them,
  // else the whole file.
  ReadResult read_head(const std::filesystem::path& path) const;

  std::optional<ShapeKey> shape_key(std::string_view name, bool hd_only) const;
  // The width of the standard copy, never the HD one.
  std::optional<std::uint32_t> converted_width(std::string_view name) const;
  // The converter's black-sheet verdict of the standard copy: none without a
  // folder, with no standard copies at all or with an unreadable head; false
  // for a stem without a copy or a head without verdicts.
  std::optional<bool> converted_black_sheet(std::string_view name) const;

  std::optional<LoadedWithVerdicts> load_with_verdicts(std::string_view name) const;
  std::optional<std::pair<rw_image::BlockImage, bool>> load_hd(std::string_view name) const;
  std::optional<rw_image::BlockImage> load_hd_mip0(std::string_view name) const;
  std::optional<rw_image::BlockImage> load_mip0(std::string_view name) const;

  static BlocksResult blocks_of(const Bytes& bytes);
  static BlocksResult blocks_of_mip0(const Bytes& bytes);

  void set_hd_textures(bool on) { hd_textures = on; }

  // Shared with every clone; the first layer holding a name serves it.
  rw_assets::gamedata::Sources sources;
  std::optional<rw_assets::gamedata::GamedataDir> gamedata;
  std::unordered_set<std::string> converted_stems;
  std::unordered_set<std::string> hd_stems;
  bool hd_textures = false;

 private:
  std::optional<std::string> layer_key(const std::filesystem::path& path) const;
  std::optional<CuratedPath> hd_path(const std::string& stem) const;
};

// Process-wide tallies: textures served from a standard copy, from an HD
// copy, and read raw from the game's own data; only ever raised by one.
extern std::atomic<std::uint64_t> CONVERTED_LOADS;
extern std::atomic<std::uint64_t> HD_LOADS;
extern std::atomic<std::uint64_t> RAW_LOADS;
// Raises HD_LOADS for an HD copy, else CONVERTED_LOADS.
void count_curated_load(bool is_hd);
std::uint64_t converted_loads();
std::uint64_t hd_loads();
std::uint64_t raw_loads();

}  // namespace rw_render::curated
