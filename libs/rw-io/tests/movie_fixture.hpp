// Helpers for the movie tests: a private temporary folder, a writer of movie
// container bytes built from the header layout, stub encoder scripts and a
// runner for the real encoder tools.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include "rw/core/testkit/temp_dir.hpp"

extern char** environ;

namespace movie_test {

namespace fs = std::filesystem;

using TempDir = rw_core::testkit::TempDir;

inline void put32(std::vector<std::uint8_t>& b, std::size_t pos, std::uint32_t v) {
  if (b.size() < pos + 4) b.resize(pos + 4);
  for (int i = 0; i < 4; ++i) b[pos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A movie container: 44-byte header, 12-byte audio track records, a frame index
// of frame count + 1 file positions (the last is the file length), frame data.
struct BikSpec {
  std::vector<std::uint32_t> frame_lengths = {100, 300, 200};
  std::uint32_t width = 640, height = 480;
  std::uint32_t fps_num = 15, fps_den = 1;
  std::vector<std::array<std::uint32_t, 3>> tracks;
  std::uint32_t gap = 0;  // bytes between the index and the first frame
};

inline std::vector<std::uint8_t> make_bik(const BikSpec& s) {
  std::vector<std::uint8_t> b(44, 0);
  b[0] = 'B', b[1] = 'I', b[2] = 'K', b[3] = 'i';
  const auto frames = static_cast<std::uint32_t>(s.frame_lengths.size());
  std::uint32_t largest = 0;
  for (auto l : s.frame_lengths) largest = std::max(largest, l);
  put32(b, 8, frames);
  put32(b, 12, largest);
  put32(b, 16, frames);
  put32(b, 20, s.width);
  put32(b, 24, s.height);
  put32(b, 28, s.fps_num);
  put32(b, 32, s.fps_den);
  put32(b, 40, static_cast<std::uint32_t>(s.tracks.size()));
  for (const auto& t : s.tracks)
    for (auto w : t) put32(b, b.size(), w);
  const std::size_t index_at = b.size();
  std::uint32_t offset = static_cast<std::uint32_t>(index_at + 4 * (frames + 1)) + s.gap;
  for (std::uint32_t j = 0; j <= frames; ++j) {
    put32(b, index_at + 4 * j, offset);
    if (j < frames) offset += s.frame_lengths[j];
  }
  b.resize(offset, 0xAB);
  put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
  return b;
}

inline void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A shell script standing in for the encoder.
inline fs::path write_script(const fs::path& path, const std::string& body) {
  write_text(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Runs a program found on PATH and returns its standard output, or nothing
// when it cannot be started or exits non-zero.
inline std::optional<std::string> run_capture(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[65536];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (rc != 0) return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (status != 0) return std::nullopt;
  return out;
}

// Runs the real encoder quietly; true when it succeeded.
inline bool ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
  return run_capture(args).has_value();
}

// Whether an ffmpeg is on PATH (looked up without starting it).
inline bool have_ffmpeg() {
  const char* path = std::getenv("PATH");
  std::string entries = path != nullptr ? path : "";
  std::size_t from = 0;
  while (from <= entries.size()) {
    const std::size_t colon = std::min(entries.find(':', from), entries.size());
    const std::string entry = entries.substr(from, colon - from);
    if (!entry.empty() && ::access((fs::path(entry) / "ffmpeg").c_str(), X_OK) == 0) return true;
    from = colon + 1;
  }
  return false;
}

inline bool ffmpeg_has_encoder(const std::string& name) {
  auto list = run_capture({"ffmpeg", "-hide_banner", "-encoders"});
  return list && list->find(" " + name + " ") != std::string::npos;
}

// Runs the encoder; when that fails because it lacks `encoder`, skips the test.
#define RW_FFMPEG_OR_SKIP(encoder, ...)                                                              \
  do {                                                                                               \
    if (!movie_test::ffmpeg(__VA_ARGS__)) {                                                          \
      if (!movie_test::ffmpeg_has_encoder(encoder)) GTEST_SKIP() << "ffmpeg has no " << (encoder); \
      FAIL() << "ffmpeg failed";                                                                     \
    }                                                                                                \
  } while (0)

#define RW_REQUIRE_FFMPEG()                                                       \
  do {                                                                            \
    if (!movie_test::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed"; \
  } while (0)

}  // namespace movie_test
