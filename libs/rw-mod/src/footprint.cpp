#include "rw/mod/footprint.hpp"

#include "rw/core/text.hpp"
#include "json_values.hpp"
#include "util.hpp"

namespace rw_mod {
namespace {

using nlohmann::json;
using rw_core::cat;

// An integer field: absent or null is 0.
TextResult<std::int64_t> integer_field(const json& object, std::string_view key, std::int64_t min, std::int64_t max) {
  const json* v = detail::member(object, key);
  if (v == nullptr) return std::int64_t{0};
  if (!v->is_number()) return fail(cat("\"", key, "\" must be a number, got ", detail::compact(*v)));
  auto n = detail::signed_integer(*v);
  if (!n) return fail(cat("\"", key, "\" is out of range: ", detail::compact(*v)));
  if (*n < min || *n > max) return fail(cat("\"", key, "\" is ", *n, ", outside ", min, "..=", max));
  return *n;
}

// A boolean field: absent or null is false.
TextResult<bool> bool_field(const json& object, std::string_view key, std::string_view label) {
  const json* v = detail::member(object, key);
  if (v == nullptr) return false;
  if (!v->is_boolean()) return fail(cat(label, " must be a boolean, got ", detail::compact(*v)));
  return v->get<bool>();
}

TextResult<CollisionPoly> collision(const json& v) {
  if (!v.is_object()) return fail("a collision must be an object");
  CollisionPoly poly;
  auto shadow = bool_field(v, "shadow", "a collision's \"shadow\"");
  if (!shadow) return fail(shadow.error());
  poly.shadow = *shadow;
  const json* points = detail::member(v, "points");
  if (points == nullptr || !points->is_array()) return fail("a collision's \"points\" must be an array");
  if (points->size() > kFootprintMaxPoints) {
    return fail(cat("a collision has ", points->size(), " points; the maximum is ", kFootprintMaxPoints));
  }
  for (const json& p : *points) {
    if (!p.is_object()) return fail("a point must be an object with x and y");
    std::int32_t xy[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
      const std::string_view key = c == 0 ? "x" : "y";
      const json* n = detail::member(p, key);
      auto i = n != nullptr && n->is_number() ? detail::signed_integer(*n) : std::nullopt;
      if (!i) return fail(cat("a point's \"", key, "\" must be an integer"));
      if (*i < INT32_MIN || *i > INT32_MAX) return fail(cat("a point's \"", key, "\" is out of range: ", *i));
      xy[c] = static_cast<std::int32_t>(*i);
    }
    poly.points.push_back(FootprintPoint{xy[0], xy[1]});
  }
  return poly;
}

TextResult<ResourceCost> resource(const json& v) {
  if (!v.is_object()) return fail("a resource line must be an object");
  const json* type = detail::member(v, "type");
  if (type == nullptr || !type->is_string()) return fail("a resource line's \"type\" must be a string");
  ResourceCost cost;
  cost.type = detail::lower(detail::trim(type->get_ref<const std::string&>()));
  if (cost.type.empty()) return fail("a resource line's \"type\" is empty");
  if (cost.type.size() > kResourceTypeMaxBytes) {
    return fail(cat("a resource type ", detail::quote_lit(cost.type), " is ", cost.type.size(), " bytes; the maximum is ",
                    kResourceTypeMaxBytes));
  }
  const json* amount = detail::member(v, "amount");
  auto n = amount != nullptr ? detail::non_negative(*amount) : std::nullopt;
  if (!n) return fail("a resource line's \"amount\" must be a non-negative integer");
  if (*n > 65535) return fail(cat("a resource amount ", *n, " is outside 0..=65535"));
  cost.amount = static_cast<std::uint16_t>(*n);
  return cost;
}

}  // namespace

TextResult<BuildingFootprint> BuildingFootprint::parse(std::span<const std::uint8_t> bytes) {
  auto doc = detail::parse_json(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!doc) return fail(cat("not valid JSON: ", doc.error()));
  const json& top = *doc;
  if (!top.is_object()) return fail("a building file must be a single JSON object");
  if (detail::member(top, "id") == nullptr) return fail("a building file needs an integer \"id\"");

  BuildingFootprint out;
  auto id = integer_field(top, "id", 0, 65535);
  if (!id) return fail(id.error());
  out.id = static_cast<std::uint16_t>(*id);

  if (const json* list = detail::member(top, "collisions")) {
    if (!list->is_array()) return fail(cat("\"collisions\" must be an array, got ", detail::compact(*list)));
    if (list->size() > kFootprintMaxCollisions) {
      return fail(cat("\"collisions\" has ", list->size(), " polygons; the maximum is ", kFootprintMaxCollisions));
    }
    for (const json& c : *list) {
      auto poly = collision(c);
      if (!poly) return fail(poly.error());
      out.collisions.push_back(std::move(*poly));
    }
  }

  if (const json* res = detail::member(top, "resources")) {
    if (!res->is_object()) return fail(cat("\"resources\" must be an object, got ", detail::compact(*res)));
    const json* list = detail::member(*res, "list");
    if (list == nullptr || !list->is_array()) return fail("\"resources\" needs a \"list\" array");
    if (list->size() > kFootprintMaxResources) {
      return fail(cat("\"resources\" has ", list->size(), " lines; the maximum is ", kFootprintMaxResources));
    }
    for (const json& line : *list) {
      auto cost = resource(line);
      if (!cost) return fail(cost.error());
      out.resources.push_back(std::move(*cost));
    }
  }

  struct Ranged {
    std::string_view key;
    std::int64_t min;
    std::int64_t max;
  };
  // Reads the fields in order into `values`; the first problem.
  auto read_all = [&top](std::span<const Ranged> fields, std::int64_t* values) -> std::optional<std::string> {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      auto v = integer_field(top, fields[i].key, fields[i].min, fields[i].max);
      if (!v) return v.error();
      values[i] = *v;
    }
    return std::nullopt;
  };
  static constexpr Ranged kFirst[] = {{"name_id", 0, 65535}, {"description_id", 0, 65535}, {"race", 0, 255},
                                      {"flags", 0, 255},     {"health", 0, 65535},         {"slot_count", 0, 255}};
  std::int64_t first[std::size(kFirst)] = {};
  if (auto bad = read_all(kFirst, first)) return fail(std::move(*bad));
  out.name_id = static_cast<std::uint32_t>(first[0]);
  out.description_id = static_cast<std::uint32_t>(first[1]);
  out.race = static_cast<std::uint8_t>(first[2]);
  out.flags = static_cast<std::uint32_t>(first[3]);
  out.health = static_cast<std::uint32_t>(first[4]);
  out.slot_count = static_cast<std::uint8_t>(first[5]);

  auto enter = bool_field(top, "can_enter", "\"can_enter\"");
  if (!enter) return fail(enter.error());
  out.can_enter = *enter;

  static constexpr Ranged kLast[] = {{"building_required", 0, 65535}, {"center_x", -32768, 32767}, {"center_y", -32768, 32767}};
  std::int64_t last[std::size(kLast)] = {};
  if (auto bad = read_all(kLast, last)) return fail(std::move(*bad));
  out.building_required = static_cast<std::uint16_t>(last[0]);
  out.center_x = static_cast<std::int32_t>(last[1]);
  out.center_y = static_cast<std::int32_t>(last[2]);
  return out;
}

}  // namespace rw_mod
