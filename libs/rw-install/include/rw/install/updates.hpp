// The update records that pass between the setup program's check, its apply
// run and the game: "pending.json" and "checked.json" in the "updates" folder
// of a base folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_install {

struct StageAsset {
  std::string name;
  std::uint64_t size = 0;
  std::string url;
  bool operator==(const StageAsset&) const = default;
};

struct PendingUpdate {
  std::uint32_t format = 0;
  std::string tag;
  std::string asset;
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
  std::string sums_url;
  std::string feed;
  std::uint64_t checked_at = 0;
  std::vector<StageAsset> stages;
  std::string error;
  bool operator==(const PendingUpdate&) const = default;
};

struct LastCheck {
  std::uint64_t at = 0;
  std::string tag;
  bool operator==(const LastCheck&) const = default;
};

std::optional<PendingUpdate> read_pending(const std::filesystem::path& base);
rw_core::Status write_pending(const std::filesystem::path& base, const PendingUpdate& record);
std::optional<LastCheck> read_last_check(const std::filesystem::path& base);
bool check_due(const std::filesystem::path& base, std::uint64_t now);
std::uint64_t unix_now();
bool automatic_updates(const std::filesystem::path& folder);

// The file forms, for the setup program's writer and for tests.
rw_core::Result<std::string> pending_json(const PendingUpdate& record);
rw_core::Result<std::string> last_check_json(const LastCheck& record);
std::optional<PendingUpdate> parse_pending(std::string_view text);
std::optional<LastCheck> parse_last_check(std::string_view text);

}  // namespace rw_install
