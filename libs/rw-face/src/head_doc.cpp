#include "head_doc.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "head_bad.hpp"
#include "rw/core/le.hpp"
#include "rw/face/head_asset.hpp"

namespace rw_face::head_asset {

namespace {

using util::member;
using util::u_of;

std::optional<std::size_t> element_size(std::uint64_t component_type) {
  switch (component_type) {
    case kSignedByte:
    case kUnsignedByte:
      return 1;
    case kSignedShort:
    case kUnsignedShort:
      return 2;
    case kUnsignedInt:
    case kFloat:
      return 4;
    default:
      return std::nullopt;
  }
}

// The byte offset of each element: checks that `count` elements of `size`
// bytes, `step` apart from `offset` on, lie inside the view.
rw_core::Result<std::uint64_t> element_step(std::size_t view_size, std::uint64_t offset,
                                            std::optional<std::uint64_t> stride, std::size_t size,
                                            std::uint64_t count) {
  const std::uint64_t step = stride && *stride > size ? *stride : size;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  if (count - 1 > 0 && step > kMax / (count - 1)) return bad("stride");
  const std::uint64_t span = (count - 1) * step;
  if (offset > kMax - span || offset + span > kMax - size) return bad("accessor size");
  if (offset + span + size > view_size) return bad("accessor outside its view");
  return step;
}

template <class T, class F>
void read_as(const std::uint8_t* base, std::uint64_t step, std::size_t width, std::uint64_t count, float* out,
             F convert) {
  for (std::uint64_t e = 0; e < count; ++e) {
    const std::uint8_t* p = base + e * step;
    for (std::size_t c = 0; c < width; ++c) {
      T v;
      std::memcpy(&v, p + c * sizeof(T), sizeof(T));
      *out++ = convert(v);
    }
  }
}

rw_core::Result<std::uint64_t> required(const Json& object, std::string_view key, std::string_view message) {
  const auto v = u_of(member(object, key));
  if (!v) return bad(message);
  return *v;
}

}  // namespace

const Json& Doc::array(const Json& object, std::string_view key) {
  static const Json empty = Json::array();
  const Json* v = member(object, key);
  return v && v->is_array() ? *v : empty;
}

const Json& Doc::array(const Json* object, std::string_view key) {
  static const Json empty = Json::array();
  return object ? array(*object, key) : empty;
}

rw_core::Result<View> Doc::view(std::uint64_t index) const {
  const Json& views = array(root, "bufferViews");
  if (index >= views.size()) return bad("bufferView index");
  const Json& v = views[index];
  const auto buffer_index = u_of(member(v, "buffer"));
  if (buffer_index && *buffer_index != 0) return bad("only the binary chunk is read");
  const std::uint64_t offset = u_of(member(v, "byteOffset")).value_or(0);
  RW_TRY_ASSIGN(const std::uint64_t length, required(v, "byteLength", "bufferView length"));
  if (offset > std::numeric_limits<std::uint64_t>::max() - length) return bad("view length");
  if (offset + length > buffer.size()) return bad("bufferView outside the buffer");
  return View{buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)),
              u_of(member(v, "byteStride"))};
}

rw_core::Result<std::size_t> type_components(const Json& accessor) {
  const std::string* type = util::text_of(member(accessor, "type"));
  if (type) {
    if (*type == "SCALAR") return std::size_t{1};
    if (*type == "VEC2") return std::size_t{2};
    if (*type == "VEC3") return std::size_t{3};
    if (*type == "VEC4") return std::size_t{4};
    if (*type == "MAT4") return std::size_t{16};
  }
  return bad("accessor type");
}

rw_core::Status read_elements(std::span<const std::uint8_t> view, std::uint64_t offset,
                              std::optional<std::uint64_t> stride, std::uint64_t component_type, bool normalised,
                              std::size_t width, std::uint64_t count, float* out) {
  const auto size = element_size(component_type);
  if (!size) return bad("component type");
  if (count == 0) return {};
  RW_TRY_ASSIGN(const std::uint64_t step, element_step(view.size(), offset, stride, width * *size, count));
  const std::uint8_t* base = view.data() + offset;
  switch (component_type) {
    case kSignedByte:
      read_as<std::int8_t>(base, step, width, count, out, [normalised](std::int8_t c) {
        return normalised ? std::max(static_cast<float>(c) / 127.0f, -1.0f) : static_cast<float>(c);
      });
      break;
    case kUnsignedByte:
      read_as<std::uint8_t>(base, step, width, count, out, [normalised](std::uint8_t c) {
        return normalised ? static_cast<float>(c) / 255.0f : static_cast<float>(c);
      });
      break;
    case kSignedShort:
      read_as<std::int16_t>(base, step, width, count, out, [normalised](std::int16_t c) {
        return normalised ? std::max(static_cast<float>(c) / 32767.0f, -1.0f) : static_cast<float>(c);
      });
      break;
    case kUnsignedShort:
      read_as<std::uint16_t>(base, step, width, count, out, [normalised](std::uint16_t c) {
        return normalised ? static_cast<float>(c) / 65535.0f : static_cast<float>(c);
      });
      break;
    case kFloat:
      read_as<float>(base, step, width, count, out, [](float c) { return c; });
      break;
    default:
      return bad("component type for floats");
  }
  return {};
}

rw_core::Status read_uints(std::span<const std::uint8_t> view, std::uint64_t offset,
                           std::optional<std::uint64_t> stride, std::uint64_t component_type, std::size_t width,
                           std::uint64_t count, std::uint32_t* out) {
  const auto size = element_size(component_type);
  if (!size) return bad("component type");
  if (component_type != kUnsignedByte && component_type != kUnsignedShort && component_type != kUnsignedInt)
    return bad("integer component type");
  if (count == 0) return {};
  RW_TRY_ASSIGN(const std::uint64_t step, element_step(view.size(), offset, stride, width * *size, count));
  const std::uint8_t* base = view.data() + offset;
  for (std::uint64_t e = 0; e < count; ++e) {
    const std::uint8_t* p = base + e * step;
    for (std::size_t c = 0; c < width; ++c) {
      switch (component_type) {
        case kUnsignedByte:
          *out++ = p[c];
          break;
        case kUnsignedShort:
          *out++ = rw_core::le::u16(p + 2 * c);
          break;
        default:
          *out++ = rw_core::le::u32(p + 4 * c);
          break;
      }
    }
  }
  return {};
}

rw_core::Result<std::vector<float>> Doc::floats(std::uint64_t index, std::size_t width, std::uint64_t most) const {
  std::vector<float> values;
  RW_TRY(floats_into(index, width, most, values));
  return values;
}

rw_core::Status Doc::floats_into(std::uint64_t index, std::size_t width, std::uint64_t most,
                                 std::vector<float>& values) const {
  const Json& accessors = array(root, "accessors");
  if (index >= accessors.size()) return bad("accessor index");
  const Json& a = accessors[index];
  RW_TRY_ASSIGN(const std::uint64_t count, required(a, "count", "accessor count"));
  if (count > most) return bad("accessor count " + std::to_string(count) + " over " + std::to_string(most));
  RW_TRY_ASSIGN(const std::uint64_t component_type, required(a, "componentType", "componentType"));
  const Json* normalised_value = member(a, "normalized");
  const bool normalised = normalised_value && normalised_value->is_boolean() && normalised_value->get<bool>();
  RW_TRY_ASSIGN(const std::size_t components, type_components(a));
  if (components != width)
    return bad("accessor " + std::to_string(index) + " has " + std::to_string(components) + " components, " +
               std::to_string(width) + " expected");

  values.assign(width * count, 0.0f);
  if (const auto view_index = u_of(member(a, "bufferView"))) {
    RW_TRY_ASSIGN(const View v, view(*view_index));
    RW_TRY(read_elements(v.bytes, u_of(member(a, "byteOffset")).value_or(0), v.stride, component_type, normalised,
                         width, count, values.data()));
  }

  if (const Json* sparse = member(a, "sparse")) {
    const auto sparse_count = u_of(member(sparse, "count"));
    if (!sparse_count) return bad("sparse count");
    if (*sparse_count > count) return bad("sparse count over the accessor's");
    const Json* indices = member(sparse, "indices");
    if (!indices) return bad("sparse indices");
    const Json* sparse_values = member(sparse, "values");
    if (!sparse_values) return bad("sparse values");

    RW_TRY_ASSIGN(const std::uint64_t index_view_at, required(*indices, "bufferView", "view"));
    RW_TRY_ASSIGN(const std::uint64_t index_type, required(*indices, "componentType", "sparse index type"));
    RW_TRY_ASSIGN(const View index_view, view(index_view_at));
    std::vector<std::uint32_t> at(*sparse_count);
    RW_TRY(read_uints(index_view.bytes, u_of(member(indices, "byteOffset")).value_or(0), std::nullopt, index_type, 1,
                      *sparse_count, at.data()));

    RW_TRY_ASSIGN(const std::uint64_t value_view_at, required(*sparse_values, "bufferView", "view"));
    RW_TRY_ASSIGN(const View value_view, view(value_view_at));
    std::vector<float> replaced(width * *sparse_count);
    RW_TRY(read_elements(value_view.bytes, u_of(member(sparse_values, "byteOffset")).value_or(0), std::nullopt,
                         component_type, normalised, width, *sparse_count, replaced.data()));
    for (std::size_t k = 0; k < at.size(); ++k) {
      if (at[k] >= count) return bad("sparse index outside the accessor");
      std::copy_n(replaced.begin() + static_cast<std::ptrdiff_t>(k * width), width,
                  values.begin() + static_cast<std::ptrdiff_t>(std::size_t{at[k]} * width));
    }
  }

  if (!std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); }))
    return bad("accessor " + std::to_string(index) + " holds a non-finite value");
  return {};
}

rw_core::Status Doc::scaled_floats(std::uint64_t index, float range, std::vector<float>& values) const {
  RW_TRY(floats_into(index, 3, kMaxElements, values));
  const auto component_type = u_of(member(array(root, "accessors")[index], "componentType"));
  if (range != 1.0f && component_type != kFloat)
    for (float& v : values) v *= range;
  return {};
}

rw_core::Result<std::vector<std::uint32_t>> Doc::uints(std::uint64_t index, std::size_t width,
                                                       std::uint64_t most) const {
  const Json& accessors = array(root, "accessors");
  if (index >= accessors.size()) return bad("accessor index");
  const Json& a = accessors[index];
  RW_TRY_ASSIGN(const std::uint64_t count, required(a, "count", "accessor count"));
  if (count > most) return bad("accessor count " + std::to_string(count) + " over " + std::to_string(most));
  RW_TRY_ASSIGN(const std::size_t components, type_components(a));
  if (components != width) return bad("integer accessor shape");
  if (member(a, "sparse")) return bad("sparse integer accessors are not read");
  RW_TRY_ASSIGN(const std::uint64_t component_type, required(a, "componentType", "componentType"));
  RW_TRY_ASSIGN(const std::uint64_t view_index, required(a, "bufferView", "integer accessor without a view"));
  RW_TRY_ASSIGN(const View v, view(view_index));
  std::vector<std::uint32_t> values(width * count);
  RW_TRY(read_uints(v.bytes, u_of(member(a, "byteOffset")).value_or(0), v.stride, component_type, width, count,
                    values.data()));
  return values;
}

}  // namespace rw_face::head_asset
