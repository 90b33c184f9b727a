#include "rw/mod/campaign.hpp"

#include <algorithm>
#include <cstdlib>

#include "rw/core/text.hpp"
#include "rw/mod/mapsource.hpp"
#include "rw/mod/package.hpp"
#include "rw/pack/archive.hpp"
#include "json_values.hpp"
#include "util.hpp"

namespace rw_mod {

namespace fs = std::filesystem;
using rw_core::cat;
using nlohmann::json;

namespace {

constexpr std::string_view kManifestName = "campaign.json";

// The first `n` Unicode scalar values of a valid UTF-8 text.
std::string first_chars(const std::string& text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < n; ++count) {
    const std::size_t len = rw_core::utf8_sequence_length(text, i);
    i += len == 0 ? 1 : len;
  }
  return text.substr(0, i);
}

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && detail::ascii_lower(text.substr(0, prefix.size())) == prefix;
}

using detail::is_dir;
using detail::is_file;
using detail::listed;

std::string full_message() { return cat("the registry is full (", campaign::kMaxCampaigns, " campaigns max)"); }

}  // namespace

std::optional<std::string> CampaignDef::intro_stem() const {
  std::string rest = detail::trim(intro_video);
  if (rest.empty()) return std::nullopt;
  if (starts_with_ascii_ci(rest, "videos/") || starts_with_ascii_ci(rest, "videos\\")) rest.erase(0, 7);
  if (rest.ends_with(".bik")) rest.resize(rest.size() - 4);
  if (!campaign::is_plain_name(rest)) return std::nullopt;
  return rest;
}

std::string_view label_of(CampaignOrigin origin) {
  switch (origin) {
    case CampaignOrigin::InstallFolder: return "install wardweave/campaigns";
    case CampaignOrigin::UserFolder: return "Emberlane campaigns folder";
    case CampaignOrigin::ModFolder: return "mod wardweave/campaigns";
  }
  return "";
}

std::optional<fs::path> CampaignEntry::resolve_map(std::string_view name) const {
  if (!campaign::is_plain_name(name)) return std::nullopt;
  const auto sources = mapsource::MapSources::make(map_roots);
  return sources.find(cat("map/", def.campaign_folder, "/", name, ".map"));
}

}  // namespace rw_mod

namespace rw_mod::campaign {

namespace {

// One text key: absent or null gives empty text.
std::optional<std::string> text_key(const json& doc, const char* key, std::size_t bound, std::string& out) {
  const json* v = detail::member(doc, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) return cat("\"", key, "\" must be a string, got ", detail::compact(*v));
  out = first_chars(v->get<std::string>(), bound);
  return std::nullopt;
}

// One integer key: absent or null gives none.
std::optional<std::string> int_key(const json& doc, const char* key, std::optional<std::int64_t>& out) {
  const json* v = detail::member(doc, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_number()) return cat("\"", key, "\" must be a number, got ", detail::compact(*v));
  out = detail::signed_integer(*v);
  if (out) return std::nullopt;
  return cat("\"", key, "\" must be an integer, got ", detail::compact(*v));
}

}  // namespace

TextResult<CampaignDef> parse_manifest(std::string_view bytes) {
  auto parsed = detail::parse_json(bytes);
  if (!parsed) return fail("not valid JSON: " + parsed.error());
  const json& doc = *parsed;
  if (!doc.is_object()) return fail("the manifest must be a single JSON object");
  CampaignDef def;
  const std::pair<const char*, std::pair<std::string*, std::size_t>> texts_before[] = {
      {"name", {&def.name, 63}},
      {"author", {&def.author, 63}},
      {"description", {&def.description, 255}},
      {"campaign_folder", {&def.campaign_folder, 63}},
      {"start_map", {&def.start_map, 63}},
      {"tutorial_map", {&def.tutorial_map, 63}},
      {"starterkit", {&def.starterkit, 127}},
  };
  for (const auto& [key, slot] : texts_before) {
    if (auto problem = text_key(doc, key, slot.second, *slot.first)) return fail(std::move(*problem));
  }
  std::optional<std::int64_t> value;
  if (auto problem = int_key(doc, "campaign_name_id", value)) return fail(std::move(*problem));
  if (value) {
    if (*value < 0 || *value > 65535) return fail(cat("\"campaign_name_id\" ", *value, " is not a text id (0..=65535)"));
    def.campaign_name_id = static_cast<std::uint16_t>(*value);
  }
  value.reset();
  if (auto problem = int_key(doc, "avatar_type", value)) return fail(std::move(*problem));
  if (value) {
    if (*value < -32768 || *value > 32767) return fail(cat("\"avatar_type\" ", *value, " does not fit"));
    if (*value != -1) def.avatar_type = static_cast<std::int16_t>(*value);
  }
  if (auto problem = text_key(doc, "intro_video", 63, def.intro_video)) return fail(std::move(*problem));
  return def;
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

std::optional<std::string> folder_violation(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('\\') != std::string_view::npos) return "must be a plain folder name (no backslashes)";
  if (name.find('/') != std::string_view::npos) return "must be a plain folder name (no slashes)";
  if (name.find(':') != std::string_view::npos) return "must be a plain folder name (no colons)";
  if (name.find("..") != std::string_view::npos) return "must be a plain folder name (no \"..\")";
  const std::string lower = detail::ascii_lower(name);
  for (std::string_view reserved : {"char", "temp", "save", "campaign2", "campaign3"}) {
    if (lower == reserved) return "is reserved by the engine";
  }
  return std::nullopt;
}

bool is_pack_path(const fs::path& path) { return detail::ascii_lower(path.extension().native()) == ".elpak"; }

std::optional<fs::path> default_emberlane_dir() {
  const char* base = std::getenv("USERPROFILE");
  if (!base) base = std::getenv("HOME");
  if (!base) return std::nullopt;
  return fs::path(base) / "Documents" / "Emberlane" / "campaigns";
}

namespace {

// The manifest's bytes, or the one reason it cannot be read.
TextResult<std::vector<std::uint8_t>> manifest_bytes(const fs::path& manifest) {
  const auto too_big = [](std::uint64_t size) {
    return fail(cat("the manifest is ", size, " bytes; the maximum is ", kMaxManifestBytes));
  };
  if (is_pack_path(manifest)) {
    auto archive = rw_pack::Archive::open(manifest);
    if (!archive) return fail("cannot open the campaign pack: " + archive.error().display());
    const rw_pack::ArchiveEntry* entry = archive->entry(kManifestName);
    if (!entry) return fail(cat("the pack holds no ", kManifestName));
    if (entry->original_size > kMaxManifestBytes) return too_big(entry->original_size);
    auto bytes = archive->read_entry(*entry);
    if (!bytes) return fail("cannot read the manifest: " + bytes.error().display());
    return std::move(*bytes);
  }
  std::error_code ec;
  const std::uint64_t size = fs::file_size(manifest, ec);
  if (ec) return fail("cannot read the manifest: " + detail::sys(ec));
  if (size > kMaxManifestBytes) return too_big(size);
  auto bytes = detail::read_limited_file(manifest, kMaxManifestBytes, false);
  if (!bytes) return fail("cannot read the manifest: " + bytes.error());
  if (!*bytes) return fail("cannot read the manifest: " + detail::sys(std::make_error_code(std::errc::no_such_file_or_directory)));
  return std::move(**bytes);
}

bool is_manifest_file(const fs::path& p) {
  if (!is_file(p)) return false;
  if (detail::ascii_lower(p.extension().native()) != ".json") return false;
  const std::string name = detail::ascii_lower(p.filename().native());
  return name != "mods.json" && name != "rwmod.json";
}

fs::path canonical_or_self(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? p : c;
}

}  // namespace

void register_manifest(const fs::path& manifest, const fs::path& payload, CampaignOrigin origin,
                       const std::vector<fs::path>& game_roots, CampaignRegistry& registry) {
  const auto skip = [&](std::vector<std::string> reasons) {
    registry.skipped.push_back(SkippedCampaign{manifest, std::move(reasons)});
  };
  auto bytes = manifest_bytes(manifest);
  if (!bytes) return skip({bytes.error()});
  auto parsed = parse_manifest(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!parsed) return skip({parsed.error()});
  CampaignDef& def = *parsed;

  std::vector<std::string> reasons;
  if (def.name.empty()) reasons.push_back("missing required field \"name\"");
  if (def.start_map.empty()) reasons.push_back("missing required field \"start_map\"");
  if (def.campaign_folder.empty()) {
    reasons.push_back("missing required field \"campaign_folder\"");
  } else if (auto why = folder_violation(def.campaign_folder)) {
    reasons.push_back(cat("campaign_folder \"", def.campaign_folder, "\" ", *why));
  }
  if (!def.start_map.empty() && !is_plain_name(def.start_map)) {
    reasons.push_back(cat("start_map \"", def.start_map, "\" must be a plain map name"));
  }
  if (!def.tutorial_map.empty() && !is_plain_name(def.tutorial_map)) {
    reasons.push_back(cat("tutorial_map \"", def.tutorial_map, "\" must be a plain map name"));
  }
  if (def.avatar_type && (*def.avatar_type < kCustomAvatarFirst || *def.avatar_type > kCustomAvatarLast)) {
    reasons.push_back(cat("avatar_type ", *def.avatar_type, " is outside the custom range ", kCustomAvatarFirst, "-",
                          kCustomAvatarLast));
  }
  if (!def.intro_video.empty() && !def.intro_stem()) {
    reasons.push_back(cat("intro_video \"", def.intro_video, "\" must name a movie as videos\\<name>"));
  }
  if (!reasons.empty()) return skip(std::move(reasons));

  CampaignEntry entry;
  entry.def = std::move(def);
  entry.manifest = manifest;
  entry.payload = payload;
  entry.map_roots.push_back(payload);
  entry.map_roots.insert(entry.map_roots.end(), game_roots.begin(), game_roots.end());
  entry.origin = origin;
  const CampaignDef& d = entry.def;

  if (!entry.resolve_map(d.start_map)) {
    reasons.push_back(cat("start_map \"", d.start_map, "\" not found at map\\", d.campaign_folder, "\\", d.start_map,
                          ".map"));
  }
  if (!d.tutorial_map.empty() && !entry.resolve_map(d.tutorial_map)) {
    reasons.push_back(cat("tutorial_map \"", d.tutorial_map, "\" not found at map\\", d.campaign_folder, "\\",
                          d.tutorial_map, ".map"));
  }
  if (!reasons.empty()) return skip(std::move(reasons));

  if (d.description.empty()) entry.warnings.push_back("no description set");
  if (d.author.empty()) entry.warnings.push_back("no author set");
  if (d.tutorial_map.empty()) entry.warnings.push_back("no tutorial_map: the campaign always starts directly");

  const std::string folder = detail::ascii_lower(d.campaign_folder);
  for (const CampaignEntry& other : registry.entries) {
    if (detail::ascii_lower(other.def.campaign_folder) == folder) {
      reasons.push_back(
          cat("campaign_folder \"", d.campaign_folder, "\" is already claimed by ", other.manifest.string()));
      break;
    }
  }
  if (d.avatar_type) {
    for (const CampaignEntry& other : registry.entries) {
      if (other.def.avatar_type == d.avatar_type) {
        reasons.push_back(cat("avatar_type ", *d.avatar_type, " is already claimed by ", other.manifest.string()));
        break;
      }
    }
  }
  if (!reasons.empty()) return skip(std::move(reasons));

  if (std::any_of(registry.entries.begin(), registry.entries.end(),
                  [&](const CampaignEntry& other) { return other.def.name == d.name; })) {
    entry.warnings.push_back(cat("reuses the name \"", d.name, "\" of another campaign"));
  }
  registry.entries.push_back(std::move(entry));
}

void scan_packs(const fs::path& dir, const std::vector<fs::path>& game_roots, CampaignRegistry& registry,
                bool note_foreign) {
  const auto packs = listed(dir, [](const fs::path& p) { return is_file(p) && is_pack_path(p); });
  for (const fs::path& pack : packs) {
    auto archive = rw_pack::Archive::open(pack);
    if (!archive) continue;
    if (!archive->contains(kManifestName)) {
      if (note_foreign) registry.notes.push_back(cat(pack.string(), ": no ", kManifestName, " at the pack's root, not a campaign"));
      continue;
    }
    if (registry.entries.size() >= kMaxCampaigns) {
      registry.skipped.push_back(SkippedCampaign{pack, {full_message()}});
      continue;
    }
    registry.notes.push_back(cat(label_of(CampaignOrigin::UserFolder), ": a campaign pack (", pack.string(), ")"));
    register_manifest(pack, pack, CampaignOrigin::UserFolder, game_roots, registry);
  }
}

CampaignRegistry discover_campaigns_with_mods(const fs::path& install, const std::vector<fs::path>& user_dirs,
                                              const std::vector<fs::path>& pack_dirs,
                                              const std::vector<fs::path>& mod_roots,
                                              const std::vector<fs::path>& game_roots) {
  CampaignRegistry registry;
  std::vector<std::pair<fs::path, CampaignOrigin>> sources;
  sources.emplace_back(install, CampaignOrigin::InstallFolder);
  for (const fs::path& m : mod_roots) sources.emplace_back(m, CampaignOrigin::ModFolder);
  for (const fs::path& u : user_dirs) sources.emplace_back(u, CampaignOrigin::UserFolder);

  for (const auto& [path, origin] : sources) {
    std::vector<std::pair<fs::path, fs::path>> pairs;
    if (origin == CampaignOrigin::UserFolder) {
      pairs.emplace_back(path, path);
      for (const fs::path& sub : listed(path, [](const fs::path& p) { return is_dir(p); })) pairs.emplace_back(sub, sub);
    } else {
      pairs.emplace_back(path / "wardweave" / "campaigns", path);
    }
    for (const auto& [folder, payload] : pairs) {
      const auto manifests = listed(folder, is_manifest_file);
      if (manifests.empty()) continue;
      registry.notes.push_back(cat(label_of(origin), ": ", manifests.size(), " manifest(s) under ", folder.string(),
                                   " (", payload.string(), ")"));
      for (const fs::path& manifest : manifests) {
        if (registry.entries.size() >= kMaxCampaigns) {
          registry.skipped.push_back(SkippedCampaign{manifest, {full_message()}});
        } else {
          register_manifest(manifest, payload, origin, game_roots, registry);
        }
      }
    }
    if (origin == CampaignOrigin::UserFolder) scan_packs(path, game_roots, registry, true);
  }

  std::vector<fs::path> seen;
  for (const fs::path& u : user_dirs) seen.push_back(canonical_or_self(u));
  for (const fs::path& dir : pack_dirs) {
    fs::path c = canonical_or_self(dir);
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    seen.push_back(std::move(c));
    scan_packs(dir, game_roots, registry, false);
  }
  return registry;
}

bool payload_has(const fs::path& payload, std::string_view name) {
  // The name may come from a manifest: it must stay inside the payload.
  if (!package::is_plain_path(name)) return false;
  if (is_pack_path(payload)) {
    auto archive = rw_pack::Archive::open(payload);
    return archive && archive->contains(name);
  }
  return is_file(payload / fs::path(std::string(name)));
}

rw_core::Result<std::uint32_t> mount_payload(rw_io::vfs::Vfs& vfs, const fs::path& payload) {
  if (is_pack_path(payload)) return package::mount(vfs, "", payload);
  return vfs.add_directory("", payload);
}

}  // namespace rw_mod::campaign
