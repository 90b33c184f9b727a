#include "rw/io/movie/meta.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "movie/text_util.hpp"
#include "rw/core/text.hpp"
#include "rw/io/file.hpp"

namespace rw_io {

using rw_core::cat;
using movie_text::lines_of;
using movie_text::parse_unsigned;
using movie_text::trim;

std::string crop_sidecar_text(const std::optional<Crop>& crop) {
  if (!crop) return "none";
  return cat("crop=", crop->w, ":", crop->h, ":", crop->x, ":", crop->y);
}

std::vector<std::string> crop_filter_args(const std::optional<Crop>& crop) {
  if (!crop) return {};
  return {"-vf", crop_sidecar_text(crop)};
}

Status write_crop_sidecar(const std::filesystem::path& path, const std::optional<Crop>& crop) {
  const std::string text = crop_sidecar_text(crop);
  auto written = write_file_atomic(path, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!written.ok()) {
    return Error(ErrorKind::Io, std::vector<std::string>{cat("write the crop sidecar ", path.string()),
                                                         written.error().context().back()});
  }
  return {};
}

Result<std::optional<Crop>> parse_crop_sidecar(std::string_view text) {
  const std::string_view t = trim(text);
  if (t.size() == 4 && std::equal(t.begin(), t.end(), "none", [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
      }))
    return std::optional<Crop>{};
  if (t.size() > 4 && t.substr(0, 5) == "crop=") {
    std::vector<std::uint32_t> values;
    bool good = true;
    std::string_view rest = t.substr(5);
    while (good) {
      const std::size_t colon = rest.find(':');
      auto v = parse_unsigned(rest.substr(0, colon), UINT32_MAX);
      good = v.has_value();
      if (good) values.push_back(static_cast<std::uint32_t>(*v));
      if (colon == std::string_view::npos) break;
      rest = rest.substr(colon + 1);
    }
    if (good && values.size() == 4 && values[0] != 0 && values[1] != 0)
      return std::optional<Crop>(Crop{values[2], values[3], values[0], values[1]});
  }
  return Error(ErrorKind::Parse, std::vector<std::string>{"the crop sidecar is neither 'none' nor crop=W:H:X:Y", std::string(t)});
}

namespace {

struct Report {
  std::uint32_t w, h, x, y;
};

std::optional<Report> report_of(std::string_view line) {
  const std::size_t at = line.rfind("crop=");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + 5);
  while (!rest.empty() && movie_text::is_space(rest.front())) rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && !movie_text::is_space(rest[end])) ++end;
  rest = rest.substr(0, end);
  std::uint32_t values[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos && i < 3) return std::nullopt;
    auto v = parse_unsigned(rest.substr(0, colon), UINT32_MAX);
    if (!v) return std::nullopt;
    values[i] = static_cast<std::uint32_t>(*v);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return Report{values[0], values[1], values[2], values[3]};
}

std::uint32_t sat_sub(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

// The bar removed on both of two opposite sides, or 0 when the sides differ too
// much or the bar is too thin to bother.
std::uint32_t usable_bar(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t lo = std::min(a, b);
  if (lo < 32 || std::max(a, b) - lo > 8) return 0;
  return lo & ~1u;
}

std::uint32_t twice(std::uint32_t v) { return v > UINT32_MAX / 2 ? UINT32_MAX : v * 2; }

}  // namespace

std::optional<Crop> decide_crop(std::string_view tail, std::uint32_t width, std::uint32_t height) {
  std::vector<Report> reports;
  for (std::string_view line : lines_of(tail))
    if (auto r = report_of(line)) reports.push_back(*r);
  if (width == 0 || height == 0 || reports.empty()) return std::nullopt;
  std::uint32_t top = UINT32_MAX, left = UINT32_MAX, bottom = UINT32_MAX, right = UINT32_MAX;
  for (const Report& r : reports) {
    top = std::min(top, r.y);
    left = std::min(left, r.x);
    bottom = std::min(bottom, sat_sub(sat_sub(height, r.y), r.h));
    right = std::min(right, sat_sub(sat_sub(width, r.x), r.w));
  }
  const std::uint32_t vertical = usable_bar(top, bottom);
  const std::uint32_t horizontal = usable_bar(left, right);
  if (vertical == 0 && horizontal == 0) return std::nullopt;
  if (twice(vertical) >= height / 2 || twice(horizontal) >= width / 2) return std::nullopt;
  // Both bars are below a quarter of their side here, so the kept sizes are positive.
  return Crop{horizontal, vertical, width - 2 * horizontal, height - 2 * vertical};
}

Status check_ogg_opus_head(const std::filesystem::path& file, const std::filesystem::path& shown) {
  const std::filesystem::path& path = shown.empty() ? file : shown;
  // Only the head of the file matters.
  constexpr std::size_t kHead = 400;
  std::uint8_t head[kHead];
  std::size_t got = 0;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return Error(ErrorKind::Io, std::vector<std::string>{cat("open the produced audio ", path.string()), std::strerror(errno)});
  }
  while (got < kHead) {
    const ssize_t n = ::read(fd, head + got, kHead - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return Error(ErrorKind::Io, std::vector<std::string>{cat("open the produced audio ", path.string()), std::strerror(err)});
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const std::string_view bytes(reinterpret_cast<const char*>(head), got);
  if (bytes.substr(0, 4) != "OggS") {
    return Error(ErrorKind::Parse,
                 std::vector<std::string>{"the produced audio is not an Ogg stream", cat("produced ", path.string())});
  }
  if (bytes.find("OpusHead") == std::string_view::npos) {
    return Error(ErrorKind::Parse,
                 std::vector<std::string>{"the produced Ogg stream has no OpusHead page", cat("produced ", path.string())});
  }
  return {};
}

std::optional<VideoMeta> VideoMeta::parse(ByteView bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!movie_text::is_utf8(text)) return std::nullopt;
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos) return std::nullopt;
  if (trim(text.substr(0, first_end)) != kVideoMetaSchema) return std::nullopt;
  std::optional<std::uint64_t> num, den, millis;
  std::optional<bool> audio;
  for (std::string_view line : lines_of(text.substr(first_end + 1))) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (key == "fps_numerator" || key == "fps_denominator") {
      auto v = parse_unsigned(value, UINT32_MAX);
      if (!v) return std::nullopt;
      (key == "fps_numerator" ? num : den) = v;
    } else if (key == "duration_milliseconds") {
      millis = parse_unsigned(value, UINT64_MAX);
      if (!millis) return std::nullopt;
    } else if (key == "audio") {
      audio = value != "0";
    }
  }
  if (!num || !den || !millis || !audio || *num == 0 || *den == 0) return std::nullopt;
  return VideoMeta{static_cast<double>(*millis) / 1000.0, static_cast<std::uint32_t>(*num), static_cast<std::uint32_t>(*den),
                   *audio};
}

std::string VideoMeta::to_text() const {
  const double seconds = (std::isnan(duration) || duration < 0.0) ? 0.0 : duration;
  const double millis = std::round(seconds * 1000.0);
  // 2^64 is the first value that does not fit.
  const std::uint64_t whole = millis >= 18446744073709551616.0 ? UINT64_MAX : static_cast<std::uint64_t>(millis);
  return cat(kVideoMetaSchema, "\n", "fps_numerator=", fps_numerator, "\n", "fps_denominator=",
             fps_denominator == 0 ? 1u : fps_denominator, "\n", "duration_milliseconds=", whole, "\n", "audio=",
             audio ? "1" : "0", "\n");
}

}  // namespace rw_io
