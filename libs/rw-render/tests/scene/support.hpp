// Test-side fixtures of the scene tests: a private temporary folder, a writer
// of uncompressed 32-bit TGA files from their byte layout, and textures made
// straight from RGBA texels.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "rw/render/scene/texture.hpp"
#include "rw/core/testkit/temp_dir.hpp"

namespace support {

namespace fs = std::filesystem;

using TempDir = rw_core::testkit::TempDir;

inline void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An uncompressed true-colour TGA (type 2, 32 bits, top-left origin, 8 alpha
// bits) of `rgba` texels, stored as B, G, R, A.
inline std::vector<std::uint8_t> tga(std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> b(18, 0);
  b[2] = 2;
  b[12] = static_cast<std::uint8_t>(width);
  b[13] = static_cast<std::uint8_t>(width >> 8);
  b[14] = static_cast<std::uint8_t>(height);
  b[15] = static_cast<std::uint8_t>(height >> 8);
  b[16] = 32;
  b[17] = 0x28;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    b.insert(b.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
  return b;
}

// A one-row picture of grey texels (value `grey`) with these alphas.
inline std::vector<std::uint8_t> texels_with_alphas(const std::vector<std::uint8_t>& alphas, std::uint8_t grey = 0) {
  std::vector<std::uint8_t> rgba;
  for (std::uint8_t a : alphas) rgba.insert(rgba.end(), {grey, grey, grey, a});
  return rgba;
}

inline rw_render::scene::TextureData rgba_texture(std::string name, std::uint32_t width, std::uint32_t height,
                                                  std::vector<std::uint8_t> rgba) {
  rw_render::scene::TextureData t;
  t.name = std::move(name);
  t.width = width;
  t.height = height;
  t.pixels = rw_render::scene::TexturePixels::rgba(std::move(rgba));
  return t;
}

// A one-row texture of grey texels with these alphas.
inline rw_render::scene::TextureData alpha_texture(const std::vector<std::uint8_t>& alphas, std::uint8_t grey = 0) {
  return rgba_texture("t", static_cast<std::uint32_t>(alphas.size()), 1, texels_with_alphas(alphas, grey));
}

}  // namespace support
