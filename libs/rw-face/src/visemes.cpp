// Reading the viseme pose library text.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "rw/core/debug.hpp"
#include "rw/face/synth.hpp"
#include "util/json.hpp"

namespace rw_face::synth {

namespace {

using rw_core::Error;
using rw_core::ErrorKind;
using util::Json;

Error fail(std::string message) { return Error(ErrorKind::Parse, "visemes: " + message); }

// Shortest decimal form, without a fraction when integral ("0", "400", "1.01", "NaN").
std::string number_text(float value) {
  std::string out;
  rw_core::debug::write_display_f32(out, value);
  return out;
}

struct Bound {
  const char* key;
  float low;
  float high;
};

// One bounded number of a class object, as a 32-bit float.
rw_core::Result<float> bounded(const Json& object, std::string_view label, const Bound& b) {
  const auto number = util::number_of(util::member(object, b.key));
  if (!number) return fail(std::string(label) + " has no " + b.key);
  const auto value = static_cast<float>(*number);
  if (!std::isfinite(value) || value < b.low || value > b.high)
    return fail(std::string(label) + " " + b.key + " = " + number_text(value) + ", expected " + number_text(b.low) +
                ".." + number_text(b.high));
  return value;
}

rw_core::Result<ClassPose> read_class(const Json& object, track::Class c) {
  const auto label = c.label();
  ClassPose pose;
  pose.class_ = c;
  RW_TRY_ASSIGN(pose.jaw, bounded(object, label, {"jaw", 0, 1}));
  RW_TRY_ASSIGN(pose.strength, bounded(object, label, {"strength", 0, 2}));
  RW_TRY_ASSIGN(const float rise_ms, bounded(object, label, {"rise_ms", 1, 400}));
  RW_TRY_ASSIGN(const float fall_ms, bounded(object, label, {"fall_ms", 1, 400}));
  pose.rise = rise_ms / 1000.0f;
  pose.fall = fall_ms / 1000.0f;

  const Json* shapes = util::member(object, "shapes");
  if (!shapes || !shapes->is_object()) return fail(std::string(label) + " has no shapes");
  // The parsed object keeps its names in ascending byte order.
  for (const auto& [name, value] : shapes->items()) {
    const auto index = shape_index(name);
    if (!index) return fail(std::string(label) + " names shape " + name);
    const auto number = util::number_of(value.is_null() ? nullptr : &value);
    const float weight = number ? static_cast<float>(*number) : std::numeric_limits<float>::quiet_NaN();
    if (!std::isfinite(weight) || weight < 0.0f || weight > 1.0f)
      return fail(std::string(label) + " " + name + " = " + number_text(weight) + ", expected 0..1");
    pose.shapes.emplace_back(*index, weight);
  }
  std::sort(pose.shapes.begin(), pose.shapes.end());
  return pose;
}

}  // namespace

rw_core::Result<PoseLibrary> PoseLibrary::parse(std::string_view text) {
  auto parsed = util::parse_json(text);
  if (!parsed.error.empty()) return fail(parsed.error);
  const Json& root = parsed.value;

  const auto version = util::u_of(util::member(root, "version"));
  if (version != 1u)
    return fail("version " + (version ? "Some(" + std::to_string(*version) + ")" : std::string("None")) +
                ", expected 1");

  const Json* classes = util::member(root, "classes");
  if (!classes || !classes->is_array()) return fail("no classes array");
  if (classes->size() != track::Class::count)
    return fail(std::to_string(classes->size()) + " classes, expected " + std::to_string(track::Class::count));

  PoseLibrary library;
  for (std::size_t k = 0; k < track::Class::count; ++k) {
    const track::Class c(static_cast<track::Class::Value>(k));
    const auto found = std::find_if(classes->begin(), classes->end(), [&](const Json& element) {
      const std::string* label = util::text_of(util::member(element, "class"));
      return label && *label == c.label();
    });
    if (found == classes->end()) return fail("class " + std::string(c.label()) + " missing");
    RW_TRY_ASSIGN(auto pose, read_class(*found, c));
    library.classes.push_back(std::move(pose));
  }
  library.rest = library.classes.front();
  library.ids = Ids::resolve();
  return library;
}

rw_core::Result<PoseLibrary> PoseLibrary::builtin() { return parse(builtin_text()); }

}  // namespace rw_face::synth
