#include "rw/assets/gamedata_textures.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include <nlohmann/json.hpp>

#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "rw/image/dds.hpp"
#include "rw/io/file.hpp"
#include "text_util.hpp"

namespace rw_assets::curated_textures {

namespace fs = std::filesystem;
using rw_core::cat;

namespace {

constexpr std::uint32_t kMaxLevelVariant = 12;

// Visits the members of a manifest's "entries" object in byte order of keys.
void visit_entries(const fs::path& manifest,
                   const std::function<void(const std::string& key, const std::string& tool)>& visit) {
  auto bytes = rw_io::read_file(manifest);
  if (!bytes) return;
  const auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return;
  auto entries = json.find("entries");
  if (entries == json.end() || !entries->is_object()) return;
  // Object members are held in a map ordered by key bytes.
  for (auto it = entries->begin(); it != entries->end(); ++it) {
    std::string tool;
    if (it->is_object()) {
      auto t = it->find("tool");
      if (t != it->end() && t->is_string()) tool = t->get<std::string>();
    }
    visit(it.key(), tool);
  }
}

}  // namespace

std::optional<std::string> StaleReport::warning() const {
  if (stale == 0) return std::nullopt;
  return cat("curated textures: ", stale, " of ", entries, " entries were converted by an older tool (`", old_tool,
             "`, now `", kToolV8, "`); re-run `rwkit command call assets.convert` with RUNEWARDEN_INSTALL set to ",
             "refresh them");
}

StaleReport stale_report(const fs::path& gamedata) {
  StaleReport report;
  for (const char* folder : {"textures", "textures_hd"}) {
    visit_entries(gamedata / folder / "manifest.json", [&](const std::string& key, const std::string& tool) {
      report.entries += 1;
      if (entry_tool_is_current(key, tool)) return;
      report.stale += 1;
      if (report.old_tool.empty()) report.old_tool = tool;
    });
  }
  return report;
}

bool entry_tool_is_current(std::string_view key, std::string_view tool) {
  if (tool == kToolV8) return true;
  if (tool != kToolV7) return false;
  return !(key.starts_with("hd:") && is_terrain_level_stem(key.substr(3)));
}

namespace {

// The code point at `i` and its length; a broken sequence reads as one byte
// that is no white space.
std::pair<char32_t, std::size_t> code_point_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {0xFFFD, 1};
  if (len == 1) return {b, 1};
  char32_t cp = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, len};
}

}  // namespace

bool mask_rule_of_tool(std::string_view tool) {
  std::size_t i = 0, word = 0;
  while (i <= tool.size()) {
    bool space = i == tool.size();
    std::size_t len = 1;
    if (!space) {
      auto [cp, n] = code_point_at(tool, i);
      space = is_unicode_space(cp);
      len = n;
    }
    if (space) {
      if (tool.substr(word, i - word) == "cutout-mask") return true;
      word = i + len;
    }
    i += len;
  }
  return false;
}

std::uint32_t source_plan_of(const nlohmann::json& manifest) {
  if (!manifest.is_object()) return 0;
  auto it = manifest.find("source_plan");
  if (it == manifest.end()) return 0;
  if (it->is_number_unsigned()) return static_cast<std::uint32_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), UINT32_MAX));
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
    return static_cast<std::uint32_t>(std::min<std::int64_t>(it->get<std::int64_t>(), UINT32_MAX));
  return 0;
}

std::optional<std::uint32_t> first_level_variant(const std::unordered_set<std::string>& names, std::string_view stem) {
  for (std::uint32_t level = 1; level <= kMaxLevelVariant; ++level) {
    if (names.count(texture::stem_with_mip_level(stem, level))) return level;
  }
  return std::nullopt;
}

std::string texture_stem(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot != std::string_view::npos) last = last.substr(0, dot);
  return rw_core::ascii_lower(last);
}

bool is_terrain_level_stem(std::string_view name) {
  std::string s = rw_core::ascii_lower(name);
  if (s.size() > 3 && (s.ends_with(".tga") || s.ends_with(".dds"))) s.resize(s.size() - 4);
  constexpr std::string_view kPrefix = "landscape_";
  if (s.size() < 10 || !std::string_view(s).starts_with(kPrefix)) return false;
  const std::string_view rest = std::string_view(s).substr(kPrefix.size());
  const std::size_t at = rest.rfind("_l");
  if (at == std::string_view::npos) return false;
  const std::string_view digits = rest.substr(at + 2);
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::unordered_set<std::string> stems_in_sources(const gamedata::Sources& sources, std::string_view folder) {
  const std::string prefix = cat(folder, "/");
  std::unordered_set<std::string> out;
  for (const std::string& name : sources.names_under(prefix)) {
    if (!std::string_view(name).starts_with(prefix)) continue;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    if (rest.find('/') != std::string_view::npos || !rest.ends_with(".ktx2")) continue;
    rest.remove_suffix(5);
    out.emplace(rest);
  }
  return out;
}

}  // namespace rw_assets::curated_textures

namespace rw_assets::texture {

using rw_image::bc_encode::Class;

std::string stem_with_mip_level(std::string_view stem, std::uint32_t level) {
  return rw_core::cat(stem, "_l", level);
}

std::optional<std::uint32_t> shape_levels(rw_image::ByteView bytes) {
  static constexpr std::array<std::uint8_t, 12> kIdentifier{0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32,
                                                            0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() < 44 || std::memcmp(bytes.data(), kIdentifier.data(), kIdentifier.size()) != 0)
    return std::nullopt;
  return rw_core::le::u32(bytes, 40);
}

namespace {

std::optional<Class> class_named(std::string_view name) {
  for (Class c : {Class::Colour, Class::Grey, Class::Normal}) {
    if (rw_image::bc_encode::class_name(c) == name) return c;
  }
  return std::nullopt;
}

rw_core::Error class_error(std::string line) {
  return rw_core::Error(rw_core::ErrorKind::Parse, {"texture class", std::move(line)});
}

rw_core::Result<Class> class_of_name(const std::string& name) {
  if (auto c = class_named(name)) return *c;
  return class_error(rw_core::cat("unknown variant `", name, "`, expected one of `colour`, `grey`, `normal`"));
}

}  // namespace

rw_core::Result<Class> class_from_json(const nlohmann::json& value) {
  if (value.is_string()) return class_of_name(value.get<std::string>());
  if (value.is_object() && value.size() == 1) {
    const auto member = value.begin();
    if (!member->is_null())
      return class_error(rw_core::cat("invalid type: ", member->type_name(), ", expected unit"));
    return class_of_name(member.key());
  }
  return class_error(rw_core::cat("invalid type: ", value.type_name(), ", expected enum Class"));
}

nlohmann::json class_to_json(Class value) { return std::string(rw_image::bc_encode::class_name(value)); }

}  // namespace rw_assets::texture

namespace rw_assets::dds {

rw_core::Result<rw_image::DecodedImage> decode_dds(rw_image::ByteView bytes) {
  RW_TRY_ASSIGN(auto parsed, rw_image::Dds::parse(bytes));
  return parsed.decode();
}

}  // namespace rw_assets::dds
