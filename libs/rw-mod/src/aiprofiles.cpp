#include "rw/mod/aiprofiles.hpp"

#include <atomic>

#include "rw/core/text.hpp"
#include "rw/mod/modfiles.hpp"
#include "rw/mod/runtime.hpp"
#include "json_values.hpp"
#include "util.hpp"

namespace rw_mod {

namespace fs = std::filesystem;
using rw_core::cat;

namespace {
std::atomic<aiprofiles::Reader> g_reader{nullptr};
}  // namespace

TextResult<AiProfileSet> AiProfileSet::from_json(std::string_view text) {
  const aiprofiles::Reader reader = g_reader.load();
  return reader ? reader(text) : aiprofiles::structural_reader(text);
}

}  // namespace rw_mod

namespace rw_mod::aiprofiles {

void set_reader(Reader reader) { g_reader.store(reader); }

TextResult<AiProfileSet> structural_reader(std::string_view text) {
  constexpr std::string_view kFile = "ai/profiles.json: ";
  auto parsed = detail::parse_json(text);
  if (!parsed) return fail(cat(kFile, parsed.error()));
  const nlohmann::json& doc = *parsed;
  if (!doc.is_object()) return fail(cat(kFile, "the file must be a JSON object"));
  const nlohmann::json* version = detail::member(doc, "version");
  if (version == nullptr) return fail(cat(kFile, "missing field \"version\""));
  const auto v = detail::non_negative(*version);
  if (!v) return fail(cat(kFile, "\"version\" must be an unsigned integer, got ", detail::compact(*version)));
  if (*v != 1) return fail(cat(kFile, "version ", *v, ", this build reads 1"));
  AiProfileSet set;
  const nlohmann::json* races = detail::member(doc, "races");
  if (races == nullptr) return set;
  if (!races->is_object()) return fail(cat(kFile, "\"races\" must be an object, got ", detail::compact(*races)));
  for (const auto& [key, value] : races->items()) {
    std::uint32_t race = 256;
    if (!key.empty() && key.size() <= 3 && key.find_first_not_of("0123456789") == std::string::npos) {
      race = static_cast<std::uint32_t>(std::stoul(key));
    }
    if (race > 255) return fail(cat(kFile, "race ", detail::quote_lit(key), " is not a race number (0..=255)"));
    if (!value.is_object() && !value.is_array()) {
      return fail(cat(kFile, "race ", race, ": a profile must be an object, got ", detail::compact(value)));
    }
    set.races[static_cast<std::uint8_t>(race)] = AiProfile{detail::compact(value)};
  }
  return set;
}

TextResult<AiProfileSet> parse(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxBytes) return fail(cat(name, ": ai/profiles.json is larger than ", kMaxBytes, " bytes"));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = rw_core::utf8_sequence_length(text, i);
    if (len == 0) return fail(cat(name, ": ai/profiles.json: invalid UTF-8 at byte ", i));
    i += len;
  }
  auto set = AiProfileSet::from_json(text);
  if (!set) return fail(cat(name, ": ", set.error()));
  return std::move(*set);
}

TextResult<std::optional<AiProfileSet>> read_dir(const fs::path& dir) {
  const fs::path path = dir / "ai" / "profiles.json";
  // Read one byte past the limit so that an oversized file is named as such.
  auto bytes = detail::read_mod_file(dir, path, kMaxBytes + 1, false);
  if (!bytes) return fail(bytes.error());
  if (!*bytes) return std::optional<AiProfileSet>{};
  auto set = parse(detail::lossy(path), **bytes);
  if (!set) return fail(set.error());
  return std::optional<AiProfileSet>(std::move(*set));
}

void merge(std::map<std::uint8_t, AiProfile>& into, AiProfileSet set) {
  for (auto& [race, profile] : set.races) into.insert_or_assign(race, std::move(profile));
}

Merged read_set(const ModSet& mods) {
  Merged out;
  for (const auto& [id, folder] : mods.named_loose_roots()) {
    auto r = read_dir(folder);
    if (!r) {
      out.notes.push_back(cat("mods: ", id, ": ", r.error(), "; its AI profiles are not read"));
    } else if (*r) {
      merge(out.set.races, std::move(**r));
    }
  }
  for (const fs::path& path : mods.package_paths()) {
    const std::string shown = detail::lossy(path);
    auto files = ModFiles::open(path);
    if (!files) {
      out.notes.push_back(cat("mods: ", shown, ": ", files.error(), "; its AI profiles are not read"));
      continue;
    }
    auto bytes = files->read_limited("ai/profiles.json", kMaxBytes);
    if (!bytes) {
      out.notes.push_back(cat("mods: ", shown, ": ", bytes.error(), "; its AI profiles are not read"));
      continue;
    }
    if (!*bytes) continue;
    auto set = parse(shown, **bytes);
    if (!set) {
      out.notes.push_back(cat("mods: ", set.error(), "; its AI profiles are not read"));
      continue;
    }
    merge(out.set.races, std::move(*set));
  }
  return out;
}

}  // namespace rw_mod::aiprofiles
