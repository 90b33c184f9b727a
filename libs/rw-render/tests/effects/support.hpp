// Effect-library fixtures: scripts held in memory and read through a reader
// over them, and a load that must succeed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rw/render/effects/library.hpp"

namespace rw_render::effects::testing {

// Virtual path → bytes.
struct Files {
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;

  Files& add(std::string_view path, std::string_view text) {
    files[std::string(path)] = std::vector<std::uint8_t>(text.begin(), text.end());
    return *this;
  }
  Files& add(std::string_view path, std::vector<std::uint8_t> bytes) {
    files[std::string(path)] = std::move(bytes);
    return *this;
  }
  // An effect script under its name ("object_effect_init" → object/object_effect_init.lua).
  Files& script(std::string_view name, std::string_view text) {
    return add("object/" + std::string(name) + ".lua", text);
  }
  Files& sounds(std::string_view text) { return add("script/DrwSound.lua", text); }

  FileReader reader() const {
    return [this](std::string_view path) -> std::optional<std::vector<std::uint8_t>> {
      const auto it = files.find(path);
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
  }
};

inline EffectLibrary load(const Files& files) {
  auto lib = EffectLibrary::load(files.reader());
  EXPECT_TRUE(lib.ok()) << (lib.ok() ? "" : lib.error().display());
  return lib.ok() ? std::move(lib).value() : EffectLibrary{};
}

// Loads one effect script (as the first script that runs) with no sound script.
inline EffectLibrary load_script(std::string_view text) { return load(Files{}.script("object_effect_helper", text)); }

// The problems that are not "not found" lines of absent scripts.
inline std::vector<std::string> script_problems(const EffectLibrary& lib) {
  std::vector<std::string> out;
  for (const std::string& p : lib.problems) {
    if (!p.ends_with(" not found")) out.push_back(p);
  }
  return out;
}

}  // namespace rw_render::effects::testing
