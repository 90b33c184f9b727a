#include "rw/platform/testkit/disk_audio.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace rw_platform::testkit {
namespace {

std::vector<char> bytes_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class T>
std::vector<T> read_samples(const std::filesystem::path& file) {
  const std::vector<char> bytes = bytes_of(file);
  std::vector<T> out(bytes.size() / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

}  // namespace

std::filesystem::path disk_audio_file(std::string_view name) {
  std::filesystem::path file = std::filesystem::current_path() / ("disk-audio-" + std::string(name) + ".raw");
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return file;
}

void use_disk_audio(const std::filesystem::path& file) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
}

// The machine is little-endian, as the file's samples are.
std::vector<std::int16_t> read_i16(const std::filesystem::path& file) { return read_samples<std::int16_t>(file); }
std::vector<float> read_f32(const std::filesystem::path& file) { return read_samples<float>(file); }

}  // namespace rw_platform::testkit
