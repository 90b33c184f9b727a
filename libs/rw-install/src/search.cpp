#include "rw/install/search.hpp"

#include <nlohmann/json.hpp>

#include <set>
#include <system_error>

#include "rw/install/env.hpp"
#include "rw/install/folders.hpp"

namespace rw_install {
namespace {

// Entries of a folder in the order the system lists them; empty when it
// cannot be listed.
std::vector<fs::path> list(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    out.push_back(it->path());
  }
  return out;
}

bool listable(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  return !ec;
}

// File name as text, bytes that are not UTF-8 replaced.
std::string name_text(const fs::path& p) { return lossy_utf8(p.filename().native()); }

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::optional<std::string> first_installdir(const fs::path& manifest) {
  auto text = read_utf8(manifest);
  if (!text) return std::nullopt;
  auto values = vdf_values(*text, "installdir");
  if (values.empty()) return std::nullopt;
  return values.front();
}

class Candidates {
 public:
  void add(const fs::path& folder, InstallSource source) {
    if (keys_.insert(normalise(folder)).second) list_.push_back(Found{folder, source});
  }
  std::vector<Found> take() { return std::move(list_); }
  const std::vector<Found>& items() const { return list_; }

 private:
  std::set<std::string> keys_;
  std::vector<Found> list_;
};

bool switch_on(bool asked, bool local_only) {
  if (!asked || local_only) return false;
  const char* v = std::getenv("EMBERLANE_LOCAL_INSTALL_ONLY");
  return !(v != nullptr && std::string_view(v) == "1");
}

}  // namespace

std::string normalise(const fs::path& path) {
  std::string text;
  if (path.empty()) {
    text = path.native();
  } else if (auto abs = absolute_lexical(path)) {
    text = abs->native();
  } else {
    text = path.native();
  }
  std::string clean = lossy_utf8(text);
  for (auto& c : clean)
    if (c == '/') c = '\\';
  return clean;
}

bool is_install(const fs::path& folder) { return is_dir(folder / "pak") || is_file(folder / "base.elpak"); }

std::vector<fs::path> steam_roots() {
  std::vector<fs::path> out;
  auto home = home_dir();
  if (!home) return out;
  const fs::path roots[] = {
      *home / ".steam" / "steam",
      *home / ".local" / "share" / "Steam",
      *home / "Library" / "Application Support" / "Steam",
      *home / ".var" / "app" / "com.valvesoftware.Steam" / "data" / "Steam",
  };
  std::set<std::string> seen;
  for (const auto& r : roots)
    if (seen.insert(normalise(r)).second) out.push_back(r);
  return out;
}

std::vector<fs::path> steam_libraries(const std::vector<fs::path>& roots) {
  std::vector<fs::path> out;
  std::set<std::string> seen;
  auto offer = [&](const fs::path& folder) {
    if (!is_dir(folder / "steamapps")) return;
    if (seen.insert(normalise(folder)).second) out.push_back(folder);
  };
  for (const auto& root : roots) {
    offer(root);
    auto text = read_utf8(root / "steamapps" / "libraryfolders.vdf");
    if (!text) continue;
    for (const auto& v : vdf_values(*text, "path")) offer(fs::path(v));
  }
  return out;
}

std::vector<std::string> vdf_values(std::string_view text, std::string_view key) {
  std::vector<std::string> out;
  for_each_line(text, [&](std::string_view raw) {
    std::string_view line = trim(raw);
    if (line.size() < key.size() + 2 || line.front() != '"' || line.substr(1, key.size()) != key ||
        line[key.size() + 1] != '"')
      return;
    std::string_view rest = line.substr(key.size() + 2);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\v' ||
                             rest.front() == '\f' || rest.front() == '\r' || rest.front() == '\n'))
      rest.remove_prefix(1);
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') return;
    std::string_view inner = rest.substr(1, rest.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\\' && i + 1 < inner.size()) {
        value += inner[++i];
      } else {
        value += inner[i];
      }
    }
    out.push_back(std::move(value));
  });
  return out;
}

std::optional<std::uint32_t> steam_app_id(const fs::path& folder) {
  if (auto text = read_utf8(folder / "steam_appid.txt")) {
    std::string_view t = trim(*text);
    std::string_view first = t.substr(0, t.find('\n'));
    if (auto id = parse_u32(trim(first))) return id;
  }
  for (const auto& entry : list(folder)) {
    const std::string name = ascii_lower(name_text(entry));
    constexpr std::string_view suffix = "_install.vdf";
    if (!ends_with(name, suffix) || name.size() == suffix.size()) continue;
    if (auto id = parse_u32(std::string_view(name).substr(0, name.size() - suffix.size()))) return id;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> manifest_app_id_file(const fs::path& path) {
  const std::string name = ascii_lower(name_text(path));
  constexpr std::string_view prefix = "appmanifest_", suffix = ".acf";
  if (name.size() <= prefix.size() + suffix.size() || !starts_with(name, prefix) || !ends_with(name, suffix))
    return std::nullopt;
  return parse_u32(std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

std::optional<std::uint32_t> manifest_app_id(const fs::path& library, std::string_view name) {
  const std::string wanted = ascii_lower(name);
  for (const auto& entry : list(library / "steamapps")) {
    auto id = manifest_app_id_file(entry);
    if (!id) continue;
    auto dir = first_installdir(entry);
    if (!dir) continue;
    if (ascii_lower(*dir).find(wanted) != std::string::npos) return id;
  }
  return std::nullopt;
}

std::vector<fs::path> steam_installs(const std::vector<fs::path>& libraries, std::optional<std::uint32_t> app_id) {
  std::vector<fs::path> found;
  for (const auto& library : libraries) {
    const fs::path steamapps = library / "steamapps";
    if (app_id) {
      if (auto dir = first_installdir(steamapps / ("appmanifest_" + std::to_string(*app_id) + ".acf")))
        found.push_back(steamapps / "common" / *dir);
    }
    if (!listable(steamapps)) continue;
    for (const auto& entry : list(steamapps)) {
      const std::string name = name_text(entry);
      if (!starts_with(name, "appmanifest_") || !ends_with(name, ".acf")) continue;
      auto dir = first_installdir(entry);
      if (!dir) continue;
      bool take = ascii_lower(*dir).find("runewarden meridian") != std::string::npos;
      if (!take && app_id) {
        std::string_view stem = name;
        while (starts_with(stem, "appmanifest_")) stem.remove_prefix(12);
        while (ends_with(stem, ".acf")) stem.remove_suffix(4);
        take = stem == std::to_string(*app_id);
      }
      if (take) found.push_back(steamapps / "common" / *dir);
    }
    if (!app_id) {
      for (const auto& entry : list(steamapps / "common"))
        if (is_install(entry)) found.push_back(entry);
    }
  }
  std::vector<fs::path> out;
  std::set<std::string> seen;
  for (auto& f : found)
    if (seen.insert(normalise(f)).second) out.push_back(std::move(f));
  return out;
}

std::vector<Found> candidates_in(const Search& search, bool local_only) {
  const bool steam = switch_on(search.steam, local_only);
  Candidates c;
  if (search.install) c.add(*search.install, InstallSource::Explicit);
  if (search.env_install) c.add(*search.env_install, InstallSource::Environment);
  std::optional<fs::path> program = search.program_folder ? search.program_folder : exe_dir();
  if (program) {
    c.add(*program, InstallSource::ProgramFolder);
    c.add(*program / "gamefiles_shard", InstallSource::ProgramFolder);
    fs::path p = *program;
    if (p.filename().empty()) p = p.parent_path();  // a trailing separator
    if (p.has_relative_path() && p.has_parent_path() && p.parent_path() != p) {
      const fs::path parent = p.parent_path();
      c.add(parent, InstallSource::ProgramFolder);
      c.add(parent / "gamefiles_shard", InstallSource::ProgramFolder);
    }
  }
  if (search.settings && is_file(*search.settings)) {
    if (auto v = config_value(*search.settings, "Game.Install")) c.add(fs::path(*v), InstallSource::Settings);
  }
  if (steam) {
    const auto libraries = steam_libraries(steam_roots());
    std::optional<std::uint32_t> id = search.steam_app_id;
    for (const auto& f : c.items()) {
      if (id) break;
      id = steam_app_id(f.path);
    }
    for (const char* name : {"runewarden meridian", "runewarden"}) {
      for (const auto& lib : libraries) {
        if (id) break;
        id = manifest_app_id(lib, name);
      }
    }
    for (const auto& folder : steam_installs(libraries, id)) c.add(folder, InstallSource::Steam);
  }
  return c.take();
}

std::optional<Found> locate(const Search& search) {
  for (bool local_only : {true, false}) {
    for (auto& f : candidates_in(search, local_only))
      if (is_install(f.path)) return f;
  }
  return std::nullopt;
}

std::optional<fs::path> recorded_original(const fs::path& folder) {
  std::optional<fs::path> manifest;
  for (const fs::path& p : {folder / kInstallManifest, folder / "gamedata" / kInstallManifest}) {
    if (is_file(p)) {
      manifest = p;
      break;
    }
  }
  if (!manifest) return std::nullopt;
  auto text = read_utf8(*manifest);
  if (!text) return std::nullopt;
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  auto it = json.find("install");
  if (it == json.end() || !it->is_string()) return std::nullopt;
  const std::string value = it->get<std::string>();
  if (trim(value).empty()) return std::nullopt;
  return fs::path(value);
}

fs::path game_dir(const fs::path& folder, const std::optional<fs::path>& original, std::string_view sub) {
  const fs::path own = folder / sub;
  if (listable(own)) return own;
  if (original && listable(*original / sub)) return *original / sub;
  return own;
}

GameFiles game_files(const fs::path& folder) { return GameFiles{folder, recorded_original(folder)}; }

fs::path GameFiles::data() const { return game_dir(folder, original, "data"); }
fs::path GameFiles::script() const { return game_dir(folder, original, "script"); }
bool GameFiles::reads_original(std::string_view sub) const {
  return original && game_dir(folder, original, sub) == *original / sub;
}

}  // namespace rw_install
