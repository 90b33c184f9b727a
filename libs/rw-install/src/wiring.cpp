#include "rw/install/wiring.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "rw/assets/gamedata.hpp"
#include "rw/assets/gamedata_mount.hpp"
#include "rw/assets/hdmesh.hpp"
#include "rw/assets/msb.hpp"
#include "rw/core/text.hpp"
#include "rw/install/env.hpp"
#include "rw/install/folders.hpp"
#include "rw/io/file.hpp"
#include "rw/pack/archive.hpp"

namespace rw_install::wiring {

using rw_core::cat;
using nlohmann::json;

namespace {

struct Slots {
  std::mutex mutex;
  RetailMounter mounter;
};
Slots& slots() {
  static Slots* s = new Slots();
  return *s;
}

std::atomic<std::uint32_t> g_segments{0};
std::atomic<bool> g_said{false};

struct StageStamp {
  const char* key;
  const char* tool;
};
constexpr StageStamp kStageStamps[] = {
    {"textures", "texfmt-8 bc7-basic alpha-repair soft-edge decontam cutout-mask zstd3"},
    {"models_hd", "rw-meshhd 10"},
};

std::optional<json> manifest_json(std::string_view text) {
  json doc = json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

// The figure model named by a file name, in small letters.
std::optional<std::string> figure_of(std::string_view file_name) {
  const std::string lower = ascii_lower(file_name);
  if (!lower.ends_with(".glb")) return std::nullopt;
  std::string stem = lower.substr(0, lower.size() - 4);
  if (stem.size() <= 6 || !stem.starts_with("figure_")) return std::nullopt;
  return stem;
}

std::optional<rw_pack::Archive> open_package(const fs::path& path) {
  if (!is_file(path)) return std::nullopt;
  auto a = rw_pack::Archive::open(path);
  if (!a) return std::nullopt;
  return std::move(*a);
}

}  // namespace

std::optional<fs::path> published_gamedata() { return rw_assets::gamedata::published_gamedata(); }

void publish_gamedata(const fs::path& folder) { rw_assets::gamedata::publish_gamedata(folder); }

void set_installed_figure_segments(const std::vector<std::uint32_t>& counts) {
  std::uint32_t mask = 0;
  for (std::uint32_t c : counts) {
    if (c >= 1 && c <= 31) mask |= 1u << c;
  }
  g_segments.store(mask);
}

std::uint32_t installed_figure_segments_mask() { return g_segments.load(); }

void set_retail_mounter(RetailMounter mounter) {
  Slots& s = slots();
  std::lock_guard lock(s.mutex);
  s.mounter = std::move(mounter);
}

std::optional<Found> install(const std::optional<std::string>& explicit_path,
                             const std::optional<fs::path>& settings_file) {
  if (explicit_path) return Found{fs::path(*explicit_path), InstallSource::Explicit};
  Search search;
  if (auto v = env_nonempty("RUNEWARDEN_INSTALL")) search.env_install = fs::path(*v);
  search.program_folder = exe_dir();
  search.settings = settings_file ? settings_file : default_config_path();
  search.steam = true;
  search.registry = true;
  return locate(search);
}

void point_at_gamedata(const std::optional<fs::path>& install, const std::optional<fs::path>& settings_file) {
  if (auto published = published_gamedata()) {
    note_figure_segments(*published, install);
    return;
  }
  const std::optional<fs::path> settings = settings_file ? settings_file : default_config_path();
  const auto folder = gamedata(install, exe_dir(), settings);
  if (!folder) return;
  publish_gamedata(*folder);
  std::cerr << "runewarden: curated game folder: " << folder->string() << "\n";
  if (auto text = read_utf8(*folder / kInstallManifest)) {
    if (auto note = stale_conversion_note(*text)) std::cerr << "runewarden: " << *note << "\n";
  }
  note_figure_segments(*folder, install);
}

std::optional<std::string> stale_conversion_note(std::string_view manifest_text) {
  auto doc = manifest_json(manifest_text);
  if (!doc || !doc->is_object()) return std::nullopt;
  auto stages = doc->find("stages");
  if (stages == doc->end() || !stages->is_object()) return std::nullopt;
  std::string stale;
  for (const StageStamp& s : kStageStamps) {
    auto stage = stages->find(s.key);
    if (stage == stages->end() || !stage->is_object()) continue;
    auto tool = stage->find("tool");
    if (tool == stage->end() || !tool->is_string() || tool->get<std::string>() == s.tool) continue;
    stale += stale.empty() ? s.key : cat(", ", s.key);
  }
  if (stale.empty()) return std::nullopt;
  return cat("the converted game folder is stale (", stale,
             "); re-run emberlane-setup to refresh it - the converter would write different output");
}

GameFiles game_files(const fs::path& install) {
  GameFiles files = rw_install::game_files(install);
  if (g_said.exchange(true) || !files.original) return files;
  const std::string original = files.original->string();
  std::string served;
  for (const char* name : {"data", "script"}) {
    if (files.reads_original(name)) served += served.empty() ? cat(name, "/") : cat(" and ", name, "/");
  }
  if (!served.empty()) {
    std::cerr << "runewarden: game files: " << served << " read from " << original << " (the setup's record)\n";
  }
  for (const char* name : {"data", "script"}) {
    if (!files.reads_original(name) && !is_dir(files.folder / name)) {
      std::cerr << "runewarden: warning: no " << name << "/ in " << files.folder.string()
                << " and the original the setup's record names (" << original
                << ") cannot serve it; install the original again and re-run emberlane-setup\n";
    }
  }
  return files;
}

fs::path data_dir(const fs::path& install) { return game_files(install).data(); }
fs::path script_dir(const fs::path& install) { return game_files(install).script(); }

std::optional<std::uint32_t> installed_figure_segments(std::string_view manifest_text) {
  auto doc = manifest_json(manifest_text);
  if (!doc || !doc->is_object()) return std::nullopt;
  const json* at = &*doc;
  for (const char* key : {"stages", "models_hd", "settings"}) {
    if (!at->is_object()) return std::nullopt;
    auto it = at->find(key);
    if (it == at->end()) return std::nullopt;
    at = &*it;
  }
  if (!at->is_string()) return std::nullopt;
  std::istringstream words(at->get<std::string>());
  for (std::string word; words >> word;) {
    if (word == "figure_segments") return words >> word ? parse_u32(word) : std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::string> hd_figure_names(const fs::path& gamedata, std::string_view folder) {
  std::set<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(gamedata / folder, ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (auto n = figure_of(lossy_utf8(it->path().filename().native()))) names.insert(*n);
    }
  }
  if (auto pkg = open_package(gamedata / cat(folder, ".elpak"))) {
    const std::string prefix = cat(folder, "/");
    for (const rw_pack::ArchiveEntry& e : pkg->entries()) {
      if (!e.name.starts_with(prefix)) continue;
      if (auto n = figure_of(std::string_view(e.name).substr(prefix.size()))) names.insert(*n);
    }
  }
  return {names.begin(), names.end()};
}

std::optional<std::uint32_t> segments_of(std::uint64_t hd_triangles, std::uint64_t retail_triangles) {
  if (retail_triangles == 0) return std::nullopt;
  const double root =
      std::round(std::sqrt(static_cast<double>(hd_triangles) / static_cast<double>(retail_triangles)));
  if (!(root >= 0.0)) return 0u;
  if (root >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(root);
}

std::optional<std::uint32_t> vote(const std::vector<std::uint32_t>& counts) {
  const auto threes = std::count(counts.begin(), counts.end(), 3u);
  const auto fours = std::count(counts.begin(), counts.end(), 4u);
  if (threes == 0 && fours == 0) return std::nullopt;
  return threes > fours ? 3u : 4u;
}

std::vector<std::size_t> sample_positions(std::size_t count) {
  std::vector<std::size_t> out;
  const std::size_t step = std::max<std::size_t>(count / 9, 1);
  for (std::size_t i = 0; i < count && out.size() < 9; i += step) out.push_back(i);
  return out;
}

namespace {

// The install's retail data without mods.
rw_core::Result<rw_io::vfs::Vfs> retail_base(const fs::path& install) {
  rw_io::vfs::Vfs vfs;
  RW_TRY(rw_assets::gamedata::mount_install_base(vfs, install, ""));
  return vfs;
}

// The measurement of one figure set, sharing the retail file system of one
// `note_figure_segments` call.
class Measure {
 public:
  Measure(const fs::path& gamedata, const std::optional<fs::path>& install) : gamedata_(gamedata), install_(install) {}

  // `names`: the folder's figure models, as `hd_figure_names` lists them.
  std::optional<std::uint32_t> run(std::string_view folder, const std::vector<std::string>& names) {
    if (names.empty() || !retail()) return std::nullopt;
    const auto started = std::chrono::steady_clock::now();
    const auto pkg = open_package(gamedata_ / cat(folder, ".elpak"));
    std::vector<std::uint32_t> votes;
    for (std::size_t pos : sample_positions(names.size())) {
      const std::string& name = names[pos];
      std::optional<std::vector<std::uint8_t>> hd_bytes;
      if (auto r = rw_io::read_file(gamedata_ / folder / cat(name, ".glb"))) hd_bytes = std::move(*r);
      if (!hd_bytes && pkg) {
        if (auto r = pkg->read(cat(folder, "/", name, ".glb"))) hd_bytes = std::move(*r);
      }
      if (!hd_bytes) continue;
      auto hd = rw_assets::read_glb(*hd_bytes);
      if (!hd) continue;
      auto retail_bytes = vfs_->read_virtual(cat("skinning/b20/", name, ".msb"));
      if (!retail_bytes) retail_bytes = vfs_->read_virtual(cat("mesh/", name, ".msb"));
      if (!retail_bytes) continue;
      auto msb = rw_assets::MsbDocument::parse(*retail_bytes);
      if (!msb) continue;
      std::uint64_t hd_triangles = 0;
      for (const auto& sub : hd->submeshes) hd_triangles += sub.indices.size() / 3;
      if (auto n = segments_of(hd_triangles, msb->triangle_count()); n && (*n == 3 || *n == 4)) votes.push_back(*n);
    }
    auto winner = vote(votes);
    if (!winner) return std::nullopt;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::cerr << "runewarden: HD figures (" << folder << "): " << *winner << " segments per edge (measured from the files in "
              << ms.count() << " ms)\n";
    return winner;
  }

 private:
  bool retail() {
    if (vfs_) return true;
    if (!install_) return false;
    RetailMounter mounter;
    {
      Slots& s = slots();
      std::lock_guard lock(s.mutex);
      mounter = s.mounter;
    }
    if (!mounter) mounter = retail_base;
    auto mounted = mounter(*install_);
    if (!mounted) return false;
    vfs_.emplace(std::move(*mounted));
    return true;
  }

  fs::path gamedata_;
  std::optional<fs::path> install_;
  std::optional<rw_io::vfs::Vfs> vfs_;
};

}  // namespace

void note_figure_segments(const fs::path& gamedata, const std::optional<fs::path>& install) {
  Measure measure(gamedata, install);
  std::vector<std::uint32_t> list;
  std::optional<std::uint32_t> standard;
  if (auto text = read_utf8(gamedata / kInstallManifest)) standard = installed_figure_segments(*text);
  if (!standard) standard = measure.run("models_hd", hd_figure_names(gamedata, "models_hd"));
  if (standard) list.push_back(*standard);
  if (auto extreme = hd_figure_names(gamedata, "models_hd_extreme"); !extreme.empty())
    list.push_back(measure.run("models_hd_extreme", extreme).value_or(4));
  set_installed_figure_segments(list);
}

}  // namespace rw_install::wiring
