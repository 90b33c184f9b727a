// The game program's install wiring: which retail install it reads, where
// the converted game folder is (published to the whole process and to the
// programs it starts), stale-conversion notes, and the installed HD figure
// segment counts offered by the options page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/install/search.hpp"
#include "rw/io/vfs.hpp"

namespace rw_install::wiring {

namespace fs = std::filesystem;

inline constexpr const char* kGamedataVariable = "EMBERLANE_GAMEDATA";

// The converted game folder this process uses: the one published by
// `publish_gamedata`, else EMBERLANE_GAMEDATA as inherited (when not empty).
// The environment is never changed: programs this process starts get the
// value through the environment they are given.
std::optional<fs::path> published_gamedata();
void publish_gamedata(const fs::path& folder);

// The set of installed HD figure segment counts (1 to 31) that the options
// page's figure detail choices read, as a bit mask; other values are ignored.
void set_installed_figure_segments(const std::vector<std::uint32_t>& counts);
std::uint32_t installed_figure_segments_mask();

// Mounts the retail game data of an install (without mods) into a new file
// system for the figure measurement; the install's base data when none is set.
using RetailMounter = std::function<rw_core::Result<rw_io::vfs::Vfs>(const fs::path& install)>;
void set_retail_mounter(RetailMounter mounter);

// The retail install for this run: `explicit_path` at once, else the search.
std::optional<Found> install(const std::optional<std::string>& explicit_path,
                             const std::optional<fs::path>& settings_file);
// Chooses, publishes and checks the converted game folder.
void point_at_gamedata(const std::optional<fs::path>& install, const std::optional<fs::path>& settings_file);

GameFiles game_files(const fs::path& install);
fs::path data_dir(const fs::path& install);
fs::path script_dir(const fs::path& install);

// The stages of the install manifest whose converter stamp differs from the
// one this game expects, as the note to print; none when none is stale.
std::optional<std::string> stale_conversion_note(std::string_view manifest_text);
// "figure_segments N" of the models_hd stage's settings.
std::optional<std::uint32_t> installed_figure_segments(std::string_view manifest_text);
// The figure models of one HD model folder (loose or packaged), sorted.
std::vector<std::string> hd_figure_names(const fs::path& gamedata, std::string_view folder);
// Works out the segment list and hands it to `set_installed_figure_segments`.
void note_figure_segments(const fs::path& gamedata, const std::optional<fs::path>& install);

// The segment count of one figure measured against its retail mesh: the
// rounded square root of the triangle ratio; none when no count can be had.
std::optional<std::uint32_t> segments_of(std::uint64_t hd_triangles, std::uint64_t retail_triangles);
// The winner of the votes for 3 and 4 (4 on a tie); none without votes.
std::optional<std::uint32_t> vote(const std::vector<std::uint32_t>& counts);
// The positions sampled of `count` sorted names: every (count / 9, at least
// 1)-th, at most 9.
std::vector<std::size_t> sample_positions(std::size_t count);

}  // namespace rw_install::wiring
