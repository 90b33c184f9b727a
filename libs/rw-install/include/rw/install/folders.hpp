// Where the programs keep their own files: the program folder, the per-user
// folder, the settings file (and adopting an older one), the portable layout,
// the logs folder and the converted-data candidates; single settings entries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_install {

namespace fs = std::filesystem;

inline constexpr std::string_view kSettingsFileName = "emberlane.cfg";
inline constexpr std::string_view kPerUserFolderName = "Emberlane";
inline constexpr std::string_view kInstallManifest = "emberlane-setup.json";

// Which settings file to use.
struct SettingsFile {
  enum class Kind { Use, Adopt, Legacy };
  Kind kind = Kind::Use;
  fs::path path;
  fs::path from;  // Adopt only: the older file to copy to `path` first

  static SettingsFile use(fs::path p) { return {Kind::Use, std::move(p), {}}; }
  static SettingsFile adopt(fs::path p, fs::path older) { return {Kind::Adopt, std::move(p), std::move(older)}; }
  static SettingsFile legacy(fs::path p) { return {Kind::Legacy, std::move(p), {}}; }
  bool operator==(const SettingsFile&) const = default;
};

std::optional<fs::path> exe_dir();
fs::path per_user_data_dir();
bool is_package_dir(const fs::path& folder);
std::optional<fs::path> legacy_config_path();
fs::path config_file_beside(const fs::path& folder);

std::optional<SettingsFile> settings_file_in(const std::optional<fs::path>& folder,
                                             const std::optional<fs::path>& explicit_path,
                                             const std::optional<fs::path>& older);
std::optional<SettingsFile> settings_file(const std::optional<fs::path>& program_folder,
                                          const std::optional<fs::path>& explicit_path);
std::optional<fs::path> default_config_path();
rw_core::Result<fs::path> adopt_settings(const fs::path& path, const fs::path& from);

// One entry of the settings file by key (section, dot, entry; ASCII case ignored).
std::optional<std::string> config_value(const fs::path& settings, std::string_view key);
std::optional<std::string> config_value_in(std::string_view text, std::string_view key);

std::optional<fs::path> portable_saves(const std::optional<fs::path>& program_folder);
std::optional<fs::path> recorded_portable_saves(const fs::path& program_folder, const fs::path& settings);
// None when the folder already holds a settings file; else the file written.
rw_core::Result<std::optional<fs::path>> ensure_portable_config(const fs::path& folder);

bool writable_dir(const fs::path& folder);
fs::path logs_dir(const std::optional<fs::path>& program_folder);
fs::path logs_dir_with(const std::optional<fs::path>& program_folder, const std::optional<fs::path>& override_dir,
                       const fs::path& per_user, bool program_logs_writable);

std::vector<fs::path> gamedata_candidates(const std::optional<fs::path>& install,
                                          const std::optional<fs::path>& program_folder,
                                          const std::optional<fs::path>& settings);
std::optional<fs::path> gamedata(const std::optional<fs::path>& install, const std::optional<fs::path>& program_folder,
                                 const std::optional<fs::path>& settings);
bool no_per_user_gamedata();
bool holds_converted(const fs::path& folder);
std::string program_file(std::string_view name);

}  // namespace rw_install
