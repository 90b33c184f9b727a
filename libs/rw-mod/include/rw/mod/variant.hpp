// Game variants (overhauls with their own game files and saves), the active
// variant and campaign payload slots, and the identity texts of files and
// folder trees.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rw_mod {

struct Variant {
  std::string id;
  std::string title;
  std::string author;
  std::string description;
  std::string version;
  std::filesystem::path dir;
  std::filesystem::path game_dir;
};

struct VariantScan {
  std::vector<Variant> variants;
  std::vector<std::string> notes;
};

}  // namespace rw_mod

namespace rw_mod::variant {

inline constexpr std::size_t kMaxVariants = 32;
inline constexpr std::size_t kMaxOverridePackages = 64;
inline constexpr unsigned kMaxTreeDepth = 32;

VariantScan list(const std::filesystem::path& mods_root);
std::optional<Variant> find(const std::filesystem::path& mods_root, std::string_view id);

// The variant the process plays; none is the plain game. Until the game
// program sets the slot, EMBERLANE_VARIANT decides.
std::optional<std::string> active_id();
std::optional<std::filesystem::path> campaign_payload();

// The game program's setters of the two slots.
void set_active(std::optional<std::string> id);  // none: the plain game
void set_campaign_payload(std::optional<std::filesystem::path> path);

std::vector<std::filesystem::path> paks_in(const std::filesystem::path& dir);
std::string file_identity(const std::filesystem::path& path);
// Remembered per root for the life of the process.
std::string tree_identity(const std::filesystem::path& root);

}  // namespace rw_mod::variant
