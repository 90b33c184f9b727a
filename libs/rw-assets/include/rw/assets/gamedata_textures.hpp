// Converted textures: the stale report over the converter's manifests, the
// rules that tell whether a converted texture is current, texture names, the
// texture class of the manifests and the DDS decoding entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json_fwd.hpp>

#include "rw/assets/gamedata.hpp"
#include "rw/core/result.hpp"
#include "rw/image/bc_encode.hpp"
#include "rw/image/pixel.hpp"

namespace rw_assets::curated_textures {

// The converter's tool lines; texfmt-8 is the current one.
inline constexpr std::string_view kToolV8 = "texfmt-8 bc7-basic alpha-repair soft-edge decontam cutout-mask zstd3";
inline constexpr std::string_view kToolV7 = "texfmt-7 bc7-basic alpha-repair soft-edge decontam zstd3";

struct StaleReport {
  std::uint64_t entries = 0;
  std::uint64_t stale = 0;
  // The tool line of the first stale entry that names one.
  std::string old_tool;

  // The warning the art store prints; none when nothing is stale.
  std::optional<std::string> warning() const;
  bool operator==(const StaleReport&) const = default;
};

// Reads textures/manifest.json and textures_hd/manifest.json of the folder;
// an unreadable manifest counts as empty.
StaleReport stale_report(const std::filesystem::path& gamedata);

// Whether a manifest entry made with `tool` is current ("hd:" keys of
// terrain levels need texfmt-8).
bool entry_tool_is_current(std::string_view key, std::string_view tool);
// One of the tool line's words is "cutout-mask".
bool mask_rule_of_tool(std::string_view tool);
// The manifest's "source_plan" when it is a non-negative integer (capped at
// the largest u32); 0 otherwise.
std::uint32_t source_plan_of(const nlohmann::json& manifest);
// The first level 1..12 whose variant STEM_lN is in `names`.
std::optional<std::uint32_t> first_level_variant(const std::unordered_set<std::string>& names, std::string_view stem);

// The last path part without its extension, ASCII lower case.
std::string texture_stem(std::string_view path);
// "landscape_..._lN" (any ASCII case, optionally ending in .tga or .dds).
bool is_terrain_level_stem(std::string_view name);
// The stems of the .ktx2 files directly inside FOLDER of the layers.
std::unordered_set<std::string> stems_in_sources(const gamedata::Sources& sources, std::string_view folder);

}  // namespace rw_assets::curated_textures

namespace rw_assets::texture {

// STEM_lLEVEL.
std::string stem_with_mip_level(std::string_view stem, std::uint32_t level);
// The level count of a KTX2 header (the word at byte 40), unchecked; none
// for bytes that do not start with the KTX2 identifier or stop before it.
std::optional<std::uint32_t> shape_levels(rw_image::ByteView bytes);

// The texture class as the conversion manifests hold it: "colour", "grey" or
// "normal", also as an object with that single key and a null value.
rw_core::Result<rw_image::bc_encode::Class> class_from_json(const nlohmann::json& value);
nlohmann::json class_to_json(rw_image::bc_encode::Class value);

}  // namespace rw_assets::texture

namespace rw_assets::dds {

// Parses and decodes a DDS file; the first error unchanged.
rw_core::Result<rw_image::DecodedImage> decode_dds(rw_image::ByteView bytes);

}  // namespace rw_assets::dds
