// The art store: the renderer's handle on the installed game data. Built once
// per opened data set from a filled virtual file system and the game
// database, it holds the item, head, equipment, unit and landscape lookup
// tables and the shared caches through which textures, meshes, skeletons,
// skins and clips are loaded.
//
// Copying a store has effects: a copy shares the file system, the object
// library, the name caches, the verdict map and the running read-ahead and
// verdict job, and releasing a copy cancels the read-ahead it shares. So a
// store is never copied implicitly: `clone()` gives a plain copy, `detached()`
// one whose release leaves the source's read-ahead running, and a moved-from
// store is empty and releases nothing. Pass `const Art&`; give each worker
// thread its own clone (or detached copy).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/vfs.hpp"
#include "rw/render/objects/objects.hpp"
#include "rw/render/scene/anim.hpp"
#include "rw/render/scene/curated.hpp"
#include "rw/render/scene/poison_lock.hpp"
#include "rw/render/scene/texture.hpp"
#include "rw/render/scene/texture_source.hpp"

namespace rw_data {
class Database;
}
namespace rw_assets {
struct BobDocument;
}

namespace rw_render::art {

// The bone an attached item or a carried good hangs on.
enum class Mount : std::uint8_t { RightHand, LeftHand, LeftForearm, Head, Spine1, Pelvis };
// "RightHand", "LeftHand", ...
std::string_view mount_name(Mount mount);

// One item's art. Texts are empty when the data file has none.
struct ItemArt {
  std::string mesh_male_cold;
  std::string mesh_female_cold;
  std::string animset;
  std::uint16_t race = 0;
  std::uint16_t weapon_material = 0;
  std::uint8_t subcat = 0;
  std::uint8_t cat = 0;
  bool operator==(const ItemArt&) const = default;
};

// The texture load tally. Counts add one per texture; the sums saturate.
struct TextureLoadStats {
  std::uint32_t block_textures = 0;
  std::uint32_t curated_textures = 0;
  std::uint32_t decoded_textures = 0;
  std::uint64_t block_bytes = 0;
  std::uint64_t decoded_bytes = 0;
  std::uint64_t load_nanos = 0;

  void merge(const TextureLoadStats& other);
  bool operator==(const TextureLoadStats&) const = default;
};

// The key of a loaded figure clip: the animation set, the clip kind as its
// packed word, and the grip (weapon kind, ranged kind, shield bits).
struct ClipKey {
  std::string animset;
  std::uint32_t kind = 0;
  std::uint16_t weapon = 0;
  std::uint16_t ranged = 0;
  std::uint8_t shield = 0;
  auto operator<=>(const ClipKey&) const = default;
};

// The name caches shared by every copy of one store, behind one lock.
struct FigureCache {
  std::map<std::string, std::optional<scene::TextureData>> figure_textures;
  std::map<std::string, scene::WeakTexture> named_textures;
  std::map<std::string, std::optional<scene::TextureData>> streamed_textures;
  std::map<std::string, std::optional<anim::Animation>> movies;
  // Each guards nothing but itself: the holder loads that name alone.
  std::map<std::string, std::shared_ptr<std::mutex>> loading_locks;
  // Parsed game files of any kind, by virtual path; a stored none is a file
  // that did not parse.
  std::map<std::string, std::optional<std::shared_ptr<const void>>> documents;
  std::map<ClipKey, std::optional<anim::Animation>> clips;
  std::map<std::pair<std::string, std::uint32_t>, std::vector<anim::Animation>> clip_variants;
  std::uint64_t figure_texture_loads = 0;
};

using SharedFigureCache = std::shared_ptr<sync::PoisonLock<FigureCache>>;

// The running verdict read-ahead: set `done` when its workers have ended;
// they add what they load into `tally`.
struct VerdictJob {
  std::atomic<bool> done{false};
  std::mutex mutex;
  TextureLoadStats tally;
};

// Alpha verdicts read ahead, shared by all copies.
struct SharedVerdicts {
  std::mutex mutex;
  std::map<std::string, std::optional<scene::TexelVerdicts>> map;
};

// The object library, built once by the first copy that asks for it.
class ObjectsCell {
 public:
  const objects::ObjectLibrary* get() const {
    std::lock_guard lock(mutex_);
    return value_ ? &*value_ : nullptr;
  }
  // The library, built by `make` when no copy has built it yet; other
  // callers wait meanwhile.
  template <class Make>
  const objects::ObjectLibrary& get_or_init(Make&& make) {
    std::lock_guard lock(mutex_);
    if (!value_) value_.emplace(make());
    return *value_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<objects::ObjectLibrary> value_;
};

// The store's hold on a running read-ahead: releasing it (the store's
// release, or replacing it) cancels the read-ahead for every copy that
// shares it. `forget` drops the hold without cancelling.
class ReadAheadHold {
 public:
  ReadAheadHold() = default;
  ReadAheadHold(const ReadAheadHold&) = delete;
  ReadAheadHold& operator=(const ReadAheadHold&) = delete;
  ReadAheadHold(ReadAheadHold&& other) noexcept : held_(std::move(other.held_)) {}
  ReadAheadHold& operator=(ReadAheadHold&& other) noexcept;
  ~ReadAheadHold() { end(); }

  const std::shared_ptr<texture_source::Prefetched>& get() const { return held_; }
  explicit operator bool() const { return held_ != nullptr; }
  // Holds `next`; a read-ahead held before is cancelled.
  void install(std::shared_ptr<texture_source::Prefetched> next);
  // Shares what `other` holds (a plain copy).
  void share(const ReadAheadHold& other) { held_ = other.held_; }
  // Cancels and drops the held read-ahead.
  void end();
  void forget() { held_.reset(); }

 private:
  std::shared_ptr<texture_source::Prefetched> held_;
};

class Art {
 public:
  // Reads the item, head and race tables and the database tables 2005, 2015,
  // 2024 and 2025; fails with the error of the item or head file.
  static rw_core::Result<Art> from_vfs(rw_io::vfs::Vfs vfs, const rw_data::Database& database);

  Art(Art&&) noexcept = default;
  Art& operator=(Art&&) noexcept = default;
  ~Art() = default;

  // A copy sharing the file system, caches and running jobs.
  Art clone() const;
  // A copy without read-ahead or verdict job and with a zero tally.
  Art detached() const;

  std::optional<std::vector<std::uint8_t>> read(std::string_view path) const;
  bool exists(std::string_view path) const;
  // "skinning/b20/STEM.msb", else "mesh/STEM.msb".
  bool mesh_exists(std::string_view stem) const;
  // The clip of a clip file, read once per store family (misses included).
  std::optional<anim::Animation> movie(std::string_view path) const;
  // The parsed clip file of a path, or none.
  std::shared_ptr<const rw_assets::BobDocument> bob(std::string_view path) const;
  // The name's loading lock; none when the cache's lock is poisoned.
  static std::shared_ptr<std::mutex> loading_lock(const SharedFigureCache& cache, std::string_view name);
  float unit_scale(std::uint16_t unit) const;
  float unit_clip_scale(std::uint16_t unit) const;
  // Switching streaming on ends the texture read-ahead.
  void set_streaming(bool on);
  // Orders archive paths for mounting (numbered game archives first).
  static void sort_paks(std::vector<std::filesystem::path>& paths);

  // A texture's source: the read-ahead's answer when it has one ready, else
  // a converted copy, else the shipped file (also with a ".ktx2", ".dds" or
  // ".tga" extension added).
  texture_source::Outcome source_bytes(std::string_view name) const;

  // Starts reading `names` ahead on the "texture-read-ahead" thread, unless
  // EMBERLANE_NO_TEXTURE_PREFETCH is set, the list is empty or streaming is
  // on. A read-ahead running before is cancelled.
  rw_core::Result<void> read_ahead(std::vector<std::string> names, std::uint64_t budget) const;
  rw_core::Result<void> prefetch_textures(std::vector<std::string> names) const;
  // As prefetch_textures with the budget capped at 64 MiB.
  rw_core::Result<void> prefetch_textures_async(std::vector<std::string> names) const;
  // Cancels the read-ahead and finishes the verdict read-ahead.
  void end_read_ahead() const;
  // Waits (bounded) for the verdict read-ahead, if any, and merges its tally
  // into this copy's.
  void finish_verdict_read_ahead() const;

  // Whether the name (without a path separator) has an HD replacement whose
  // shipped picture is a black sheet: the converter's recorded answer when
  // there is one, else the black-sheet texel test on the decoded
  // "texture/STEM.dds" (or ".tga").
  bool copy_of_black_sheet(std::string_view name) const;
  // The black-sheet rule: verdicts saying opaque or black sheet stand; any
  // other has its black-sheet flag replaced by copy_of_black_sheet.
  scene::TexelVerdicts with_black_sheet_rule(std::string_view name, scene::TexelVerdicts verdicts) const;

  // A texture from file bytes in hand: KTX2 through the curated block
  // reader; a DDS free of alpha stays in blocks; any transparency, and every
  // other picture format, is decoded to RGBA. Counted in the tally.
  std::optional<scene::TextureData> texture_from_bytes(std::string_view name,
                                                       const std::vector<std::uint8_t>& bytes) const;
  // Converted blocks with their key verdicts attached; counted as curated.
  std::optional<scene::TextureData> curated_texture_from_blocks(std::string_view name,
                                                                rw_image::BlockImage blocks) const;
  // RGBA textures from file bytes or from mip level 0 of blocks.
  std::optional<scene::TextureData> decoded_from_bytes(std::string_view name,
                                                       const std::vector<std::uint8_t>& bytes) const;
  std::optional<scene::TextureData> decoded_from_blocks(std::string_view name,
                                                        const rw_image::BlockImage& blocks) const;
  // Unless streaming or already known: the converter's key verdicts of the
  // texture's source file, under the black-sheet rule.
  void attach_key_verdicts(scene::TextureData& texture) const;
  // The key verdicts of KTX2 bytes, else the verdicts of the texels the
  // bytes make; both under the black-sheet rule.
  std::optional<scene::TexelVerdicts> decoded_verdicts(std::string_view name,
                                                       const std::vector<std::uint8_t>& bytes) const;
  // Removes and gives the name's entry of the verdicts read ahead: none when
  // there is none, else the stored value (none: examined, no verdicts).
  std::optional<std::optional<scene::TexelVerdicts>> take_prefetched_verdicts(std::string_view name) const;
  // The verdicts of a texture's file, as the read-ahead workers compute
  // them: the curated copy's key or decoded texels, else the source's, else
  // "texture/NAME.ktx2", ".dds" or ".tga" with the name's own extension kept.
  std::optional<scene::TexelVerdicts> verdicts_of_file(std::string_view name) const;
  // Starts classifying the names (sorted, without duplicates) on the
  // "verdicts" thread, one contiguous range per worker, into a fresh shared
  // map; the previous job is finished first. Nothing with an empty list or
  // with EMBERLANE_NO_TEXTURE_PREFETCH or EMBERLANE_NO_VERDICT_AHEAD set.
  void prefetch_verdicts(std::vector<std::string> names) const;
  // For a texture made without pixels and not already a sheet: the verdicts
  // read ahead for its name, else those of its decoded source (timed on the
  // verdict clock). An entry saying "no verdicts" leaves it unchanged.
  void streamed_verdicts(scene::TextureData& texture) const;

  // Switches HD textures on this copy's curated index, then forgets the
  // shared texture names.
  void set_hd_textures(bool on) const;
  bool has_hd_texture_setting() const;
  // Empties the figure, named and streamed texture maps of the shared cache
  // (nothing when its lock is poisoned); textures handed out keep their pixels.
  static void forget_texture_names(const SharedFigureCache& cache);
  // The landscape texture path of an island, or none.
  const std::string* landscape_texture(std::uint16_t island) const;
  // A picture anywhere in the file system, decoded to RGBA and named by the
  // text after the path's last "/".
  std::optional<scene::TextureData> decoded_texture_at(std::string_view path) const;
  // A texture decoded to RGBA, for texels the CPU reads: the HD copy's first
  // mip level (named by the stem), else the first shipped probe name that
  // decodes (named by it), else the converted copy's first mip level.
  std::optional<scene::TextureData> decoded_texture(std::string_view name) const;
  // Whether the HD set holds the normal map "STEM_n" of a colour texture.
  bool has_normal_texture(std::string_view name) const;
  // That HD normal map as blocks, bypassing caches and read-ahead.
  std::optional<scene::TextureData> normal_texture_blocks(std::string_view name) const;

  // The general texture lookup: with streaming, the streamed texture of the
  // name, else of its stem with ".ktx2", ".dds" or ".tga"; then each of the
  // 29 probe names through the name cache. A found texture with an HD copy
  // and possible transparency has its shipped width noted for the cut-out
  // edge tests.
  std::optional<scene::TextureData> texture(std::string_view name) const;
  // One probe name through the weak name cache (loaded under the name's
  // loading lock; misses are not cached). Streaming bypasses the cache.
  std::optional<scene::TextureData> texture_named(std::string_view name) const;
  // One probe name, not cached: the read-ahead's answer, else the curated
  // copy with its verdicts, else the shipped file.
  std::optional<scene::TextureData> texture_loaded(std::string_view name) const;
  // The shipped file (or with streaming, its pixel-less form), after the
  // read-ahead's answer when it has one; a read-ahead failure gives none.
  std::optional<scene::TextureData> texture_from_source(std::string_view name) const;
  // `texture`, except that with streaming the first probe name with a
  // converted copy or a shipped file is decoded to RGBA.
  std::optional<scene::TextureData> texture_with_pixels(std::string_view name) const;
  // The HD normal map "STEM_n" through `texture`; none while the HD set has
  // no such map (also with HD off).
  std::optional<scene::TextureData> normal_texture(std::string_view name) const;

  // With streaming on and a name without a path separator: the pixel-less
  // texture of the name, described from its converted copy's head, else
  // probed from the shipped file, with its verdicts. Answers, misses too, are
  // cached in the shared streamed-texture map.
  std::optional<scene::TextureData> streamed(std::string_view name) const;
  // Runs `step` with streaming switched on, then restores the switch (also
  // when the step throws).
  template <class Step>
  decltype(auto) streamed_for(Step&& step) {
    struct Restore {
      Art& art;
      bool was;
      ~Restore() { art.streaming = was; }
    } restore{*this, streaming};
    streaming = true;
    return std::forward<Step>(step)();
  }

  // Fields, in the order of the record. `objects`, `vfs`, `figures`,
  // `prefetched_verdicts` and the jobs are shared by copies; the rest is
  // each copy's own.
  std::shared_ptr<ObjectsCell> objects;
  std::shared_ptr<const rw_io::vfs::Vfs> vfs;
  std::map<std::uint16_t, ItemArt> items;
  std::map<std::uint16_t, std::pair<std::string, std::string>> heads;
  std::map<std::uint16_t, std::vector<std::pair<std::uint8_t, std::uint16_t>>> unit_equipment;
  std::map<std::uint16_t, std::uint16_t> unit_heads;
  std::set<std::uint16_t> flag_units;
  std::map<std::uint16_t, float> unit_scales;
  std::map<std::uint16_t, float> unit_clip_scales;
  std::map<std::uint16_t, std::uint16_t> race_scaling;
  std::map<std::uint16_t, std::string> landscape_names;
  // Single-thread cells: used by the thread that uses this copy.
  mutable TextureLoadStats load_stats;
  mutable curated::CuratedTextures curated;
  mutable ReadAheadHold prefetched;
  mutable std::shared_ptr<SharedVerdicts> prefetched_verdicts;
  mutable std::shared_ptr<VerdictJob> verdict_job;
  bool streaming = false;
  SharedFigureCache figures;

 private:
  Art() = default;
  Art copy() const;
};

// The reader of texture sources on any thread: a converted copy from the
// curated index, else the shipped file "texture/NAME" read through this
// thread's held archive.
struct SourceLookup {
  const curated::CuratedTextures& curated;
  const rw_io::vfs::Vfs& vfs;

  texture_source::Outcome bytes(std::string_view name) const;
};

// An archive reader that keeps one archive file open per thread between
// reads; a read from another archive replaces the held file.
class Through final : public rw_io::vfs::ArchiveReader {
 public:
  rw_core::Result<std::vector<std::uint8_t>> read(const std::filesystem::path& archive, std::uint64_t offset,
                                                  std::uint32_t size) const override;
};

// The table a data file's number gives: truncated toward zero, saturating,
// NaN giving 0.
std::uint16_t to_u16(double value);
std::uint8_t to_u8(double value);

}  // namespace rw_render::art
