// Movie container header and frame index: checks that a file has exactly the
// shape of the shipped movies and summarises it. No picture or audio data is
// read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_io {

// Sizes and positions the container reader works with. Every caller passes the
// standard values.
struct BikLayout {
  std::uint64_t track_record_size = 12;
  std::uint64_t index_entry_size = 4;
  std::uint64_t size_bias = 8;
  std::uint64_t frame_count_at = 8;
  std::uint64_t width_at = 20;
};

// One audio track record, its words as stored (a word past the bytes reads 0).
struct BikTrack {
  std::uint64_t position = 0;
  std::uint32_t words[3] = {0, 0, 0};
};

struct BikFrame {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// The nine structural checks, true when passed.
struct Verification {
  bool magic = false;
  bool size_field = false;
  bool frame_counts = false;
  bool index_fits = false;
  bool offsets_increasing = false;
  bool terminator = false;
  bool largest_frame = false;
  bool dimensions = false;
  bool frame_rate = false;

  // Messages of the failed checks, in check order.
  std::vector<std::string> failed() const;
};

struct BikSummary {
  std::optional<std::uint32_t> sample_rate;
  std::uint64_t frames = 0;
  double seconds = 0.0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t fps_num = 0;
  std::uint32_t fps_den = 0;
  bool has_audio = false;
};

// A parsed container. It refers to the parsed bytes, which must outlive it.
struct Bik {
  std::vector<BikTrack> tracks;
  std::vector<BikFrame> frames;
  ByteView bytes;
  BikLayout layout;
  std::uint64_t index_start = 0;
  std::uint64_t first_frame_gap = 0;
  std::uint32_t size_field = 0;
  std::uint32_t largest_frame = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t fps_num = 0;
  std::uint32_t fps_den = 0;
  std::uint32_t video_flags = 0;
  std::uint32_t terminator = 0;

  // `bytes` may be only the head of the file; `file_length` is the whole length.
  static Result<Bik> parse_sized(ByteView bytes, std::uint64_t file_length, const BikLayout& layout);
  // Reads the head of the file (at most up to the end of the frame index and
  // never more than 8 MiB) and summarises it.
  static Result<BikSummary> summarize_file(const std::filesystem::path& path);

  BikSummary summary() const;
};

Verification verify_sized(ByteView bytes, std::uint64_t file_length, const BikLayout& layout);

// Upper-case two-digit hex of bytes[position, position + count), cut at the end
// of the bytes, separated by single spaces.
std::string hex_at(ByteView bytes, std::uint64_t position, std::uint64_t count);

}  // namespace rw_io
