// Game data for the loader and sound system tests: WAV files written from the
// RIFF layout into a temporary folder that a Vfs mounts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rw/core/testkit/temp_dir.hpp"
#include "rw/io/vfs.hpp"

namespace sound_test {

using Bytes = std::vector<std::uint8_t>;

inline void put_u16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(Bytes& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

// A 16-bit PCM WAV file of `samples` interleaved samples, each `value`.
inline Bytes wav(std::size_t samples, std::int16_t value = 1000, std::uint16_t channels = 1,
                 std::uint32_t rate = 22050) {
  Bytes out = {'R', 'I', 'F', 'F'};
  const auto data_bytes = static_cast<std::uint32_t>(samples * 2);
  put_u32(out, 36 + data_bytes);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, channels);
  put_u32(out, rate);
  put_u32(out, rate * channels * 2);
  put_u16(out, channels * 2);
  put_u16(out, 16);
  for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
  put_u32(out, data_bytes);
  for (std::size_t i = 0; i < samples; ++i) put_u16(out, static_cast<std::uint16_t>(value));
  return out;
}

// Game data in a temporary folder.
struct GameFolder {
  rw_core::testkit::TempDir dir;

  void file(const std::string& relative, const Bytes& content) const { dir.write(relative, content); }
  std::shared_ptr<const rw_io::vfs::Vfs> mount() const {
    auto vfs = std::make_shared<rw_io::vfs::Vfs>();
    EXPECT_TRUE(vfs->add_directory("", dir.path()).ok());
    return vfs;
  }
};

}  // namespace sound_test
