// Test-side art: a temporary folder, pictures written as TGA, DDS and KTX2
// files, and a source that records what it is asked.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rw/image/bc7_encoder.hpp"
#include "rw/image/dds_write.hpp"
#include "rw/image/ktx2.hpp"
#include "rw/ui/art/asset_source.hpp"
#include "rw/core/testkit/temp_dir.hpp"

namespace fixture {

using rw_ui::Bytes;

using TempDir = rw_core::testkit::TempDir;

// An RGBA picture, rows from the top.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgba;

  static Picture filled(std::uint32_t w, std::uint32_t h, std::uint32_t texel) {
    Picture p{w, h, Bytes(std::size_t{w} * h * 4)};
    for (std::size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<std::uint8_t>(texel >> (8 * (i % 4)));
    return p;
  }
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return rgba[i] | rgba[i + 1] << 8 | rgba[i + 2] << 16 | std::uint32_t{rgba[i + 3]} << 24;
  }
  void set(std::uint32_t x, std::uint32_t y, std::uint32_t texel) {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    for (int c = 0; c < 4; ++c) rgba[i + c] = static_cast<std::uint8_t>(texel >> (8 * c));
  }
  // Each texel repeated n x n times.
  Picture upscaled(std::uint32_t n) const {
    Picture p{width * n, height * n, Bytes(std::size_t{width} * n * height * n * 4)};
    for (std::uint32_t y = 0; y < p.height; ++y)
      for (std::uint32_t x = 0; x < p.width; ++x) p.set(x, y, at(x / n, y / n));
    return p;
  }
};

// An uncompressed 32-bit TGA file, rows stored from the top (descriptor 0x28:
// top-down, eight alpha bits), texels as B, G, R, A.
inline Bytes tga(const Picture& p) {
  Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
               static_cast<std::uint8_t>(p.width), static_cast<std::uint8_t>(p.width >> 8),
               static_cast<std::uint8_t>(p.height), static_cast<std::uint8_t>(p.height >> 8), 32, 0x28};
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    out.insert(out.end(), {p.rgba[i + 2], p.rgba[i + 1], p.rgba[i], p.rgba[i + 3]});
  }
  return out;
}

// A 32-bit BGRA DDS file holding the picture's rows in the order given.
inline Bytes dds(const Picture& p) {
  auto file = rw_image::dds_write::write_dds(p.rgba, p.width, p.height, rw_image::dds_write::DdsWriteFormat::Bgra8,
                                             false);
  if (!file.ok()) throw std::runtime_error(file.error().display());
  return std::move(file).value();
}

// A KTX2 file of one BC7 level (sides multiples of 4).
inline Bytes ktx2(const Picture& p) {
  rw_image::Ktx2Image image;
  image.width = p.width;
  image.height = p.height;
  image.format = rw_image::Ktx2Format::Bc7Srgb;
  image.alpha = rw_image::AlphaClass::of_rgba(p.rgba);
  image.levels.push_back(rw_image::bc7_encoder::compress(rw_image::bc_encode::alpha_profile(),
                                                         {p.rgba, p.width, p.height, p.width * 4}, 1));
  auto file = image.write(3);
  if (!file.ok()) throw std::runtime_error(file.error().display());
  return std::move(file).value();
}

// A folder source that records every path it is asked to read and can claim
// paths as supplied by a mod.
class RecordingSource : public rw_ui::AssetSource {
 public:
  struct Log {
    std::mutex lock;
    std::vector<std::string> reads;
    std::vector<std::string> modded;

    std::vector<std::string> take() {
      std::lock_guard guard(lock);
      return std::exchange(reads, {});
    }
  };

  RecordingSource(std::filesystem::path root, std::shared_ptr<Log> log) : dir_(std::move(root)), log_(std::move(log)) {}

  std::optional<Bytes> read(std::string_view path) const override {
    {
      std::lock_guard guard(log_->lock);
      log_->reads.emplace_back(path);
    }
    return dir_.read(path);
  }
  bool overridden(std::string_view path) const override {
    std::lock_guard guard(log_->lock);
    return std::find(log_->modded.begin(), log_->modded.end(), path) != log_->modded.end();
  }

 private:
  rw_ui::DirSource dir_;
  std::shared_ptr<Log> log_;
};

}  // namespace fixture
