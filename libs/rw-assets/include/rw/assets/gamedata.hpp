// The converted game-data folder and the ordered layers that serve its files.
//
// The setup program writes converted and HD textures, HD models, face assets
// and converted audio into one folder, loose or packed. Readers ask a
// `Sources` (an ordered list of `FileSource` layers, the first that holds a
// name serves it) for names relative to that folder, written with '/'
// ("textures/rock.ktx2"). The process-wide list of registered layers (the
// running mod set's asset layers) always comes first.
//
// Nothing here returns an error: absent or unreadable files give none, false
// or an empty list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rw/pack/archive.hpp"

namespace rw_assets::gamedata {

namespace detail {

// The entries of listed folders by a folded form of their names (the first
// in listing order wins), each folder listed again when its modification
// time changes. Any thread.
class NameIndex {
 public:
  using Fold = std::string (*)(std::string_view name);
  explicit NameIndex(Fold fold) : fold_(fold) {}
  // The on-disk name of the entry of `folder` whose folded name is `folded`.
  std::optional<std::string> find(const std::filesystem::path& folder, const std::string& folded) const;
  Fold fold() const { return fold_; }

 private:
  struct Listing;
  Fold fold_;
  mutable std::shared_mutex mutex_;
  mutable std::unordered_map<std::string, std::shared_ptr<const Listing>> listings_;
};

}  // namespace detail

using Bytes = std::vector<std::uint8_t>;

// Folder-pack names, in the order of their layers.
inline constexpr std::string_view kFolderPackNames[] = {"textures", "textures_hd", "models_hd",
                                                       "models_hd_extreme", "faces", "audio"};
inline constexpr std::string_view kArchiveName = "emberlane.elpak";
inline constexpr std::string_view kArchiveSwitch = "EMBERLANE_GAMEDATA_ARCHIVE";
// Folders below a prefix folder that `LooseFolder::names_under` descends.
inline constexpr unsigned kMaxListDepth = 4;

// One layer of converted files. Shared between threads: every operation may
// be called concurrently.
class FileSource {
 public:
  virtual ~FileSource() = default;
  // Debug printer: the type and its fields in the record notation.
  virtual void debug(std::string& out) const = 0;
  // The whole file; none when the layer does not hold it or cannot read it.
  virtual std::optional<Bytes> read(std::string_view name) const = 0;
  virtual bool contains(std::string_view name) const = 0;
  // At most the first n bytes of the file, or none.
  virtual std::optional<Bytes> read_prefix(std::string_view name, std::size_t n) const = 0;
  // The names the layer holds under a folder prefix ("textures/").
  virtual std::vector<std::string> names_under(std::string_view prefix) const = 0;
  // A short text naming the layer, for the read audit.
  virtual std::string describe() const = 0;
};

using SharedSource = std::shared_ptr<const FileSource>;

void debug_fmt(std::string& out, const FileSource& source);

// A layer over one opened package.
class ArchiveSource final : public FileSource {
 public:
  explicit ArchiveSource(rw_pack::Archive archive) : archive_(std::move(archive)) {}
  // Opens the package at `path`; none after printing
  // "gamedata: archive unusable (...); reading the loose folder".
  static std::optional<std::shared_ptr<ArchiveSource>> open(const std::filesystem::path& path);

  void debug(std::string& out) const override;
  std::optional<Bytes> read(std::string_view name) const override;
  bool contains(std::string_view name) const override;
  std::optional<Bytes> read_prefix(std::string_view name, std::size_t n) const override;
  std::vector<std::string> names_under(std::string_view prefix) const override;
  std::string describe() const override;

  const rw_pack::Archive& archive() const { return archive_; }

 private:
  rw_pack::Archive archive_;
};

// A layer over a folder. Names are relative paths written with '/'; a name
// with a ".." part, a leading '/' or a backslash is never served. Lookups
// ignore letter case (the lower case that `names_under` lists), so every
// listed name reads back on a case-sensitive file system.
class LooseFolder final : public FileSource {
 public:
  explicit LooseFolder(std::filesystem::path root);

  void debug(std::string& out) const override;
  std::optional<Bytes> read(std::string_view name) const override;
  bool contains(std::string_view name) const override;
  std::optional<Bytes> read_prefix(std::string_view name, std::size_t n) const override;
  std::vector<std::string> names_under(std::string_view prefix) const override;
  std::string describe() const override;

  const std::filesystem::path& root() const { return root_; }
  // The file a name stands for, when it exists as a regular file.
  std::optional<std::filesystem::path> locate(std::string_view name) const;

 private:
  std::optional<std::filesystem::path> resolve(std::string_view name) const;

  std::filesystem::path root_;
  detail::NameIndex index_;
};

// The face heads folder as a layer: a loose folder whose partial reads give
// nothing, so a header probe never takes a head asset for a texture.
class HeadsFolder final : public FileSource {
 public:
  explicit HeadsFolder(std::filesystem::path root) : folder_(std::move(root)) {}
  void debug(std::string& out) const override;
  std::optional<Bytes> read(std::string_view name) const override { return folder_.read(name); }
  bool contains(std::string_view name) const override { return folder_.contains(name); }
  std::optional<Bytes> read_prefix(std::string_view, std::size_t) const override { return std::nullopt; }
  std::vector<std::string> names_under(std::string_view prefix) const override {
    return folder_.names_under(prefix);
  }
  std::string describe() const override { return "heads " + folder_.root().string(); }

 private:
  LooseFolder folder_;
};

// The ordered layers of a task; the first has the highest precedence. A
// `Sources` keeps the layers it was built with.
class Sources {
 public:
  Sources() = default;
  explicit Sources(std::vector<SharedSource> layers) : layers_(std::move(layers)) {}

  // Registered layers, patches, then the archive, folder packs and the loose
  // folder as `archive_first` and the archive switch decide.
  static Sources for_dir(const std::filesystem::path& folder);
  // Registered layers, patches, the archive whenever it opens, folder packs,
  // the loose folder.
  static Sources archive_then_folder(const std::filesystem::path& folder);
  static Sources layers_only();

  void push(SharedSource layer) { layers_.push_back(std::move(layer)); }
  // The folder's patch packages, the last in name order first.
  void push_patch_packs(const std::filesystem::path& folder);
  // The folder packs that exist, in the order of kFolderPackNames.
  void push_folder_packs(const std::filesystem::path& folder);

  // The first layer that gives bytes serves the file.
  std::optional<Bytes> read(std::string_view name) const;
  bool contains(std::string_view name) const;
  // The first layer that holds the name decides, none included.
  std::optional<Bytes> read_prefix(std::string_view name, std::size_t n) const;
  // Every layer's names, sorted by bytes, without duplicates.
  std::vector<std::string> names_under(std::string_view prefix) const;

  const std::vector<SharedSource>& layers() const { return layers_; }

 private:
  std::vector<SharedSource> layers_;
};

// The converted game-data folder. Holds only its path.
class GamedataDir {
 public:
  explicit GamedataDir(std::filesystem::path path) : path_(std::move(path)) {}

  // The published folder (or EMBERLANE_GAMEDATA), then a conversion beside the install or corpus, then
  // the per-user folder (unless switched off).
  static std::optional<GamedataDir> resolve();

  const std::filesystem::path& path() const { return path_; }
  // emberlane.elpak is a file, or at least one folder pack is.
  bool has_archive() const;
  std::filesystem::path models_hd_dir() const { return path_ / "models_hd"; }
  std::filesystem::path textures_dir() const { return path_ / "textures"; }
  std::filesystem::path textures_hd_dir() const { return path_ / "textures_hd"; }
  std::filesystem::path folder_pack_path(std::string_view name) const;
  // models_hd/NAME.glb, or an entry of models_hd that differs from it only in
  // ASCII letter case.
  std::optional<std::filesystem::path> hd_model(std::string_view name) const;
  std::filesystem::path hd_texture(std::string_view stem) const;
  std::filesystem::path converted_texture(std::string_view stem) const;
  Sources sources() const { return Sources::for_dir(path_); }
  // (name, path) of every folder pack that is a file, in list order.
  std::vector<std::pair<std::string, std::filesystem::path>> folder_packs() const;

 private:
  std::filesystem::path path_;
};

// The converted folder this process works with: the one set by
// `publish_gamedata`, else EMBERLANE_GAMEDATA as inherited (when not empty).
// The environment is never written once threads may exist; child processes
// get the published folder through the environment they are started with.
std::optional<std::filesystem::path> published_gamedata();
void publish_gamedata(const std::filesystem::path& folder);

// A conversion in RUNEWARDEN_INSTALL or RUNEWARDEN_CORPUS, or in their
// "gamedata" subfolder.
std::optional<std::filesystem::path> shard_gamedata();
// The folder holds the setup's install manifest or a converted folder.
bool holds_converted(const std::filesystem::path& folder);
// The folder holds converted data (manifest, a converted folder or its pack,
// or the archive).
bool holds_conversion(const std::filesystem::path& path);
// The files of FOLDER/patches whose extension is "elpak" in any case, sorted.
std::vector<std::filesystem::path> patch_packs(const std::filesystem::path& folder);
// The archive serves ahead of the loose folder.
bool archive_first(const std::filesystem::path& folder);

// The process-wide list of registered layers.
namespace source {

// A snapshot of the registered layers.
std::vector<SharedSource> layers();
// Raised by one with every replacement of the list.
std::uint64_t layers_generation();
// Replaces the registered list; the game's mod set is its only caller.
void set_layers(std::vector<SharedSource> layers);
// FOLDER/base.elpak.
std::filesystem::path base_pack_path(const std::filesystem::path& folder);

}  // namespace source

using source::layers;
using source::layers_generation;

}  // namespace rw_assets::gamedata
