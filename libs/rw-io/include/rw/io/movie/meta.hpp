// Small texts and checks that accompany a converted movie: the crop decision
// and its sidecar file, the movie metadata text and the audio header check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/io/cursor.hpp"

namespace rw_io {

// The picture area to keep, in pixels.
struct Crop {
  std::uint32_t x = 0;  // columns removed at the left
  std::uint32_t y = 0;  // rows removed at the top
  std::uint32_t w = 0;  // width kept
  std::uint32_t h = 0;  // height kept
  bool operator==(const Crop&) const = default;
};

// "-vf", "crop=W:H:X:Y" for a crop; nothing for none.
std::vector<std::string> crop_filter_args(const std::optional<Crop>& crop);
// The sidecar text: "none" or "crop=W:H:X:Y".
std::string crop_sidecar_text(const std::optional<Crop>& crop);
Status write_crop_sidecar(const std::filesystem::path& path, const std::optional<Crop>& crop);
Result<std::optional<Crop>> parse_crop_sidecar(std::string_view text);

// Decides a centred crop from the encoder's crop-detection output (its error
// output tail) for a picture of width x height; nothing keeps the whole picture.
std::optional<Crop> decide_crop(std::string_view tail, std::uint32_t width, std::uint32_t height);

// Checks that a produced audio file is an Ogg stream with an Opus header.
// Messages name `shown`, or the path itself when `shown` is empty.
Status check_ogg_opus_head(const std::filesystem::path& path, const std::filesystem::path& shown = {});

inline constexpr std::string_view kVideoMetaSchema = "emberlane.video.meta.v1";

// Metadata of a converted movie.
struct VideoMeta {
  double duration = 0.0;  // seconds
  std::uint32_t fps_numerator = 0;
  std::uint32_t fps_denominator = 0;
  bool audio = false;

  // Nothing when the bytes are not a valid metadata text.
  static std::optional<VideoMeta> parse(ByteView bytes);
  std::string to_text() const;
};

}  // namespace rw_io
