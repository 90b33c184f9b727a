#include "rw/config/values.hpp"

#include <cmath>

#include "rw/core/debug.hpp"
#include "rw/core/text.hpp"

namespace rw_config::values {

Value value_of_default(const keys::Default& d) {
  switch (d.kind) {
    case keys::Kind::F32: return d.f32;
    case keys::Kind::F32List: return std::vector<float>(d.list.begin(), d.list.end());
    case keys::Kind::Int: return d.integer;
    case keys::Kind::Bool: return d.boolean;
    case keys::Kind::Text: return std::string(d.text);
  }
  return d.integer;
}

Config Config::defaults() {
  Config c;
  for (const auto& list : keys::schema())
    for (const keys::Key* k : list)
      c.entries_[{static_cast<std::uint8_t>(k->section), std::string(k->name)}] = value_of_default(k->default_value);
  return c;
}

std::string render_f32(float v) {
  if (!std::isfinite(v)) return "0";
  std::string out;
  rw_core::debug::write_display_f32(out, v);
  return out;
}

std::string range_problem(const keys::Key& key, double v, std::string_view written) {
  const keys::Range& r = key.range;
  auto number = [](double x) {
    std::string s;
    rw_core::debug::write_display_f64(s, x);
    return s;
  };
  const std::string quoted = rw_core::cat("\"", written, "\"");
  if (r.above_min && !(v > r.min)) return rw_core::cat(quoted, " must be above ", number(r.min));
  if (v < r.min) return rw_core::cat(quoted, " is below the least value ", number(r.min));
  if (v > r.max) return rw_core::cat(quoted, " is above the greatest value ", number(r.max));
  if (r.power_of_two) {
    const auto i = static_cast<std::int64_t>(v);
    if (i < 1 || (i & (i - 1)) != 0) return rw_core::cat(quoted, " is not a power of two");
  }
  return {};
}

namespace {
bool in_range(const keys::Key& key, const Value& value) {
  if (const float* f = std::get_if<float>(&value)) return range_problem(key, *f, "").empty();
  if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
    return range_problem(key, static_cast<double>(*i), "").empty();
  return true;
}
}  // namespace

bool Config::set(const keys::Key& key, Value value) {
  if (kind_of(value) != key.kind) return false;
  if (const auto* list = std::get_if<std::vector<float>>(&value); list && list->size() != key.default_value.list.size())
    return false;
  if (!in_range(key, value)) return false;
  entries_[{static_cast<std::uint8_t>(key.section), std::string(key.name)}] = std::move(value);
  return true;
}

const Value* Config::find(const keys::Key& key) const {
  auto it = entries_.find({static_cast<std::uint8_t>(key.section), std::string(key.name)});
  return it == entries_.end() ? nullptr : &it->second;
}

std::int64_t Config::integer(const keys::Key& key) const {
  if (const Value* v = find(key))
    if (const auto* i = std::get_if<std::int64_t>(v)) return *i;
  return key.default_value.kind == keys::Kind::Int ? key.default_value.integer : 0;
}

std::vector<float> Config::f32_list(const keys::Key& key) const {
  if (const Value* v = find(key))
    if (const auto* l = std::get_if<std::vector<float>>(v)) return *l;
  const auto& d = key.default_value;
  return d.kind == keys::Kind::F32List ? std::vector<float>(d.list.begin(), d.list.end()) : std::vector<float>{};
}

}  // namespace rw_config::values
