#include "rw/pack/patch_info.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "utf8.hpp"

namespace rw_pack::patch {

std::optional<PatchInfo> PatchInfo::make(std::string_view id, std::uint32_t version) {
  if (id.empty() || id.size() > 64) return std::nullopt;
  const bool allowed = std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
  });
  if (!allowed) return std::nullopt;
  return PatchInfo{std::string(id), version};
}

std::optional<PatchInfo> PatchInfo::parse(ByteView bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (utf8::check(text)) return std::nullopt;
  const auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  const auto format = doc.find("format");
  if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != "emberlane.patch.v1")
    return std::nullopt;
  const auto id = doc.find("id");
  if (id == doc.end() || !id->is_string()) return std::nullopt;
  // Integers written without a point or exponent parse as integer kinds;
  // negative ones as signed, so only the unsigned kind is a valid version.
  const auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_unsigned()) return std::nullopt;
  const auto v = version->get<std::uint64_t>();
  if (v > UINT32_MAX) return std::nullopt;
  return make(id->get_ref<const std::string&>(), static_cast<std::uint32_t>(v));
}

std::optional<PatchInfo> read(const Archive& archive) {
  auto bytes = archive.read("patch.json");
  if (!bytes.ok()) return std::nullopt;
  return PatchInfo::parse(*bytes);
}

}  // namespace rw_pack::patch
