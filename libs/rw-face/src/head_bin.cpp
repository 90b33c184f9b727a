#include "head_bin.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "rw/face/head_asset.hpp"

namespace rw_face::head_asset {

namespace {

using util::Json;

void put_f32(std::vector<std::uint8_t>& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put_u32(out, bits);
}

// One value to a normalised integer: scaled by `scale` (127, 255, ...),
// rounded half away from zero; a value that is not a number gives 0.
std::int32_t normalise(float x, float low, float scale) {
  if (std::isnan(x)) return 0;
  x = std::fmin(std::fmax(x, low), 1.0f);
  return static_cast<std::int32_t>(std::round(x * scale));
}

}  // namespace

std::vector<std::uint8_t> quantise(std::span<const float> values, std::uint32_t component_type, float range) {
  const float s = range > 0 ? 1.0f / range : 0.0f;
  std::vector<std::uint8_t> out;
  out.reserve(values.size() * 2);
  for (float v : values) {
    const float x = v * s;
    switch (component_type) {
      case kSignedByte:
        out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(normalise(x, -1, 127))));
        break;
      case kSignedShort:
        put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(normalise(x, -1, 32767))));
        break;
      case kUnsignedByte:
        out.push_back(static_cast<std::uint8_t>(normalise(x, 0, 255)));
        break;
      case kUnsignedShort:
        put_u16(out, static_cast<std::uint32_t>(normalise(x, 0, 65535)));
        break;
      default:
        break;
    }
  }
  return out;
}

std::size_t Bin::start_view() {
  data.resize((data.size() + 3) & ~std::size_t{3}, 0);
  return data.size();
}

std::size_t Bin::end_view(std::size_t start) {
  views.push_back(Json{{"buffer", 0}, {"byteOffset", start}, {"byteLength", data.size() - start}});
  return views.size() - 1;
}

std::size_t Bin::add_accessor(Json accessor) {
  accessors.push_back(std::move(accessor));
  return accessors.size() - 1;
}

std::size_t Bin::view(std::span<const std::uint8_t> bytes) {
  const std::size_t start = start_view();
  data.insert(data.end(), bytes.begin(), bytes.end());
  return end_view(start);
}

std::size_t Bin::floats(std::span<const float> values, std::string_view type, std::size_t count, bool bounds) {
  const std::size_t start = start_view();
  data.reserve(data.size() + 4 * values.size());
  for (float f : values) put_f32(data, f);
  Json accessor{{"bufferView", end_view(start)}, {"componentType", kFloat}, {"count", count}, {"type", type}};
  if (bounds && count > 0) {
    std::array<float, 3> lo, hi;
    lo.fill(std::numeric_limits<float>::max());
    hi.fill(-std::numeric_limits<float>::max());
    for (std::size_t i = 0; i + 3 <= values.size(); i += 3) {
      for (std::size_t c = 0; c < 3; ++c) {
        const float v = values[i + c];
        if (v < lo[c]) lo[c] = v;  // a NaN compares false and is passed over
        if (v > hi[c]) hi[c] = v;
      }
    }
    accessor["min"] = {json_number(lo[0]), json_number(lo[1]), json_number(lo[2])};
    accessor["max"] = {json_number(hi[0]), json_number(hi[1]), json_number(hi[2])};
  }
  return add_accessor(std::move(accessor));
}

std::size_t Bin::uints(std::span<const std::uint32_t> values, std::uint32_t component_type, std::string_view type,
                       std::size_t count) {
  const std::size_t start = start_view();
  for (std::uint32_t v : values) {
    if (component_type == kUnsignedByte) {
      data.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(v, 0xFF)));
    } else if (component_type == kUnsignedShort) {
      put_u16(data, std::min<std::uint32_t>(v, 0xFFFF));
    } else {
      put_u32(data, v);
    }
  }
  return add_accessor(
      Json{{"bufferView", end_view(start)}, {"componentType", component_type}, {"count", count}, {"type", type}});
}

std::size_t Bin::normalised(std::span<const float> values, std::uint32_t component_type, std::string_view type,
                            std::size_t count) {
  const std::size_t v = view(quantise(values, component_type, 1.0f));
  return add_accessor(Json{
      {"bufferView", v}, {"componentType", component_type}, {"normalized", true}, {"count", count}, {"type", type}});
}

std::size_t Bin::sparse_vec3(std::size_t n, std::span<const Delta> list) {
  Json accessor{{"componentType", kFloat}, {"count", n}, {"type", "VEC3"}};
  if (list.empty()) return add_accessor(std::move(accessor));
  std::size_t start = start_view();
  for (const auto& [vertex, d] : list) put_u32(data, vertex);
  const std::size_t index_view = end_view(start);
  start = start_view();
  std::array<float, 3> lo{}, hi{};  // zero is among the values: unlisted vertices
  for (const auto& [vertex, d] : list) {
    for (std::size_t c = 0; c < 3; ++c) {
      put_f32(data, d[c]);
      if (d[c] < lo[c]) lo[c] = d[c];
      if (d[c] > hi[c]) hi[c] = d[c];
    }
  }
  const std::size_t value_view = end_view(start);
  accessor["min"] = {json_number(lo[0]), json_number(lo[1]), json_number(lo[2])};
  accessor["max"] = {json_number(hi[0]), json_number(hi[1]), json_number(hi[2])};
  accessor["sparse"] = {{"count", list.size()},
                        {"indices", {{"bufferView", index_view}, {"componentType", kUnsignedInt}}},
                        {"values", {{"bufferView", value_view}}}};
  return add_accessor(std::move(accessor));
}

std::size_t Bin::sparse_vec3_packed(std::size_t n, std::span<const Delta> list, std::uint32_t component_type,
                                    float range) {
  Json accessor{{"componentType", component_type}, {"normalized", true}, {"count", n}, {"type", "VEC3"}};
  if (list.empty()) return add_accessor(std::move(accessor));
  const std::uint32_t index_type = n <= 0xFFFF ? kUnsignedShort : kUnsignedInt;
  const std::size_t start = start_view();
  for (const auto& [vertex, d] : list) {
    if (index_type == kUnsignedShort) {
      put_u16(data, vertex);
    } else {
      put_u32(data, vertex);
    }
  }
  const std::size_t index_view = end_view(start);
  std::vector<float> components;
  components.reserve(3 * list.size());
  for (const auto& [vertex, d] : list) components.insert(components.end(), d.begin(), d.end());
  const std::size_t value_view = view(quantise(components, component_type, range));
  accessor["sparse"] = {{"count", list.size()},
                        {"indices", {{"bufferView", index_view}, {"componentType", index_type}}},
                        {"values", {{"bufferView", value_view}}}};
  return add_accessor(std::move(accessor));
}

}  // namespace rw_face::head_asset
