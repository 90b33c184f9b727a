#include "rw/install/folders.hpp"

#include <unistd.h>

#include <system_error>

#include "rw/assets/gamedata.hpp"
#include "rw/core/text.hpp"
#include "rw/install/env.hpp"
#include "rw/io/file.hpp"

namespace rw_install {

using rw_core::Error;
using rw_core::ErrorKind;

namespace {

Error io_error(std::string line, const std::error_code& ec) {
  return Error(ErrorKind::Io, std::vector<std::string>{std::move(line), ec.message()});
}


}  // namespace

std::optional<fs::path> exe_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

fs::path per_user_data_dir() {
  if (auto v = env_nonempty("LOCALAPPDATA")) return fs::path(*v) / kPerUserFolderName;
  if (auto v = env_nonempty("XDG_DATA_HOME")) return fs::path(*v) / kPerUserFolderName;
  if (auto home = home_dir()) return *home / ".local" / "share" / kPerUserFolderName;
  // No home folder at all: never a path relative to the working folder.
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return tmp / kPerUserFolderName;
}

bool is_package_dir(const fs::path& folder) {
  const fs::path app_bin("/app/bin");
  if (std::equal(folder.begin(), folder.end(), app_bin.begin(), app_bin.end())) return true;
  fs::path f = folder;
  if (f.filename().empty()) f = f.parent_path();  // a trailing separator
  if (f.filename() != "MacOS") return false;
  fs::path contents = f.parent_path();
  if (contents.filename() != "Contents") return false;
  return contents.parent_path().extension() == ".app";
}

std::optional<fs::path> legacy_config_path() {
  std::optional<fs::path> profile;
  if (auto v = env_nonempty("USERPROFILE")) {
    profile = fs::path(*v);
  } else {
    profile = home_dir();
  }
  if (!profile) return std::nullopt;
  return *profile / "Documents" / kPerUserFolderName / kSettingsFileName;
}

fs::path config_file_beside(const fs::path& folder) { return folder / kSettingsFileName; }

std::optional<SettingsFile> settings_file_in(const std::optional<fs::path>& folder,
                                             const std::optional<fs::path>& explicit_path,
                                             const std::optional<fs::path>& older) {
  if (explicit_path) return SettingsFile::use(*explicit_path);
  if (folder) {
    fs::path path = config_file_beside(*folder);
    if (!is_file(path) && older && is_file(*older)) return SettingsFile::adopt(path, *older);
    return SettingsFile::use(path);
  }
  if (older) return SettingsFile::legacy(*older);
  return std::nullopt;
}

std::optional<SettingsFile> settings_file(const std::optional<fs::path>& program_folder,
                                          const std::optional<fs::path>& explicit_path) {
  std::optional<fs::path> folder;
  if (program_folder) folder = is_package_dir(*program_folder) ? per_user_data_dir() : *program_folder;
  return settings_file_in(folder, explicit_path, legacy_config_path());
}

std::optional<fs::path> default_config_path() {
  std::optional<fs::path> explicit_path;
  if (auto v = env_nonempty("EMBERLANE_CONFIG")) explicit_path = fs::path(*v);
  auto choice = settings_file(exe_dir(), explicit_path);
  if (!choice) return std::nullopt;
  return choice->path;
}

rw_core::Result<fs::path> adopt_settings(const fs::path& path, const fs::path& from) {
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return io_error(rw_core::cat("could not create ", path.parent_path().string()), ec);
  }
  fs::copy_file(from, path, fs::copy_options::none, ec);
  if (ec) return io_error(rw_core::cat("could not copy ", from.string(), " to ", path.string()), ec);
  return path;
}

std::optional<std::string> config_value_in(std::string_view text, std::string_view key) {
  const std::string wanted = ascii_lower(key);
  std::optional<std::string> answer;
  for_each_line(text, [&](std::string_view raw) {
    if (answer) return;
    std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') return;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return;
    if (ascii_lower(trim(line.substr(0, eq))) != wanted) return;
    std::string_view value = trim(line.substr(eq + 1));
    if (value.empty()) return;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
      if (value.empty()) return;
    }
    answer = std::string(value);
  });
  return answer;
}

std::optional<std::string> config_value(const fs::path& settings, std::string_view key) {
  auto text = read_utf8(settings);
  if (!text) return std::nullopt;
  return config_value_in(*text, key);
}

std::optional<fs::path> portable_saves(const std::optional<fs::path>& program_folder) {
  if (!program_folder) return std::nullopt;
  fs::path saves = *program_folder / "saves";
  if (is_dir(saves)) return saves;
  return std::nullopt;
}

namespace {
// The form two paths are compared in: absolute without touching the file
// system; else the canonical form when the path exists; else as written.
fs::path comparable(const fs::path& p) {
  if (auto a = absolute_lexical(p)) return *a;
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}
}  // namespace

std::optional<fs::path> recorded_portable_saves(const fs::path& program_folder, const fs::path& settings) {
  auto recorded = config_value(settings, "Game.SaveDir");
  if (!recorded) return std::nullopt;
  const fs::path saves = program_folder / "saves";
  const fs::path a = comparable(fs::path(*recorded));
  const fs::path b = comparable(saves);
  if (std::equal(a.begin(), a.end(), b.begin(), b.end())) return saves;
  return std::nullopt;
}

rw_core::Result<std::optional<fs::path>> ensure_portable_config(const fs::path& folder) {
  const fs::path cfg = config_file_beside(folder);
  if (is_file(cfg)) return std::optional<fs::path>();
  std::error_code ec;
  const fs::path saves = folder / "saves";
  fs::create_directories(saves, ec);
  if (ec) return io_error(rw_core::cat("could not create ", saves.string()), ec);
  if (cfg.has_parent_path()) {
    fs::create_directories(cfg.parent_path(), ec);
    if (ec) return io_error(rw_core::cat("could not create ", cfg.parent_path().string()), ec);
  }
  const std::string text = rw_core::cat(
      "# Emberlane settings - this copy keeps everything in its own folder.\n",
      "# The options dialog writes this file; the keys are documented in docs/CONFIG-REFERENCE.md.\n",
      "Game.SaveDir = \"", saves.string(), "\"\n");
  RW_TRY(rw_io::write_file_atomic(
      cfg, rw_io::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  return std::optional<fs::path>(cfg);
}

bool writable_dir(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return false;
  const fs::path probe = folder / rw_core::cat(".emberlane-write-", static_cast<long>(::getpid()), ".tmp");
  FILE* f = std::fopen(probe.c_str(), "wb");
  if (f == nullptr) return false;
  const bool closed = std::fclose(f) == 0;
  fs::remove(probe, ec);
  return closed;
}

fs::path logs_dir_with(const std::optional<fs::path>& program_folder, const std::optional<fs::path>& override_dir,
                       const fs::path& per_user, bool program_logs_writable) {
  if (override_dir) return *override_dir;
  if (!program_folder) return per_user / "logs";
  return program_logs_writable ? *program_folder / "logs" : per_user / "logs";
}

fs::path logs_dir(const std::optional<fs::path>& program_folder) {
  std::optional<fs::path> override_dir;
  if (auto v = env_nonempty("EMBERLANE_LOG_DIR")) override_dir = fs::path(*v);
  std::optional<fs::path> local;
  if (program_folder && !is_package_dir(*program_folder)) local = program_folder;
  const fs::path per_user = per_user_data_dir();
  const bool writable = !override_dir && local && writable_dir(*local / "logs");
  return logs_dir_with(local, override_dir, per_user, writable);
}

bool no_per_user_gamedata() { return env_nonempty("EMBERLANE_NO_PER_USER_GAMEDATA").has_value(); }

bool holds_converted(const fs::path& folder) { return rw_assets::gamedata::holds_converted(folder); }

std::vector<fs::path> gamedata_candidates(const std::optional<fs::path>& install,
                                          const std::optional<fs::path>& program_folder,
                                          const std::optional<fs::path>& settings) {
  std::vector<fs::path> out;
  if (auto v = rw_assets::gamedata::published_gamedata()) out.push_back(std::move(*v));
  if (settings) {
    if (auto v = config_value(*settings, "Game.Gamedata")) out.emplace_back(*v);
  }
  const std::optional<fs::path> first = program_folder ? program_folder : install;
  if (first) {
    if (holds_converted(*first)) out.push_back(*first);
    out.push_back(*first / "gamedata");
  }
  if (program_folder && install) {
    if (holds_converted(*install)) out.push_back(*install);
    out.push_back(*install / "gamedata");
  }
  if (!no_per_user_gamedata()) out.push_back(per_user_data_dir() / "gamedata");
  return out;
}

std::optional<fs::path> gamedata(const std::optional<fs::path>& install, const std::optional<fs::path>& program_folder,
                                 const std::optional<fs::path>& settings) {
  for (auto& c : gamedata_candidates(install, program_folder, settings))
    if (is_dir(c)) return c;
  return std::nullopt;
}

std::string program_file(std::string_view name) { return std::string(name); }

}  // namespace rw_install
