// Finding the retail game install: candidates from the caller, the
// environment, the program folder, the settings file and the Steam client's
// libraries (read as data), and where a converted install reads its "data"
// and "script" folders from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rw_install {

namespace fs = std::filesystem;

enum class InstallSource : std::uint8_t {
  Explicit = 0,
  Environment = 1,
  ProgramFolder = 2,
  Settings = 3,
  Registry = 4,  // never produced on this platform
  Steam = 5,
};

struct Search {
  std::optional<fs::path> install;         // named by the caller
  std::optional<fs::path> env_install;     // named by the environment
  std::optional<fs::path> program_folder;  // else the running executable's folder
  std::optional<fs::path> settings;        // settings file whose Game.Install is a candidate
  bool steam = false;
  bool registry = false;
  // The game's Steam app id when a setting names it; none lets the search
  // find it from the candidates and the app manifests.
  std::optional<std::uint32_t> steam_app_id;
};

struct Found {
  fs::path path;
  InstallSource source = InstallSource::Explicit;
  bool operator==(const Found&) const = default;
};

struct GameFiles {
  fs::path folder;
  std::optional<fs::path> original;  // the retail install the folder was made from

  fs::path data() const;
  fs::path script() const;
  bool reads_original(std::string_view sub) const;
};

std::optional<Found> locate(const Search& search);
std::vector<Found> candidates_in(const Search& search, bool local_only);
bool is_install(const fs::path& folder);
std::string normalise(const fs::path& path);

std::vector<fs::path> steam_roots();
std::vector<fs::path> steam_libraries(const std::vector<fs::path>& roots);
std::vector<std::string> vdf_values(std::string_view text, std::string_view key);
std::optional<std::uint32_t> steam_app_id(const fs::path& folder);
std::optional<std::uint32_t> manifest_app_id(const fs::path& library, std::string_view name);
std::optional<std::uint32_t> manifest_app_id_file(const fs::path& path);
std::vector<fs::path> steam_installs(const std::vector<fs::path>& libraries, std::optional<std::uint32_t> app_id);

GameFiles game_files(const fs::path& folder);
std::optional<fs::path> recorded_original(const fs::path& folder);
fs::path game_dir(const fs::path& folder, const std::optional<fs::path>& original, std::string_view sub);

}  // namespace rw_install
