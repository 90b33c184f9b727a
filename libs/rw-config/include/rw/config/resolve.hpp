// Stacking tuning files over the defaults, and the process-wide active
// configuration with its typed lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rw/config/keys.hpp"
#include "rw/config/values.hpp"

namespace rw_config {

namespace resolve {

struct Layer {
  std::string text;
  std::optional<std::string> mod;  // none for the user's own file
  std::filesystem::path path;

  static Layer of_user(std::filesystem::path path, std::string text);
  static Layer of_mod(std::string mod_id, std::filesystem::path path, std::string text);
  std::string label() const;
};

struct Diagnostic {
  std::string label;
  std::string message;
  std::uint64_t line = 0;
  std::string render() const;
};

struct Applied {
  const keys::Key* key;
  values::Value value;
  std::optional<std::string> mod;
  std::filesystem::path path;
};

struct Resolved {
  std::vector<Diagnostic> diagnostics;
  std::vector<Applied> applied;
  values::Config config;
};

Resolved resolve(const std::vector<Layer>& layers);
Resolved resolve_in(const std::vector<Layer>& layers, std::span<const keys::KeyList> lists);

}  // namespace resolve

// One mod's tuning file as the mod system hands it over.
struct ModTuningFile {
  // The member could not be read (package did not open, read error, over the limit).
  struct Failed {
    std::string error;
  };
  std::string mod_id;
  std::filesystem::path path;  // the mod's folder or package
  // The bytes of `tuning.conf`, none when the mod has none, or why it failed.
  std::variant<std::monostate, std::string, Failed> content;
};

inline constexpr std::size_t kModTuningLimit = 262'144;

struct TuningLayers {
  std::vector<resolve::Layer> layers;
  std::vector<std::string> problems;
  std::vector<std::string> mod_ids() const;
};

// The mods' layers in load order, with a problem line for every mod whose
// file was left out.
TuningLayers mod_layers(const std::vector<ModTuningFile>& files);

// The process-wide active configuration.
std::shared_ptr<const values::Config> install(values::Config config);
std::shared_ptr<const values::Config> active();

float f32(const keys::Key& key);
std::int64_t integer(const keys::Key& key);
std::uint32_t u32(const keys::Key& key);
std::size_t usize(const keys::Key& key);
bool boolean(const keys::Key& key);
std::string text(const keys::Key& key);
std::vector<float> f32_list(const keys::Key& key);

std::optional<std::filesystem::path> user_path();

}  // namespace rw_config
