// "data/camera.des": records of a model name and two points, closed by a "["
// or "}" line.
#include "rw/ui/art/model_camera.hpp"

#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string>

#include "rw/core/text.hpp"

namespace rw_ui {

namespace {

using Point = std::array<float, 3>;

// How far the camera moves back along its line of sight, as a share of its
// distance from the point looked at.
constexpr float kPullBack = 1.41f;

// A decimal real: optional sign, digits with an optional fraction, optional
// exponent. Out of the f32 range, or any other form, is no number.
std::optional<float> real(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-')) return std::nullopt;
  }
  const std::string_view unsigned_part = digits.starts_with('-') ? digits.substr(1) : digits;
  if (unsigned_part.empty() || !(unsigned_part[0] == '.' || (unsigned_part[0] >= '0' && unsigned_part[0] <= '9'))) {
    return std::nullopt;
  }
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The first three comma-separated reals of a value; more are ignored.
std::optional<Point> point(std::string_view value) {
  Point out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos && i < 2) return std::nullopt;  // fewer than three
    auto v = real(rw_core::trim(value.substr(0, comma)));
    if (!v) return std::nullopt;
    out[i] = *v;
    if (comma != std::string_view::npos) value.remove_prefix(comma + 1);
  }
  return out;
}

std::string_view strip_quotes(std::string_view text) {
  while (text.starts_with('"')) text.remove_prefix(1);
  while (text.ends_with('"')) text.remove_suffix(1);
  return text;
}

ModelCamera convert(const Point& from, const Point& to) {
  // One rounding for the pull-back: from (0, 0, 10) to the origin puts the
  // eye at 24.1 exactly as f32 gives it, where rounding the product first
  // would land one step below.
  Point e{};
  for (std::size_t i = 0; i < 3; ++i) e[i] = std::fma(from[i] - to[i], kPullBack, from[i]);
  return {{e[0], e[2], -e[1]}, {to[0], to[2], -to[1]}};
}

std::once_flag table_once;
std::atomic<const ModelCameras*> TABLE{nullptr};

}  // namespace

namespace modelcam {

std::optional<std::string_view> field(std::string_view line, std::string_view key) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || rw_core::trim(line.substr(0, eq)) != key) return std::nullopt;
  return rw_core::trim(line.substr(eq + 1));
}

void install(ModelCameras table) {
  std::call_once(table_once, [&table] {
    static const ModelCameras installed = std::move(table);
    TABLE.store(&installed, std::memory_order_release);
  });
}

std::size_t rows() {
  const ModelCameras* table = TABLE.load(std::memory_order_acquire);
  return table != nullptr ? table->size() : 0;
}

std::optional<ModelCamera> lookup(std::string_view name) {
  const ModelCameras* table = TABLE.load(std::memory_order_acquire);
  if (table == nullptr) return std::nullopt;
  for (std::size_t start = 0;;) {
    const std::size_t plus = name.find('+', start);
    if (const ModelCamera* camera = table->find(name.substr(start, plus - start))) return *camera;
    if (plus == std::string_view::npos) return std::nullopt;
    start = plus + 1;
  }
}

}  // namespace modelcam

const ModelCamera* ModelCameras::find(std::string_view name) const {
  auto it = cameras_.find(name);
  return it != cameras_.end() ? &it->second : nullptr;
}

ModelCameras ModelCameras::parse(std::string_view text) {
  ModelCameras table;
  std::optional<std::string> name;
  std::optional<Point> from, to;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = rw_core::trim(line);

    if (line.size() >= 2 && line.starts_with("//")) continue;
    if (line.starts_with('[') || line == "}") {
      if (name && !name->empty() && from && to) table.cameras_.insert_or_assign(*name, convert(*from, *to));
      name.reset();
      from.reset();
      to.reset();
    } else if (auto v = modelcam::field(line, "name")) {
      name = std::string(strip_quotes(*v));
    } else if (auto f = modelcam::field(line, "from")) {
      from = point(*f);
    } else if (auto t = modelcam::field(line, "to")) {
      to = point(*t);
    }
  }
  return table;
}

}  // namespace rw_ui
