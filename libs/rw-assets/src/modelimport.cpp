#include "rw/assets/modelimport.hpp"

#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "gltf_json.hpp"
#include "rw/assets/hdmesh.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"
#include "text_util.hpp"

namespace rw_assets::modelimport {

namespace le = rw_core::le;
namespace {

using gltf::finite_f32;
using gltf::is_uint;
using gltf::Json;
using gltf::member;
using gltf::uint_or_zero;
using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;
using rw_core::Status;
using Vec3 = std::array<float, 3>;
// Row-major: element (r, c) is entry 4r + c.
using Mat4 = std::array<float, 16>;

constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr std::uint32_t kUnsignedByte = 5121;
constexpr std::uint32_t kUnsignedShort = 5123;
constexpr std::uint32_t kUnsignedInt = 5125;
constexpr std::uint32_t kFloat = 5126;
constexpr std::uint64_t kTriangles = 4;
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

Error schema(std::string text) { return Error(ErrorKind::Schema, std::move(text)); }

std::uint64_t as_u64(const Json& v) { return v.get<std::uint64_t>(); }

const Json* array_or_null(const Json& root, std::string_view key) {
  const Json* v = member(root, key);
  return v != nullptr && v->is_array() ? v : nullptr;
}

Result<const Json*> array(const Json& root, std::string_view key) {
  if (const Json* v = array_or_null(root, key)) return v;
  return schema(cat("model import: no ", key, " array"));
}

std::size_t component_size(std::uint32_t type) { return type == kUnsignedByte ? 1 : type == kUnsignedShort ? 2 : 4; }

// One validated accessor over the binary chunk.
struct Accessor {
  std::string label;
  rw_io::ByteView data;
  std::uint64_t start = 0;
  std::uint64_t count = 0;
  std::size_t components = 0;
  std::uint64_t stride = 0;
  std::uint32_t component_type = 0;
  bool normalized = false;

  static Result<Accessor> of(rw_io::ByteView bin, const Json& views, const Json& accessors, std::uint64_t index) {
    if (index >= accessors.size()) return schema(cat("model import: accessor ", index, " is not in the file"));
    const Json& a = accessors[static_cast<std::size_t>(index)];
    const Json* view_index = member(a, "bufferView");
    if (!is_uint(view_index))
      return schema(cat("model import: accessor ", index, " has no bufferView (a sparse accessor is not read)"));
    const std::uint64_t view = as_u64(*view_index);
    if (view >= views.size())
      return schema(cat("model import: accessor ", index, " names bufferView ", view, ", which is not in the file"));
    const Json& v = views[static_cast<std::size_t>(view)];

    Accessor out;
    out.label = cat("accessor ", index);
    out.data = bin;
    const Json* type = member(a, "type");
    const std::string type_text = type != nullptr && type->is_string() ? type->get<std::string>() : std::string();
    if (type_text == "SCALAR") out.components = 1;
    else if (type_text == "VEC2") out.components = 2;
    else if (type_text == "VEC3") out.components = 3;
    else if (type_text == "VEC4") out.components = 4;
    else return Error(ErrorKind::Unsupported, cat("model import: accessor ", index, " has type '", type_text, "'"));

    const Json* component = member(a, "componentType");
    if (!is_uint(component)) return schema(cat("model import: accessor ", index, " has no componentType"));
    const std::uint64_t ct = as_u64(*component);
    if (ct != kUnsignedByte && ct != kUnsignedShort && ct != kUnsignedInt && ct != kFloat)
      return Error(ErrorKind::Unsupported, cat("model import: accessor ", index, " componentType ", ct, " is not read"));
    out.component_type = static_cast<std::uint32_t>(ct);

    const Json* count = member(a, "count");
    if (!is_uint(count)) return schema(cat("model import: accessor ", index, " has no count"));
    out.count = as_u64(*count);

    const std::uint64_t view_offset = uint_or_zero(v, "byteOffset");
    const std::uint64_t own_offset = uint_or_zero(a, "byteOffset");
    if (view_offset > kU64Max - own_offset) return Error(ErrorKind::Limit, "model import: an accessor offset overflows");
    out.start = view_offset + own_offset;

    const std::uint64_t element = out.element_size();
    const Json* stride = member(v, "byteStride");
    out.stride = is_uint(stride) && as_u64(*stride) >= element ? as_u64(*stride) : element;

    if (out.count != 0 && out.count > (kU64Max - out.start) / out.stride)
      return Error(ErrorKind::Limit, "model import: an accessor's span overflows");
    const std::uint64_t end = out.start + out.count * out.stride;
    if (out.count > 0 && end > bin.size())
      return Error(ErrorKind::Parse, cat("model import: accessor ", index, " reads ", out.start, "..", end, " of a ",
                                         bin.size(), "-byte binary chunk"));
    const Json* normalized = member(a, "normalized");
    out.normalized = normalized != nullptr && normalized->is_boolean() && normalized->get<bool>();
    return out;
  }

  std::uint64_t element_size() const { return components * component_size(component_type); }

  Result<rw_io::ByteView> element(std::uint64_t i) const {
    if (i != 0 && i > (kU64Max - start) / stride) return Error(ErrorKind::Limit, "model import: an element offset overflows");
    const std::uint64_t first = i * stride + start;
    if (first > kU64Max - element_size()) return Error(ErrorKind::Limit, "model import: an element end overflows");
    const std::uint64_t end = first + element_size();
    if (end > data.size()) return Error(ErrorKind::Parse, cat("model import: ", label, " element ", i, " is past the binary chunk"));
    return data.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(element_size()));
  }

  Result<std::array<std::uint32_t, 4>> uints(std::uint64_t i) const {
    RW_TRY_ASSIGN(auto bytes, element(i));
    std::array<std::uint32_t, 4> out{};
    for (std::size_t c = 0; c < components; ++c) {
      switch (component_type) {
        case kUnsignedByte: out[c] = bytes[c]; break;
        case kUnsignedShort: out[c] = le::u16(bytes, 2 * c); break;
        case kUnsignedInt: out[c] = le::u32(bytes, 4 * c); break;
        default: break;
      }
    }
    return out;
  }

  Result<std::array<float, 4>> floats(std::uint64_t i) const {
    RW_TRY_ASSIGN(auto bytes, element(i));
    std::array<float, 4> out{};
    for (std::size_t c = 0; c < components; ++c) {
      switch (component_type) {
        case kUnsignedByte: {
          const auto v = static_cast<float>(bytes[c]);
          out[c] = normalized ? v / 255.0f : v;
          break;
        }
        case kUnsignedShort: {
          const auto v = static_cast<float>(le::u16(bytes, 2 * c));
          out[c] = normalized ? v / 65535.0f : v;
          break;
        }
        case kFloat: out[c] = le::f32(bytes, 4 * c); break;
        default: break;
      }
    }
    return out;
  }
};

struct Tables {
  rw_io::ByteView bin;
  const Json& views;
  const Json& accessors;

  Result<Accessor> accessor(std::uint64_t index) const { return Accessor::of(bin, views, accessors, index); }
};

// Each accessor is decoded once, on first use, and shared by every primitive
// and placement that names it. Callers check an accessor's element count
// against the import's budgets before asking for its values.
template <class T>
class Decoded {
 public:
  template <class Decode>
  Result<const std::vector<T>*> get(std::uint64_t index, Decode decode) {
    if (auto it = by_accessor_.find(index); it != by_accessor_.end()) return &it->second;
    RW_TRY_ASSIGN(std::vector<T> values, decode());
    return &by_accessor_.emplace(index, std::move(values)).first->second;
  }

 private:
  std::map<std::uint64_t, std::vector<T>> by_accessor_;
};

struct Decoders {
  Decoded<std::array<float, 3>> vec3;
  Decoded<std::array<float, 2>> vec2;
  Decoded<std::uint32_t> indices;
  Decoded<std::array<std::uint16_t, 4>> joints;
  Decoded<std::array<float, 4>> weights;
};

template <std::size_t N>
Status check_f32x(const Accessor& a, std::uint64_t index) {
  if (a.components != N)
    return schema(cat("model import: accessor ", index, " has ", a.components, " components, expected ", N));
  if (a.component_type != kFloat)
    return Error(ErrorKind::Unsupported, cat("model import: accessor ", index, " is not FLOAT; quantised geometry is not read"));
  return {};
}

template <std::size_t N>
Result<std::vector<std::array<float, N>>> decode_f32x(const Accessor& a) {
  std::vector<std::array<float, N>> out;
  out.reserve(static_cast<std::size_t>(a.count));
  for (std::uint64_t i = 0; i < a.count; ++i) {
    RW_TRY_ASSIGN(auto f, a.floats(i));
    std::array<float, N> group{};
    for (std::size_t c = 0; c < N; ++c) group[c] = f[c];
    out.push_back(group);
  }
  return out;
}

Status check_indices(const Accessor& a, std::uint64_t index) {
  if (a.components != 1) return schema(cat("model import: indices accessor ", index, " is not SCALAR"));
  if (a.component_type == kFloat)
    return Error(ErrorKind::Unsupported, cat("model import: indices accessor ", index, " is not an unsigned integer"));
  return {};
}

Result<std::vector<std::uint32_t>> decode_indices(const Accessor& a) {
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<std::size_t>(a.count));
  for (std::uint64_t i = 0; i < a.count; ++i) {
    RW_TRY_ASSIGN(auto u, a.uints(i));
    out.push_back(u[0]);
  }
  return out;
}

Result<Accessor> joints_accessor(const Tables& t, const Json* index, std::size_t n, const std::string& label) {
  if (!is_uint(index)) return schema(cat(label, ": skin data without JOINTS_0"));
  RW_TRY_ASSIGN(auto a, t.accessor(as_u64(*index)));
  if (a.components != 4) return schema(cat(label, ": JOINTS_0 is not VEC4"));
  if (a.component_type != kUnsignedByte && a.component_type != kUnsignedShort)
    return Error(ErrorKind::Unsupported, cat(label, ": JOINTS_0 is not an unsigned integer"));
  if (a.count != n) return schema(cat(label, ": JOINTS_0 has ", a.count, " entries, POSITION ", n));
  return a;
}

Result<std::vector<std::array<std::uint16_t, 4>>> decode_joints(const Accessor& a) {
  std::vector<std::array<std::uint16_t, 4>> out(static_cast<std::size_t>(a.count));
  for (std::size_t i = 0; i < out.size(); ++i) {
    RW_TRY_ASSIGN(auto u, a.uints(i));
    for (std::size_t c = 0; c < 4; ++c) out[i][c] = static_cast<std::uint16_t>(u[c]);
  }
  return out;
}

Result<Accessor> weights_accessor(const Tables& t, const Json* index, std::size_t n, const std::string& label) {
  if (!is_uint(index)) return schema(cat(label, ": skin data without WEIGHTS_0"));
  RW_TRY_ASSIGN(auto a, t.accessor(as_u64(*index)));
  if (a.components != 4) return schema(cat(label, ": WEIGHTS_0 is not VEC4"));
  if (a.component_type == kUnsignedInt)
    return Error(ErrorKind::Unsupported, cat(label, ": WEIGHTS_0 is not float or a normalised integer"));
  if (a.count != n) return schema(cat(label, ": WEIGHTS_0 has ", a.count, " entries, POSITION ", n));
  return a;
}

Result<std::vector<std::array<float, 4>>> decode_weights(const Accessor& a, const std::string& label) {
  std::vector<std::array<float, 4>> out(static_cast<std::size_t>(a.count));
  for (std::size_t i = 0; i < out.size(); ++i) {
    RW_TRY_ASSIGN(out[i], a.floats(i));
    for (float w : out[i])
      if (!std::isfinite(w) || w < 0.0f)
        return schema(cat(label, ": WEIGHTS_0 entry ", i, " holds ", show(w), ", which is not a weight"));
  }
  return out;
}

// ---- placement ----

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (std::size_t k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
      out[4 * r + c] = sum;
    }
  return out;
}

Vec3 normalize(const Vec3& v) {
  const float d = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (d <= 1e-20f || !std::isfinite(d)) return {0.0f, 0.0f, 1.0f};
  if (std::fabs(d - 1.0f) <= 1e-6f) return v;
  const float len = std::sqrt(d);
  return {v[0] / len, v[1] / len, v[2] / len};
}

Vec3 transform_point(const Mat4& m, const Vec3& p) {
  Vec3 out{};
  for (std::size_t r = 0; r < 3; ++r) out[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
  return out;
}

// A normal under the upper-left 3x3 block A: the inverse transpose of A,
// taken as the cofactor matrix with the sign of the determinant (the positive
// factor 1/|det| goes with the normalisation). A singular block keeps the
// cofactor direction.
Vec3 direction(const Mat4& m, const Vec3& v) {
  auto a = [&m](std::size_t r, std::size_t c) { return m[4 * r + c]; };
  float cof[3][3];
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
    }
  const float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
  const float sign = det < 0.0f ? -1.0f : 1.0f;
  Vec3 out{};
  for (std::size_t r = 0; r < 3; ++r) out[r] = sign * (cof[r][0] * v[0] + cof[r][1] * v[1] + cof[r][2] * v[2]);
  return normalize(out);
}

Result<Vec3> read_vec3(const Json* value) {
  Vec3 out{};
  if (value == nullptr) return out;
  if (!value->is_array()) return schema("model import: a node vector is not an array");
  for (std::size_t i = 0; i < 3 && i < value->size(); ++i) {
    auto f = finite_f32((*value)[i]);
    if (!f) return schema("model import: a node vector holds a non-number");
    out[i] = *f;
  }
  return out;
}

Result<Mat4> local_matrix(const Json& node) {
  if (const Json* matrix = member(node, "matrix"); matrix != nullptr && matrix->is_array()) {
    if (matrix->size() != 16) return schema("model import: a node matrix is not 16 numbers");
    Mat4 m{};
    for (std::size_t k = 0; k < 16; ++k) {
      auto f = finite_f32((*matrix)[k]);
      if (!f) return schema("model import: a node matrix holds a non-number");
      m[4 * (k % 4) + k / 4] = *f;  // stored column by column
    }
    return m;
  }
  RW_TRY_ASSIGN(auto t, read_vec3(member(node, "translation")));
  std::array<float, 4> q{0.0f, 0.0f, 0.0f, 1.0f};
  if (const Json* rotation = member(node, "rotation")) {
    if (!rotation->is_array()) return schema("model import: a node rotation is not an array");
    for (std::size_t i = 0; i < 4 && i < rotation->size(); ++i) {
      auto f = finite_f32((*rotation)[i]);
      if (!f) return schema("model import: a node rotation holds a non-number");
      q[i] = *f;
    }
  }
  // Exporters round their quaternions; a rotation must not scale. A zero
  // quaternion is left as it is and gives the identity.
  const double qq = static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                    static_cast<double>(q[2]) * q[2] + static_cast<double>(q[3]) * q[3];
  if (qq > 1e-20) {
    const double len = std::sqrt(qq);
    for (auto& c : q) c = static_cast<float>(c / len);
  }
  RW_TRY_ASSIGN(auto s, read_vec3(member(node, "scale")));
  for (auto& c : s)
    if (c == 0.0f) c = 1.0f;
  const auto [x, y, z, w] = q;
  const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                         {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                         {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  Mat4 m = kIdentity;
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t c = 0; c < 3; ++c) m[4 * row + c] = r[row][c] * s[c];
    m[4 * row + 3] = t[row];
  }
  return m;
}

struct Placed {
  Mat4 world;
  std::uint64_t mesh = 0;
  std::optional<std::uint64_t> skin;
};

struct Walk {
  const Json& nodes;
  std::vector<Placed> placed;
  std::size_t visits = 0;

  Status node(std::uint64_t index, const Mat4& parent, std::size_t depth) {
    if (depth > kMaxNodeDepth) return Error(ErrorKind::Limit, cat("model import: a node chain is deeper than ", kMaxNodeDepth));
    if (index >= nodes.size()) return schema(cat("model import: a scene names node ", index, ", which is not in the file"));
    if (++visits > kMaxNodeVisits)
      return Error(ErrorKind::Limit, cat("model import: the scene places more than ", kMaxNodeVisits, " nodes"));
    const Json& n = nodes[static_cast<std::size_t>(index)];
    RW_TRY_ASSIGN(auto local, local_matrix(n));
    const Mat4 world = multiply(parent, local);
    if (const Json* mesh = member(n, "mesh"); is_uint(mesh)) {
      const Json* skin = member(n, "skin");
      placed.push_back({world, as_u64(*mesh), is_uint(skin) ? std::optional(as_u64(*skin)) : std::nullopt});
    }
    if (const Json* children = member(n, "children"); children != nullptr && children->is_array()) {
      for (const Json& child : *children)
        if (!child.is_number_unsigned()) return schema("model import: a node's children hold a non-number");
      for (const Json& child : *children) RW_TRY(node(as_u64(child), world, depth + 1));
    }
    return {};
  }
};

std::vector<std::uint64_t> roots(const Json& root, const Json& nodes) {
  std::vector<std::uint64_t> out;
  if (const Json* scenes = array_or_null(root, "scenes"))
    for (const Json& scene : *scenes)
      if (const Json* list = member(scene, "nodes"); list != nullptr && list->is_array())
        for (const Json& entry : *list)
          if (entry.is_number_unsigned()) out.push_back(as_u64(entry));
  if (!out.empty()) return out;
  std::vector<bool> child(nodes.size(), false);
  for (const Json& n : nodes)
    if (const Json* children = member(n, "children"); children != nullptr && children->is_array())
      for (const Json& c : *children)
        if (c.is_number_unsigned() && as_u64(c) < nodes.size()) child[static_cast<std::size_t>(as_u64(c))] = true;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (!child[i]) out.push_back(i);
  return out;
}

// ---- skins and materials ----

Result<std::vector<std::string>> skin_joint_names(const Json& root, std::uint64_t skin, const Json& nodes) {
  const Json* skins = array_or_null(root, "skins");
  if (skins == nullptr) return schema(cat("model import: a node names skin ", skin, ", but the file has no skins"));
  if (skin >= skins->size()) return schema(cat("model import: skin ", skin, " is not in the file"));
  const Json* joints = member((*skins)[static_cast<std::size_t>(skin)], "joints");
  if (joints == nullptr || !joints->is_array()) return schema(cat("model import: skin ", skin, " names no joints"));
  if (joints->size() > kMaxBones)
    return Error(ErrorKind::Limit, cat("model import: skin ", skin, " has ", joints->size(), " joints, over the ", kMaxBones,
                                       " the engine allows for animated mesh computation"));
  std::vector<std::string> names;
  for (std::size_t k = 0; k < joints->size(); ++k) {
    const Json& j = (*joints)[k];
    const Json* name = j.is_number_unsigned() && as_u64(j) < nodes.size()
                           ? member(nodes[static_cast<std::size_t>(as_u64(j))], "name")
                           : nullptr;
    names.push_back(name != nullptr && name->is_string() ? name->get<std::string>() : cat("joint_", k));
  }
  return names;
}

// The element `key` of the top-level array `table` that an unsigned member
// `link` of `from` names.
const Json* follow(const Json& root, const Json* from, std::string_view link, std::string_view table) {
  if (from == nullptr) return nullptr;
  const Json* index = member(*from, link);
  const Json* list = array_or_null(root, table);
  if (!is_uint(index) || list == nullptr || as_u64(*index) >= list->size()) return nullptr;
  return &(*list)[static_cast<std::size_t>(as_u64(*index))];
}

const std::string* text_member(const Json* object, std::string_view key) {
  const Json* v = object != nullptr ? member(*object, key) : nullptr;
  return v != nullptr && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

std::optional<std::string> material_texture(const Json& root, const Json& primitive, std::vector<std::string>& warnings) {
  const Json* material = follow(root, &primitive, "material", "materials");
  if (material == nullptr) return std::nullopt;
  const Json* pbr = member(*material, "pbrMetallicRoughness");
  const Json* base = pbr != nullptr ? member(*pbr, "baseColorTexture") : nullptr;
  const Json* image = follow(root, follow(root, base, "index", "textures"), "source", "images");
  const std::string* text = text_member(image, "name");
  if (text == nullptr) text = text_member(image, "uri");
  if (text == nullptr) text = text_member(material, "name");
  if (text == nullptr) {
    warnings.emplace_back("a material names no texture: the imported submesh draws with the default");
    return std::nullopt;
  }
  return texture_stem(*text);
}

// ---- primitives ----

const Json* attribute(const Json& attributes, std::string_view key) {
  const Json* v = member(attributes, key);
  return is_uint(v) ? v : nullptr;
}

template <class T>
Result<T> in_context(Result<T> r, const std::string& line) {
  if (r.ok()) return r;
  return std::move(r).error().context(line);
}

struct Header {
  const Json& root;
  const Tables& tables;
  bool own_axes = false;
};

template <class T>
Result<T> labelled(Result<T> r, const std::string& label, std::string_view what) {
  return in_context(std::move(r), cat(label, ": ", what));
}

Result<ImportSubMesh> assemble(const Header& h, Decoders& decoded, const Json& primitive,
                               const Placed& placed, const std::vector<std::string>& joints, const std::string& label,
                               std::vector<std::string>& warnings) {
  const Json* attributes = member(primitive, "attributes");
  if (attributes == nullptr || !attributes->is_object()) return schema(cat(label, ": no attributes"));
  const Json* position = attribute(*attributes, "POSITION");
  if (position == nullptr) return schema(cat(label, ": no POSITION attribute"));
  const std::uint64_t position_index = as_u64(*position);
  RW_TRY_ASSIGN(auto position_accessor, labelled(h.tables.accessor(position_index), label, "POSITION"));
  RW_TRY(labelled(check_f32x<3>(position_accessor, position_index), label, "POSITION"));
  if (position_accessor.count == 0) return schema(cat(label, ": POSITION is empty"));
  if (position_accessor.count > kMaxVertices)
    return Error(ErrorKind::Limit,
                 cat(label, ": ", position_accessor.count, " vertices, over the game's 16-bit index cap ", kMaxVertices));
  const auto n = static_cast<std::size_t>(position_accessor.count);

  RW_TRY_ASSIGN(const auto* positions, decoded.vec3.get(position_index, [&] { return decode_f32x<3>(position_accessor); }));

  const Json* normal = attribute(*attributes, "NORMAL");
  if (normal == nullptr) return Error(ErrorKind::Unsupported, cat(label, ": no NORMAL attribute; export the mesh with normals"));
  RW_TRY_ASSIGN(auto normal_accessor, labelled(h.tables.accessor(as_u64(*normal)), label, "NORMAL"));
  RW_TRY(labelled(check_f32x<3>(normal_accessor, as_u64(*normal)), label, "NORMAL"));
  if (normal_accessor.count != n) return schema(cat(label, ": NORMAL has ", normal_accessor.count, " entries, POSITION ", n));
  RW_TRY_ASSIGN(const auto* normals, decoded.vec3.get(as_u64(*normal), [&] { return decode_f32x<3>(normal_accessor); }));

  const std::vector<std::array<float, 2>>* uvs = nullptr;
  if (const Json* uv = attribute(*attributes, "TEXCOORD_0")) {
    RW_TRY_ASSIGN(auto uv_accessor, labelled(h.tables.accessor(as_u64(*uv)), label, "TEXCOORD_0"));
    RW_TRY(labelled(check_f32x<2>(uv_accessor, as_u64(*uv)), label, "TEXCOORD_0"));
    if (uv_accessor.count != n) return schema(cat(label, ": TEXCOORD_0 has ", uv_accessor.count, " entries, POSITION ", n));
    RW_TRY_ASSIGN(uvs, decoded.vec2.get(as_u64(*uv), [&] { return decode_f32x<2>(uv_accessor); }));
  } else {
    warnings.push_back(cat(label, ": no TEXCOORD_0, the vertices have uv 0,0"));
  }

  ImportSubMesh s;
  if (const Json* indices = member(primitive, "indices"); is_uint(indices)) {
    RW_TRY_ASSIGN(auto index_accessor, labelled(h.tables.accessor(as_u64(*indices)), label, "indices"));
    RW_TRY(labelled(check_indices(index_accessor, as_u64(*indices)), label, "indices"));
    RW_TRY_ASSIGN(const auto* list, decoded.indices.get(as_u64(*indices), [&] { return decode_indices(index_accessor); }));
    s.indices = *list;
    if (s.indices.size() % 3 != 0) return schema(cat(label, ": ", s.indices.size(), " indices are not a whole number of triangles"));
    for (std::uint32_t i : s.indices)
      if (i >= n) return schema(cat(label, ": index ", i, " is past the ", n, " vertices"));
  } else {
    s.indices.resize(n);
    for (std::size_t i = 0; i < n; ++i) s.indices[i] = static_cast<std::uint32_t>(i);
  }

  const std::vector<std::array<std::uint16_t, 4>>* joint_numbers = nullptr;
  const std::vector<std::array<float, 4>>* weights = nullptr;
  const Json* joints_attr = attribute(*attributes, "JOINTS_0");
  const Json* weights_attr = attribute(*attributes, "WEIGHTS_0");
  if (joints_attr != nullptr || weights_attr != nullptr) {
    if (joints.empty()) return schema(cat(label, ": the primitive carries skin data but its node names no skin"));
    RW_TRY_ASSIGN(auto ja, joints_accessor(h.tables, joints_attr, n, label));
    RW_TRY_ASSIGN(auto wa, weights_accessor(h.tables, weights_attr, n, label));
    RW_TRY_ASSIGN(joint_numbers, decoded.joints.get(as_u64(*joints_attr), [&] { return decode_joints(ja); }));
    RW_TRY_ASSIGN(weights, decoded.weights.get(as_u64(*weights_attr), [&] { return decode_weights(wa, label); }));
    for (std::size_t v = 0; v < n; ++v)
      for (std::size_t k = 0; k < 4; ++k)
        if ((*weights)[v][k] > 0.0f && (*joint_numbers)[v][k] >= joints.size())
          return schema(cat(label, ": vertex ", v, " weights joint ", (*joint_numbers)[v][k], ", past the skin's ",
                            joints.size(), " joints"));
    s.joint_names = joints;
  }

  const bool place = placed.world != kIdentity;
  s.vertices.resize(n);
  for (std::size_t v = 0; v < n; ++v) {
    ImportVertex& out = s.vertices[v];
    for (float f : (*positions)[v])
      if (!std::isfinite(f)) return schema(cat(label, ": vertex ", v, " has a non-finite coordinate"));
    for (float f : (*normals)[v])
      if (!std::isfinite(f)) return schema(cat(label, ": vertex ", v, " has a non-finite coordinate"));
    out.position = (*positions)[v];
    out.normal = normalize((*normals)[v]);
    if (uvs != nullptr) out.uv = (*uvs)[v];
    if (joint_numbers != nullptr) {
      out.joints = (*joint_numbers)[v];
      out.weights = (*weights)[v];
    }
    if (place) {
      out.position = transform_point(placed.world, out.position);
      out.normal = direction(placed.world, out.normal);
    }
    if (!h.own_axes) {
      std::swap(out.position[1], out.position[2]);
      std::swap(out.normal[1], out.normal[2]);
    }
  }
  s.texture = material_texture(h.root, primitive, warnings);
  return s;
}

// The vertices and indices that the placed meshes will produce, from the
// accessors' element counts alone, checked against the import's budgets
// before anything is decoded. What the count cannot tell (a missing or
// broken accessor) is left for the assembly to report.
Status check_budgets(const Tables& tables, const Json& meshes, const std::vector<Placed>& placed) {
  std::uint64_t vertices = 0;
  std::uint64_t indices = 0;
  std::size_t submeshes = 0;
  for (const Placed& p : placed) {
    if (p.mesh >= meshes.size()) continue;
    const Json* primitives = member(meshes[static_cast<std::size_t>(p.mesh)], "primitives");
    if (primitives == nullptr || !primitives->is_array()) continue;
    for (const Json& primitive : *primitives) {
      // The assembly refuses more submeshes than this by itself.
      if (++submeshes > kMaxSubmeshes) return {};
      const Json* attributes = member(primitive, "attributes");
      const Json* position = attributes != nullptr && attributes->is_object() ? attribute(*attributes, "POSITION") : nullptr;
      if (position == nullptr) continue;
      auto a = tables.accessor(as_u64(*position));
      if (!a.ok()) continue;
      std::uint64_t n = a->count;
      std::uint64_t k = n;
      if (const Json* list = member(primitive, "indices"); is_uint(list)) {
        auto ia = tables.accessor(as_u64(*list));
        if (ia.ok()) k = ia->count;
      }
      if (n > kMaxImportVertices - vertices)
        return Error(ErrorKind::Limit, cat("model import: the placed meshes hold more than the import's budget of ",
                                           kMaxImportVertices, " vertices"));
      if (k > kMaxImportIndices - indices)
        return Error(ErrorKind::Limit, cat("model import: the placed meshes hold more than the import's budget of ",
                                           kMaxImportIndices, " indices"));
      vertices += n;
      indices += k;
    }
  }
  return {};
}

}  // namespace

bool ImportModel::is_skinned() const {
  for (const auto& s : submeshes)
    if (!s.joint_names.empty()) return true;
  return false;
}

std::vector<std::string> ImportModel::joint_names() const {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto& s : submeshes)
    for (const auto& name : s.joint_names)
      if (seen.insert(name).second) out.push_back(name);
  return out;
}

std::size_t ImportModel::vertex_count() const {
  std::size_t n = 0;
  for (const auto& s : submeshes) n += s.vertices.size();
  return n;
}

std::size_t ImportModel::triangle_count() const {
  std::size_t n = 0;
  for (const auto& s : submeshes) n += s.indices.size() / 3;
  return n;
}

std::string texture_stem(std::string_view text) {
  const auto slash = text.find_last_of("/\\");
  if (slash != std::string_view::npos) text.remove_prefix(slash + 1);
  if (const auto dot = text.rfind('.'); dot != std::string_view::npos) text = text.substr(0, dot);
  std::string out;
  bool in_multibyte = false;
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    // The continuation bytes of a UTF-8 character add nothing to its '_'.
    if (b >= 0x80 && b < 0xC0 && in_multibyte) continue;
    in_multibyte = b >= 0xC0;
    if (b >= 'A' && b <= 'Z') out += static_cast<char>(b - 'A' + 'a');
    else if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || b == '-') out += static_cast<char>(b);
    else out += '_';
  }
  if (out.size() > 63) out.resize(63);
  const auto first = out.find_first_not_of('_');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of('_') - first + 1);
}

Result<ImportModel> read_model(rw_io::ByteView bytes) {
  auto chunks = split_container(bytes);
  if (!chunks.ok()) return std::move(chunks).error().context("model import: glb container");
  Json root;
  try {
    root = Json::parse(chunks->json.begin(), chunks->json.end());
  } catch (const std::exception& e) {
    return Error(ErrorKind::Parse, {"model import: glb JSON chunk", e.what()});
  }
  const Json* asset = member(root, "asset");
  if (asset == nullptr) return schema("model import: glb has no asset");
  const std::string* version = text_member(asset, "version");
  if (version == nullptr || version->size() < 2 || version->compare(0, 2, "2.") != 0)
    return Error(ErrorKind::Unsupported,
                 cat("model import: glTF version '", version != nullptr ? *version : std::string(), "' is not 2.x"));
  if (const Json* required = array_or_null(root, "extensionsRequired")) {
    std::string names;
    for (const Json& e : *required)
      if (e.is_string()) names += (names.empty() ? "" : ", ") + e.get<std::string>();
    if (!names.empty())
      return Error(ErrorKind::Unsupported, cat("model import: the file requires the extension(s) ", names,
                                               ", which this build does not read; export without them"));
  }
  const std::string* schema_name = text_member(member(*asset, "extras"), "rw_schema");
  const Json empty = Json::array();
  const Json* accessors = array_or_null(root, "accessors");
  const Json* views = array_or_null(root, "bufferViews");
  const Json* nodes_or_null = array_or_null(root, "nodes");
  const Json& nodes = nodes_or_null != nullptr ? *nodes_or_null : empty;
  auto meshes = array(root, "meshes");
  if (!meshes.ok()) return std::move(meshes).error().context("model import: the file has no meshes");

  const Tables tables{chunks->bin, views != nullptr ? *views : empty, accessors != nullptr ? *accessors : empty};
  const Header header{root, tables, schema_name != nullptr && *schema_name == kHdMeshSchema};

  Walk walk{nodes, {}, 0};
  for (std::uint64_t r : roots(root, nodes)) RW_TRY(walk.node(r, kIdentity, 0));
  if (walk.placed.empty()) return schema("model import: no node places a mesh");

  RW_TRY(check_budgets(tables, **meshes, walk.placed));
  ImportModel model;
  Decoders decoded;
  for (const Placed& placed : walk.placed) {
    if (placed.mesh >= (*meshes)->size())
      return schema(cat("model import: a node names mesh ", placed.mesh, ", which the file does not hold"));
    const Json& mesh = (**meshes)[static_cast<std::size_t>(placed.mesh)];
    const std::string* name_text = text_member(&mesh, "name");
    const std::string name = name_text != nullptr ? *name_text : "mesh";
    std::vector<std::string> joints;
    if (placed.skin) {
      RW_TRY_ASSIGN(joints, skin_joint_names(root, *placed.skin, nodes));
    }
    const Json* primitives = member(mesh, "primitives");
    if (primitives == nullptr || !primitives->is_array()) return schema(cat("model import: mesh '", name, "' has no primitives"));
    for (std::size_t p = 0; p < primitives->size(); ++p) {
      if (model.submeshes.size() >= kMaxSubmeshes)
        return Error(ErrorKind::Limit, cat("model import: more than ", kMaxSubmeshes, " submeshes"));
      const Json& primitive = (*primitives)[p];
      if (const Json* mode = member(primitive, "mode"); is_uint(mode) && as_u64(*mode) != kTriangles)
        return Error(ErrorKind::Unsupported, cat("model import: mesh '", name, "' primitive ", p, " has mode ", as_u64(*mode),
                                                 "; only triangles (", kTriangles, ") are read"));
      const std::string label = cat("model import: mesh '", name, "' primitive ", p);
      RW_TRY_ASSIGN(auto s, assemble(header, decoded, primitive, placed, joints, label, model.warnings));
      s.name = name;
      model.submeshes.push_back(std::move(s));
    }
  }
  if (model.submeshes.empty()) return schema("model import: the meshes hold no primitives");
  return model;
}

}  // namespace rw_assets::modelimport
