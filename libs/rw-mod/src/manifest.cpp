#include "rw/mod/manifest.hpp"

#include <algorithm>
#include <limits>

#include "rw/core/text.hpp"
#include "util.hpp"

namespace rw_mod {

using nlohmann::json;
using rw_core::cat;
using detail::compact;
using detail::quote_lit;
using detail::trim;

namespace {

constexpr std::size_t kMaxDepends = 64;
constexpr std::size_t kMaxLoadAfter = 64;
constexpr std::size_t kMaxOptions = 32;
constexpr std::size_t kMaxAddons = 64;
constexpr std::size_t kMaxScripts = 64;
constexpr std::size_t kMaxOverlays = 32;
constexpr std::size_t kMaxClaims = 256;
constexpr std::size_t kMaxLabel = 100;
constexpr std::size_t kMaxOptionDescription = 500;
constexpr std::size_t kMaxChoices = 16;

// The member or null.
const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

TextResult<std::string> text_field(const json& object, const char* key) {
  const json* v = member(object, key);
  if (!v) return std::string();
  if (!v->is_string()) return fail(cat("\"", key, "\" must be a string, got ", compact(*v)));
  return trim(v->get_ref<const std::string&>());
}

// A string member trimmed; anything else gives the empty text.
std::string loose_text(const json& object, const char* key) {
  const json* v = member(object, key);
  return v && v->is_string() ? trim(v->get_ref<const std::string&>()) : std::string();
}

// A JSON integer in the signed 32-bit range, or a boolean.
std::optional<std::int32_t> whole_number(const json& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(i);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> platform_number(const json* v) {
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(u);
    return std::nullopt;
  }
  if (v->is_number_integer() && v->get<std::int64_t>() == 0) return 0;
  return std::nullopt;
}

template <class T>
using ListResult = TextResult<std::vector<T>>;

// Shared opening checks of the array-valued keys.
TextResult<const json*> array_of(const json& object, const char* key, std::size_t max) {
  const json* v = member(object, key);
  if (!v) return static_cast<const json*>(nullptr);
  if (!v->is_array()) return fail(cat("\"", key, "\" must be an array, got ", compact(*v)));
  if (v->size() > max) return fail(cat("\"", key, "\" has ", v->size(), " entries; the maximum is ", max));
  return v;
}

TextResult<Dependency> parse_dependency(const json& v, std::size_t index) {
  if (v.is_string()) {
    std::string id = trim(v.get_ref<const std::string&>());
    if (!is_plain_id(id)) return fail(cat("\"depends\" entry ", index, " (", quote_lit(id), ") is not a plain mod id"));
    return Dependency{std::move(id), std::nullopt};
  }
  if (v.is_object()) {
    const json* idv = member(v, "id");
    std::string id = idv && idv->is_string() ? trim(idv->get_ref<const std::string&>()) : std::string();
    if (!is_plain_id(id)) return fail(cat("\"depends\" entry ", index, " has no plain \"id\""));
    Dependency dep{id, std::nullopt};
    if (const json* mv = member(v, "min_version")) {
      if (!mv->is_string()) {
        return fail(cat("\"depends\" entry ", index, " (\"", id, "\"): \"min_version\" must be a string, got ",
                        compact(*mv)));
      }
      const auto& raw = mv->get_ref<const std::string&>();
      dep.min_version = ModVersion::parse(raw);
      if (!dep.min_version) {
        return fail(cat("\"depends\" entry ", index, " (\"", id, "\"): \"min_version\" ", quote_lit(raw),
                        " is not a dotted number"));
      }
    }
    return dep;
  }
  return fail(cat("\"depends\" entry ", index, " must be a mod id or an object, got ", compact(v)));
}

ListResult<ModOption> parse_options(const json& object) {
  auto arr = array_of(object, "options", kMaxOptions);
  if (!arr) return fail(arr.error());
  std::vector<ModOption> out;
  if (!*arr) return out;
  std::size_t index = 0;
  for (const json& e : **arr) {
    const std::string at = cat("\"options\" entry ", index);
    if (!e.is_object()) return fail(at + " must be an object");
    ModOption opt;
    const json* kv = member(e, "key");
    opt.key = kv && kv->is_string() ? trim(kv->get_ref<const std::string&>()) : std::string();
    if (!is_plain_id(opt.key)) return fail(at + " has no plain \"key\"");
    for (const ModOption& earlier : out) {
      if (earlier.key == opt.key) return fail(cat("\"options\" key ", quote_lit(opt.key), " is listed twice"));
    }
    opt.label = loose_text(e, "label");
    if (opt.label.empty()) opt.label = opt.key;
    if (detail::char_count(opt.label) > kMaxLabel) return fail(at + ": the label is too long");
    opt.description = loose_text(e, "description");
    if (detail::char_count(opt.description) > kMaxOptionDescription) {
      return fail(at + ": the description is too long");
    }
    std::string kind = loose_text(e, "kind");
    if (kind.empty()) kind = "bool";
    std::int32_t fallback = 0;
    if (kind == "int") {
      IntOption range{0, 100};
      for (const char* bound : {"min", "max"}) {
        if (const json* bv = member(e, bound)) {
          auto n = whole_number(*bv);
          if (!n) return fail(cat(at, ": \"", bound, "\" is not a whole number"));
          (bound[1] == 'i' ? range.min : range.max) = *n;
        }
      }
      if (range.max < range.min) return fail(at + ": min is above max");
      fallback = range.min;
      opt.kind = range;
    } else if (kind == "choice") {
      const json* cv = member(e, "choices");
      if (!cv || !cv->is_array()) return fail(at + ": a choice needs \"choices\"");
      if (cv->empty() || cv->size() > kMaxChoices) return fail(at + ": a choice lists 1 to 16 texts");
      ChoiceOption choice;
      for (const json& c : *cv) {
        if (!c.is_string()) return fail(at + ": choices are strings");
        std::string text = trim(c.get_ref<const std::string&>());
        if (detail::char_count(text) > kMaxLabel) return fail(at + ": a choice text is too long");
        choice.choices.push_back(std::move(text));
      }
      opt.kind = std::move(choice);
    } else if (kind == "bool") {
      opt.kind = BoolOption{};
    } else {
      return fail(cat(at, ": unknown kind ", quote_lit(kind), " (bool, int or choice)"));
    }
    std::int64_t value = fallback;
    if (const json* dv = member(e, "default")) {
      auto n = whole_number(*dv);
      if (!n) return fail(at + ": \"default\" is not a whole number");
      value = *n;
    }
    opt.default_value = opt.clamp(value);
    out.push_back(std::move(opt));
    ++index;
  }
  return out;
}

// The addon or overlay entry's option: it must name a bool option.
std::optional<std::string> check_bool_option(const std::string& at, const std::string& option,
                                             const std::vector<ModOption>& options) {
  auto it = std::find_if(options.begin(), options.end(), [&](const ModOption& o) { return o.key == option; });
  if (it == options.end()) return cat(at, ": \"option\" ", quote_lit(option), " names no option of this manifest");
  if (!it->is_bool()) return cat(at, ": option ", quote_lit(option), " is not a bool option");
  return std::nullopt;
}

const char* const kScriptRule = " must be a `script/...lua` path with `/` separators and no `..`";

ListResult<ModAddon> parse_addons(const json& object, const std::vector<ModOption>& options) {
  auto arr = array_of(object, "addons", kMaxAddons);
  if (!arr) return fail(arr.error());
  std::vector<ModAddon> out;
  if (!*arr) return out;
  std::size_t index = 0;
  for (const json& e : **arr) {
    const std::string at = cat("\"addons\" entry ", index++);
    if (!e.is_object()) return fail(at + " must be an object");
    ModAddon addon;
    addon.option = loose_text(e, "option");
    if (auto problem = check_bool_option(at, addon.option, options)) return fail(*problem);
    auto platform = platform_number(member(e, "platform"));
    if (!platform) return fail(at + ": \"platform\" is not a whole number");
    addon.platform = *platform;
    addon.script = loose_text(e, "script");
    if (!is_plain_script(addon.script)) return fail(cat(at, ": \"script\" ", quote_lit(addon.script), kScriptRule));
    out.push_back(std::move(addon));
  }
  return out;
}

ListResult<ModScriptEntry> parse_scripts(const json& object) {
  auto arr = array_of(object, "scripts", kMaxScripts);
  if (!arr) return fail(arr.error());
  std::vector<ModScriptEntry> out;
  if (!*arr) return out;
  std::size_t index = 0;
  for (const json& e : **arr) {
    const std::string at = cat("\"scripts\" entry ", index++);
    if (!e.is_object()) return fail(at + " must be an object");
    ModScriptEntry entry;
    entry.script = loose_text(e, "script");
    if (!is_plain_script(entry.script)) return fail(cat(at, ": \"script\" ", quote_lit(entry.script), kScriptRule));
    if (const json* pv = member(e, "platform")) {
      if (pv->is_string() && trim(pv->get_ref<const std::string&>()) == "*") {
        entry.platform = std::nullopt;
      } else if (auto n = platform_number(pv)) {
        entry.platform = *n;
      } else {
        return fail(at + ": \"platform\" must be a whole number or \"*\"");
      }
    }
    out.push_back(std::move(entry));
  }
  return out;
}

ListResult<ModOverlayBinding> parse_overlays(const json& object, const std::vector<ModOption>& options) {
  auto arr = array_of(object, "overlays", kMaxOverlays);
  if (!arr) return fail(arr.error());
  std::vector<ModOverlayBinding> out;
  if (!*arr) return out;
  std::size_t index = 0;
  for (const json& e : **arr) {
    const std::string at = cat("\"overlays\" entry ", index++);
    if (!e.is_object()) return fail(at + " must be an object");
    ModOverlayBinding binding;
    binding.option = loose_text(e, "option");
    if (auto problem = check_bool_option(at, binding.option, options)) return fail(*problem);
    binding.data = loose_text(e, "data");
    if (!is_data_folder(binding.data)) {
      return fail(cat(at, ": \"data\" ", quote_lit(binding.data),
                      " must be a folder below `data/` (`data/<name>`) with `/` separators and no `..`"));
    }
    for (const ModOverlayBinding& earlier : out) {
      if (earlier.data == binding.data) return fail(cat(at, ": the folder ", quote_lit(binding.data), " is bound twice"));
    }
    out.push_back(std::move(binding));
  }
  return out;
}

TextResult<std::vector<std::uint16_t>> parse_claim_list(const json& claims, const char* key) {
  const json* v = member(claims, key);
  std::vector<std::uint16_t> out;
  if (!v) return out;
  if (!v->is_array()) return fail(cat("\"claims\" \"", key, "\" must be an array of numbers, got ", compact(*v)));
  if (v->size() > kMaxClaims) {
    return fail(cat("\"claims\" \"", key, "\" has ", v->size(), " entries; the maximum is ", kMaxClaims));
  }
  for (const json& e : *v) {
    const bool non_negative = e.is_number_unsigned() || (e.is_number_integer() && e.get<std::int64_t>() >= 0);
    if (!non_negative) return fail(cat("a \"", key, "\" claim must be a number, got ", compact(e)));
    const auto n = e.get<std::uint64_t>();
    if (n > 0xFFFF) return fail(cat("a \"", key, "\" claim must fit in 16 bits"));
    out.push_back(static_cast<std::uint16_t>(n));
  }
  return out;
}

TextResult<ModManifest> parse_object(const json& root) {
  if (!root.is_object()) return fail("the manifest must be a single JSON object");
  ModManifest m;
#define RW_FIELD(target, expr)           \
  do {                                   \
    auto r_ = (expr);                    \
    if (!r_) return fail(r_.error());    \
    target = std::move(*r_);             \
  } while (0)
  RW_FIELD(m.id, text_field(root, "id"));
  if (m.id.empty()) return fail("the manifest has no \"id\"");
  if (!is_plain_id(m.id)) {
    return fail(cat("\"id\" ", quote_lit(m.id),
                    " must be a plain name (letters, digits, '_', '-', '.', at most 64 characters)"));
  }
  std::string version;
  RW_FIELD(version, text_field(root, "version"));
  if (!version.empty()) {
    auto v = ModVersion::parse(version);
    if (!v) return fail(cat("\"version\" ", quote_lit(version), " is not a dotted number"));
    m.version = *v;
  }
  RW_FIELD(m.name, text_field(root, "name"));
  if (m.name.empty()) m.name = m.id;

  const json* deps = nullptr;
  RW_FIELD(deps, array_of(root, "depends", kMaxDepends));
  if (deps) {
    std::size_t index = 0;
    for (const json& e : *deps) {
      Dependency dep;
      RW_FIELD(dep, parse_dependency(e, index++));
      m.depends.push_back(std::move(dep));
    }
  }
  const json* after = nullptr;
  RW_FIELD(after, array_of(root, "load_after", kMaxLoadAfter));
  if (after) {
    for (const json& e : *after) {
      if (!e.is_string()) return fail(cat("\"load_after\" entries must be strings, got ", compact(e)));
      std::string id = trim(e.get_ref<const std::string&>());
      if (!is_plain_id(id)) return fail(cat("\"load_after\" entry ", quote_lit(id), " is not a plain mod id"));
      m.load_after.push_back(std::move(id));
    }
  }
  RW_FIELD(m.options, parse_options(root));
  RW_FIELD(m.addons, parse_addons(root, m.options));
  RW_FIELD(m.scripts, parse_scripts(root));
  RW_FIELD(m.overlays, parse_overlays(root, m.options));
  std::string kind;
  RW_FIELD(kind, text_field(root, "kind"));
  if (!kind.empty()) {
    auto k = parse_mod_kind(kind);
    if (!k) return fail(cat("\"kind\" ", quote_lit(kind), " is not one of mod, overlay, pack, campaign, overhaul"));
    m.kind = *k;
  }
  RW_FIELD(m.author, text_field(root, "author"));
  RW_FIELD(m.description, text_field(root, "description"));
  RW_FIELD(m.licence, text_field(root, "licence"));
  if (const json* claims = member(root, "claims")) {
    if (!claims->is_object()) return fail(cat("\"claims\" must be an object, got ", compact(*claims)));
    RW_FIELD(m.claims.spell_lines, parse_claim_list(*claims, "spell_lines"));
    RW_FIELD(m.claims.buildings, parse_claim_list(*claims, "buildings"));
  }
#undef RW_FIELD
  return m;
}

}  // namespace

std::optional<ModKind> parse_mod_kind(std::string_view text) {
  const std::string t = detail::ascii_lower(trim(text));
  static constexpr std::pair<std::string_view, ModKind> kNames[] = {{"mod", ModKind::Mod},
                                                                    {"overlay", ModKind::Overlay},
                                                                    {"pack", ModKind::Pack},
                                                                    {"campaign", ModKind::Campaign},
                                                                    {"overhaul", ModKind::Overhaul}};
  for (const auto& [name, kind] : kNames) {
    if (t == name) return kind;
  }
  return std::nullopt;
}

std::string_view mod_kind_name(ModKind kind) {
  switch (kind) {
    case ModKind::Mod: return "mod";
    case ModKind::Overlay: return "overlay";
    case ModKind::Pack: return "pack";
    case ModKind::Campaign: return "campaign";
    case ModKind::Overhaul: return "overhaul";
  }
  return "mod";
}

std::optional<ModVersion> ModVersion::parse(std::string_view text) {
  const std::string t = trim(text);
  if (t.empty()) return std::nullopt;
  ModVersion v;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = t.find('.', start);
    const std::string_view piece =
        std::string_view(t).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (piece.empty() || v.len == 4) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
      if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    v.parts[v.len++] = static_cast<std::uint32_t>(n);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return v;
}

std::string ModVersion::to_string() const {
  if (len == 0) return "0";
  std::string out;
  for (std::uint8_t i = 0; i < len; ++i) {
    if (i) out += '.';
    out += std::to_string(parts[i]);
  }
  return out;
}

std::pair<std::string, std::string> ModOption::setting_key(std::string_view mod_id) const {
  return {"Mods", cat(mod_id, ".", key)};
}

std::int32_t ModOption::clamp(std::int64_t value) const {
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  if (std::holds_alternative<BoolOption>(kind)) {
    hi = 1;
  } else if (const auto* r = std::get_if<IntOption>(&kind)) {
    lo = r->min;
    hi = r->max;
  } else {
    const auto& c = std::get<ChoiceOption>(kind).choices;
    hi = c.empty() ? 0 : static_cast<std::int64_t>(c.size()) - 1;
  }
  return static_cast<std::int32_t>(std::max(lo, std::min(hi, value)));
}

TextResult<std::optional<ModManifest>> ModManifest::load(const std::filesystem::path& folder) {
  auto bytes = detail::read_mod_file(folder, folder / "rwmod.json", kManifestMaxBytes, false);
  if (!bytes) return fail(bytes.error());
  if (!*bytes) return std::optional<ModManifest>();
  auto m = parse(std::span<const std::uint8_t>(**bytes));
  if (!m) return fail(m.error());
  return std::optional<ModManifest>(std::move(*m));
}

TextResult<ModManifest> ModManifest::parse(std::span<const std::uint8_t> bytes) {
  return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TextResult<ModManifest> ModManifest::parse(std::string_view bytes) {
  auto root = detail::parse_json(bytes);
  if (!root) return fail("rwmod.json: not valid JSON: " + root.error());
  auto m = parse_object(*root);
  if (!m) return fail("rwmod.json: " + m.error());
  return m;
}

const ModOption* ModManifest::option(std::string_view key) const {
  for (const ModOption& o : options) {
    if (o.key == key) return &o;
  }
  return nullptr;
}

bool is_plain_id(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

bool is_plain_script(std::string_view text) {
  if (text.size() < 7 || text.size() > 200) return false;
  if (!text.starts_with("script/") || !text.ends_with(".lua")) return false;
  if (text.find('\\') != std::string_view::npos) return false;
  return detail::plain_pieces(text);
}

bool is_data_folder(std::string_view text) {
  if (text.size() < 5 || text.size() > 120 || !text.starts_with("data/")) return false;
  if (text.find_first_of("\\:") != std::string_view::npos) return false;
  return detail::plain_pieces(text);
}

}  // namespace rw_mod
