#include "rw/config/resolve.hpp"

#include <limits>
#include <mutex>
#include <shared_mutex>

#include "rw/config/parse.hpp"
#include "rw/core/text.hpp"
#include "rw/install/env.hpp"

namespace rw_config {

using rw_core::cat;

namespace resolve {

Layer Layer::of_user(std::filesystem::path path, std::string text) { return Layer{std::move(text), std::nullopt, std::move(path)}; }

Layer Layer::of_mod(std::string mod_id, std::filesystem::path path, std::string text) {
  return Layer{std::move(text), std::move(mod_id), std::move(path)};
}

std::string Layer::label() const {
  if (mod) return cat("mod \"", *mod, "\" (", path.string(), ")");
  return path.string();
}

std::string Diagnostic::render() const {
  if (line == 0) return cat(label, ": ", message);
  return cat(label, ":", line, ": ", message);
}

Resolved resolve_in(const std::vector<Layer>& layers, std::span<const keys::KeyList> lists) {
  Resolved out{{}, {}, values::Config::defaults()};
  for (const Layer& layer : layers) {
    const std::string label = layer.label();
    auto parsed = parse::parse_layer_in(layer.text, lists);
    for (auto& p : parsed.problems) out.diagnostics.push_back(Diagnostic{label, std::move(p.message), p.line});
    for (auto& s : parsed.settings) {
      if (!layer.mod && s.key->rule) {
        out.diagnostics.push_back(
            Diagnostic{label, cat("\"", s.key->path(), "\" is a game rule; only a mod may set it (ignored)"), s.line});
        continue;
      }
      if (out.config.set(*s.key, s.value)) {
        out.applied.push_back(Applied{s.key, std::move(s.value), layer.mod, layer.path});
      } else {
        out.diagnostics.push_back(
            Diagnostic{label, cat("\"", s.key->path(), "\" was refused: wrong kind or length"), s.line});
      }
    }
  }
  return out;
}

Resolved resolve(const std::vector<Layer>& layers) { return resolve_in(layers, keys::schema()); }

}  // namespace resolve

std::vector<std::string> TuningLayers::mod_ids() const {
  std::vector<std::string> out;
  for (const auto& l : layers)
    if (l.mod) out.push_back(*l.mod);
  return out;
}

TuningLayers mod_layers(const std::vector<ModTuningFile>& files) {
  TuningLayers out;
  for (const auto& f : files) {
    if (const auto* failed = std::get_if<ModTuningFile::Failed>(&f.content)) {
      out.problems.push_back(cat("mod \"", f.mod_id, "\": ", failed->error, " (ignored)"));
    } else if (const auto* text = std::get_if<std::string>(&f.content)) {
      if (text->size() > kModTuningLimit) {
        out.problems.push_back(cat("mod \"", f.mod_id, "\": tuning.conf is larger than ", kModTuningLimit, " bytes (ignored)"));
      } else if (!rw_install::valid_utf8(*text)) {
        out.problems.push_back(cat("mod \"", f.mod_id, "\": tuning.conf is not UTF-8 (ignored)"));
      } else {
        out.layers.push_back(resolve::Layer::of_mod(f.mod_id, f.path, *text));
      }
    }
  }
  return out;
}

namespace {
std::shared_mutex g_lock;
std::shared_ptr<const values::Config> g_active;

template <class T, class Get>
T lookup(const keys::Key& key, keys::Kind kind, Get get) {
  std::shared_ptr<const values::Config> config = active();
  if (config) {
    if (const values::Value* v = config->find(key); v && values::kind_of(*v) == kind) return get(*v);
  }
  if (key.default_value.kind == kind) return get(values::value_of_default(key.default_value));
  return T{};
}
}  // namespace

std::shared_ptr<const values::Config> install(values::Config config) {
  auto shared = std::make_shared<const values::Config>(std::move(config));
  std::unique_lock lock(g_lock);
  g_active = shared;
  return shared;
}

std::shared_ptr<const values::Config> active() {
  std::shared_lock lock(g_lock);
  return g_active;
}

float f32(const keys::Key& key) {
  return lookup<float>(key, keys::Kind::F32, [](const values::Value& v) { return std::get<float>(v); });
}
std::int64_t integer(const keys::Key& key) {
  return lookup<std::int64_t>(key, keys::Kind::Int, [](const values::Value& v) { return std::get<std::int64_t>(v); });
}
std::uint32_t u32(const keys::Key& key) {
  const std::int64_t v = integer(key);
  return v >= 0 && v <= 0xFFFFFFFFll ? static_cast<std::uint32_t>(v) : 0;
}
std::size_t usize(const keys::Key& key) {
  const std::int64_t v = integer(key);
  return v > 0 ? static_cast<std::size_t>(v) : 0;
}
bool boolean(const keys::Key& key) {
  return lookup<bool>(key, keys::Kind::Bool, [](const values::Value& v) { return std::get<bool>(v); });
}
std::string text(const keys::Key& key) {
  return lookup<std::string>(key, keys::Kind::Text, [](const values::Value& v) { return std::get<std::string>(v); });
}
std::vector<float> f32_list(const keys::Key& key) {
  return lookup<std::vector<float>>(key, keys::Kind::F32List,
                                    [](const values::Value& v) { return std::get<std::vector<float>>(v); });
}

std::optional<std::filesystem::path> user_path() { return keys::user_path(); }

}  // namespace rw_config
