// SDL's disk audio driver for tests of real output streams without a sound
// card: what the device receives lands, byte for byte, in a file. The
// driver is chosen when the process first starts SDL's audio, so a test that
// uses it runs in its own process (as ctest runs every test).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace rw_platform::testkit {

// A file for the disk driver in the working folder (the build tree under
// ctest), named after the test; an earlier one is removed.
std::filesystem::path disk_audio_file(std::string_view name);

// Points SDL's audio at its disk driver, writing to `file`.
void use_disk_audio(const std::filesystem::path& file);

// The file's bytes as little-endian samples (a trailing partial sample is
// ignored).
std::vector<std::int16_t> read_i16(const std::filesystem::path& file);
std::vector<float> read_f32(const std::filesystem::path& file);

// Where `signal` starts in `samples` when every sample outside it is zero;
// none when it is not there, or not alone. The signal's first sample must
// not be zero.
template <class T>
std::optional<std::size_t> find_alone(std::span<const T> samples, std::span<const T> signal) {
  std::size_t start = 0;
  while (start < samples.size() && samples[start] == T{}) ++start;
  if (signal.empty() || samples.size() - start < signal.size()) return std::nullopt;
  for (std::size_t i = 0; i < signal.size(); ++i) {
    if (samples[start + i] != signal[i]) return std::nullopt;
  }
  for (std::size_t i = start + signal.size(); i < samples.size(); ++i) {
    if (samples[i] != T{}) return std::nullopt;
  }
  return start;
}

}  // namespace rw_platform::testkit
