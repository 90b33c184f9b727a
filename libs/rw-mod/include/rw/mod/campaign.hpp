// Custom campaigns: the campaign manifest (campaign.json) with its folder and
// name rules, and the registry of the campaigns a user keeps outside the
// game's own files (loose folders or campaign packs).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/vfs.hpp"
#include "rw/mod/text_result.hpp"

namespace rw_mod {

struct CampaignDef {
  std::string name;
  std::string author;
  std::string description;
  std::string campaign_folder;
  std::string start_map;
  std::string tutorial_map;
  std::string starterkit;
  std::string intro_video;
  std::optional<std::uint16_t> campaign_name_id;
  std::optional<std::int16_t> avatar_type;

  // The movie stem `intro_video` names (videos\<name>[.bik]); none when empty
  // or not a plain name.
  std::optional<std::string> intro_stem() const;
};

enum class CampaignOrigin : std::uint8_t { InstallFolder, UserFolder, ModFolder };
std::string_view label_of(CampaignOrigin origin);

struct CampaignEntry {
  CampaignDef def;
  std::filesystem::path manifest;
  std::filesystem::path payload;
  std::vector<std::filesystem::path> map_roots;  // the payload, then the game data roots
  std::vector<std::string> warnings;
  CampaignOrigin origin = CampaignOrigin::UserFolder;

  // map/<campaign_folder>/<name>.map through the map sources over
  // `map_roots`; none for a name that is not plain.
  std::optional<std::filesystem::path> resolve_map(std::string_view name) const;
};

struct SkippedCampaign {
  std::filesystem::path path;
  std::vector<std::string> reasons;
};

struct CampaignRegistry {
  std::vector<CampaignEntry> entries;
  std::vector<SkippedCampaign> skipped;
  std::vector<std::string> notes;
};

}  // namespace rw_mod

namespace rw_mod::campaign {

inline constexpr std::size_t kMaxCampaigns = 16;
inline constexpr std::uint64_t kMaxManifestBytes = 262'144;
inline constexpr std::int16_t kCustomAvatarFirst = 8;
inline constexpr std::int16_t kCustomAvatarLast = 23;

TextResult<CampaignDef> parse_manifest(std::string_view bytes);
// Not empty, and no "\", "/", ":" or "..".
bool is_plain_name(std::string_view name);
std::optional<std::string> folder_violation(std::string_view name);
// Extension "elpak" in any ASCII letter case.
bool is_pack_path(const std::filesystem::path& path);
// USERPROFILE (even when empty), else HOME, joined with Documents/Emberlane/campaigns.
std::optional<std::filesystem::path> default_emberlane_dir();

CampaignRegistry discover_campaigns_with_mods(const std::filesystem::path& install,
                                              const std::vector<std::filesystem::path>& user_dirs,
                                              const std::vector<std::filesystem::path>& pack_dirs,
                                              const std::vector<std::filesystem::path>& mod_roots,
                                              const std::vector<std::filesystem::path>& game_roots);
void register_manifest(const std::filesystem::path& manifest, const std::filesystem::path& payload,
                       CampaignOrigin origin, const std::vector<std::filesystem::path>& game_roots,
                       CampaignRegistry& registry);
void scan_packs(const std::filesystem::path& dir, const std::vector<std::filesystem::path>& game_roots,
                CampaignRegistry& registry, bool note_foreign);

bool payload_has(const std::filesystem::path& payload, std::string_view name);
rw_core::Result<std::uint32_t> mount_payload(rw_io::vfs::Vfs& vfs, const std::filesystem::path& payload);

}  // namespace rw_mod::campaign
