#include "rw/assets/hdmesh.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "gltf_json.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"

namespace rw_assets {

namespace le = rw_core::le;
namespace {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;
using rw_core::Status;
using gltf::Json;
using gltf::is_uint;
using gltf::member;
using gltf::uint_or_zero;
using Vec3f = std::array<float, 3>;
using Bounds = std::array<Vec3f, 2>;

constexpr std::uint32_t kMagic = 0x46546C67;    // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kVertexTarget = 34962;
constexpr std::uint32_t kIndexTarget = 34963;
constexpr std::uint32_t kFloat = 5126;
constexpr std::uint32_t kUnsignedByte = 5121;
constexpr std::uint32_t kUnsignedInt = 5125;

// Per-axis minimum and maximum; NaN coordinates are passed over and an axis
// that no value reached is 0 on both corners.
Bounds min_max(std::span<const HdSubMesh> submeshes) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  Bounds b{{{inf, inf, inf}, {-inf, -inf, -inf}}};
  for (const auto& s : submeshes)
    for (const auto& v : s.vertices)
      for (std::size_t a = 0; a < 3; ++a) {
        const float c = v.position[a];
        if (c < b[0][a]) b[0][a] = c;
        if (c > b[1][a]) b[1][a] = c;
      }
  for (std::size_t a = 0; a < 3; ++a)
    if (b[0][a] > b[1][a]) b[0][a] = b[1][a] = 0.0f;
  return b;
}

// Whole triangles of in-range indices, and joints that name bones.
Status check_submesh(const HdSubMesh& s, std::size_t bones) {
  if (s.indices.size() % 3 != 0) return Error(ErrorKind::Schema, cat("hd glb index count ", s.indices.size(), " is not a multiple of 3"));
  for (std::uint32_t i : s.indices)
    if (i >= s.vertices.size())
      return Error(ErrorKind::Schema, cat("hd glb index ", i, " is not below the vertex count ", s.vertices.size()));
  if (s.skin)
    for (const auto& entry : *s.skin)
      for (std::uint8_t j : entry.joints)
        if (j >= bones) return Error(ErrorKind::Schema, cat("hd glb joint ", j, " is not below the bone count ", bones));
  return {};
}

// ---- reading ----

const Json* array(const Json& doc, std::string_view key) {
  const Json* v = member(doc, key);
  return v != nullptr && v->is_array() ? v : nullptr;
}

Result<std::uint64_t> attr(const Json& attributes, std::string_view key) {
  const Json* v = member(attributes, key);
  if (!is_uint(v)) return Error(ErrorKind::Schema, cat("hd glb primitive has no ", key, " accessor"));
  return v->get<std::uint64_t>();
}

Result<std::uint64_t> prim_index(const Json& primitive) {
  const Json* v = member(primitive, "indices");
  if (!is_uint(v)) return Error(ErrorKind::Schema, "hd glb primitive has no indices");
  return v->get<std::uint64_t>();
}

struct Tables {
  const std::vector<std::uint8_t>& bin;
  const Json& views;
  const Json& accessors;
};

Result<rw_io::ByteView> accessor_bytes(const Tables& t, std::uint64_t index, std::uint64_t size) {
  if (index >= t.accessors.size()) return Error(ErrorKind::Schema, cat("hd glb accessor ", index, " is out of range"));
  const Json& accessor = t.accessors[static_cast<std::size_t>(index)];
  const Json* view_index = member(accessor, "bufferView");
  if (!is_uint(view_index)) return Error(ErrorKind::Schema, "hd glb accessor has no bufferView");
  const Json* count_value = member(accessor, "count");
  if (!is_uint(count_value)) return Error(ErrorKind::Schema, "hd glb accessor has no count");
  const auto view = view_index->get<std::uint64_t>();
  const auto count = count_value->get<std::uint64_t>();
  if (view >= t.views.size())
    return Error(ErrorKind::Schema, cat("hd glb accessor ", index, " bufferView ", view, " absent"));
  const Json& v = t.views[static_cast<std::size_t>(view)];
  const std::uint64_t length = uint_or_zero(v, "byteLength");
  const std::uint64_t offset = uint_or_zero(v, "byteOffset");
  if (count > std::numeric_limits<std::uint64_t>::max() / size)
    return Error(ErrorKind::Limit, "hd glb accessor byte count overflows");
  if (length != count * size)
    return Error(ErrorKind::Schema, cat("hd glb accessor ", index, " declares ", count, " elements (", count * size,
                                        " bytes) but its bufferView holds ", length));
  if (offset > std::numeric_limits<std::uint64_t>::max() - length)
    return Error(ErrorKind::Limit, "hd glb accessor slice overflows");
  const std::uint64_t end = offset + length;
  if (end > t.bin.size())
    return Error(ErrorKind::Parse, cat("hd glb accessor ", index, " slice ", offset, "..", end, " is out of the binary chunk"));
  return rw_io::ByteView(t.bin).subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

// Element `k` of a slice of tightly packed little-endian elements.
template <class T, std::size_t N>
void decode(rw_io::ByteView slice, std::size_t k, std::array<T, N>& out) {
  std::size_t at = k * sizeof(T) * N;
  for (auto& value : out) {
    if constexpr (sizeof(T) == 1) {
      value = slice[at];
    } else {
      value = le::f32(slice, at);
    }
    at += sizeof(T);
  }
}

std::optional<Bounds> source_bounds(const Json& doc) {
  const Json* asset = member(doc, "asset");
  const Json* extras = asset != nullptr ? member(*asset, "extras") : nullptr;
  const Json* b = extras != nullptr ? member(*extras, "rw_source_bounds") : nullptr;
  if (b == nullptr || !b->is_array() || b->size() < 2) return std::nullopt;
  Bounds out{};
  for (std::size_t corner = 0; corner < 2; ++corner) {
    const Json& point = (*b)[corner];
    if (!point.is_array() || point.size() != 3) return std::nullopt;
    for (std::size_t a = 0; a < 3; ++a) {
      const auto f = gltf::finite_f32(point[a]);
      if (!f) return std::nullopt;
      out[corner][a] = *f;
    }
  }
  return out;
}

std::optional<std::string> texture_of(const Json& primitive, const Json* materials) {
  const Json* k = member(primitive, "material");
  if (!is_uint(k) || materials == nullptr || k->get<std::uint64_t>() >= materials->size()) return std::nullopt;
  const Json& material = (*materials)[static_cast<std::size_t>(k->get<std::uint64_t>())];
  const Json* extras = member(material, "extras");
  if (const Json* t = extras != nullptr ? member(*extras, "rw_texture") : nullptr; t != nullptr) {
    if (t->is_string()) return t->get<std::string>();
    // The writer marks a submesh without texture so; its name is then only a label.
    if (t->is_null()) return std::nullopt;
  }
  if (const Json* n = member(material, "name"); n != nullptr && n->is_string()) return n->get<std::string>();
  return std::nullopt;
}

std::vector<HdBone> bones_of(const Json& doc) {
  const Json* skins = array(doc, "skins");
  if (skins == nullptr || skins->empty()) return {};
  const Json* joints = member((*skins)[0], "joints");
  if (joints == nullptr || !joints->is_array()) return {};
  const Json* nodes = array(doc, "nodes");
  std::vector<HdBone> bones;
  bones.reserve(joints->size());
  for (const Json& j : *joints) {
    HdBone bone{"bone"};
    if (nodes != nullptr && j.is_number_unsigned() && j.get<std::uint64_t>() < nodes->size()) {
      const Json* name = member((*nodes)[static_cast<std::size_t>(j.get<std::uint64_t>())], "name");
      if (name != nullptr && name->is_string()) bone.name = name->get<std::string>();
    }
    bones.push_back(std::move(bone));
  }
  return bones;
}

Result<HdSubMesh> read_primitive(const Tables& t, const Json& primitive, const Json* materials, std::size_t bones) {
  const Json* attributes = member(primitive, "attributes");
  if (attributes == nullptr) return Error(ErrorKind::Schema, "hd glb primitive has no attributes");
  RW_TRY_ASSIGN(auto position_index, attr(*attributes, "POSITION"));
  RW_TRY_ASSIGN(auto positions, accessor_bytes(t, position_index, 12));
  RW_TRY_ASSIGN(auto normal_index, attr(*attributes, "NORMAL"));
  RW_TRY_ASSIGN(auto normals, accessor_bytes(t, normal_index, 12));
  RW_TRY_ASSIGN(auto uv_index, attr(*attributes, "TEXCOORD_0"));
  RW_TRY_ASSIGN(auto uvs, accessor_bytes(t, uv_index, 8));
  RW_TRY_ASSIGN(auto index_accessor, prim_index(primitive));
  RW_TRY_ASSIGN(auto indices, accessor_bytes(t, index_accessor, 4));
  // Each slice was checked to hold whole elements; they decode straight into the submesh.
  const std::size_t n = positions.size() / 12;
  if (normals.size() / 12 != n || uvs.size() / 8 != n)
    return Error(ErrorKind::Schema, "hd glb primitive POSITION/NORMAL/TEXCOORD_0 counts differ");
  HdSubMesh s;
  s.indices.resize(indices.size() / 4);
  for (std::size_t i = 0; i < s.indices.size(); ++i) s.indices[i] = le::u32(indices, 4 * i);
  s.vertices.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    decode(positions, i, s.vertices[i].position);
    decode(normals, i, s.vertices[i].normal);
    decode(uvs, i, s.vertices[i].uv);
  }

  if (is_uint(member(*attributes, "JOINTS_0"))) {
    RW_TRY_ASSIGN(auto joints_index, attr(*attributes, "JOINTS_0"));
    RW_TRY_ASSIGN(auto weights_index, attr(*attributes, "WEIGHTS_0"));
    RW_TRY_ASSIGN(auto joints, accessor_bytes(t, joints_index, 4));
    RW_TRY_ASSIGN(auto weights, accessor_bytes(t, weights_index, 16));
    if (joints.size() / 4 != n || weights.size() / 16 != n)
      return Error(ErrorKind::Schema, "hd glb skin attribute counts differ from POSITION");
    auto& skin = s.skin.emplace(n);
    for (std::size_t i = 0; i < n; ++i) {
      decode(joints, i, skin[i].joints);
      decode(weights, i, skin[i].weights);
    }
  }
  RW_TRY(check_submesh(s, bones));
  s.texture = texture_of(primitive, materials);
  return s;
}

// ---- writing ----

void pad4(std::vector<std::uint8_t>& b, std::uint8_t fill) {
  while (b.size() % 4 != 0) b.push_back(fill);
}

std::uint64_t padded(std::uint64_t n) { return (n + 3) / 4 * 4; }

Json vec3(const Vec3f& v) {
  return Json::array({static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])});
}

// The binary buffer with its buffer views and accessors, in order of addition.
struct Bin {
  std::vector<std::uint8_t> data;
  Json views = Json::array();
  Json accessors = Json::array();

  // Appends one tightly packed block and its view and accessor; gives the
  // accessor's index.
  std::size_t add(const std::vector<std::uint8_t>& block, std::uint32_t target, std::uint32_t component,
                  const char* type, std::size_t count, const Bounds* bounds = nullptr) {
    pad4(data, 0);
    views.push_back(Json{{"buffer", 0}, {"byteLength", block.size()}, {"byteOffset", data.size()}, {"target", target}});
    data.insert(data.end(), block.begin(), block.end());
    Json accessor{{"bufferView", views.size() - 1}, {"componentType", component}, {"count", count}, {"type", type}};
    if (bounds != nullptr) {
      accessor["min"] = vec3((*bounds)[0]);
      accessor["max"] = vec3((*bounds)[1]);
    }
    accessors.push_back(std::move(accessor));
    return accessors.size() - 1;
  }
};

template <class Each>
std::vector<std::uint8_t> pack(std::size_t count, std::size_t element_size, Each each) {
  le::Writer w(count * element_size);
  for (std::size_t i = 0; i < count; ++i) each(w, i);
  return w.take();
}

// A submesh whose skin has an entry for each of its vertices; only such a
// skin is written.
bool complete_skin(const HdSubMesh& s) { return s.skin && !s.skin->empty() && s.skin->size() == s.vertices.size(); }

// The mesh is skinned when it has bones and any submesh has a skin; rigid
// submeshes of a skinned mesh are written without joints and weights.
bool skinned(const HdMesh& mesh) {
  if (mesh.bones.empty()) return false;
  for (const auto& s : mesh.submeshes)
    if (s.skin && !s.skin->empty()) return true;
  return false;
}

// The padded binary length, refused before anything is built when the
// container's 32-bit lengths could not hold it.
Status check_binary_size(const HdMesh& mesh, bool skin) {
  std::uint64_t n = 0;
  for (const auto& s : mesh.submeshes) {
    const std::uint64_t v = s.vertices.size();
    const bool joints = skin && complete_skin(s);
    n += padded(v * 12) * 2 + padded(v * 8) + (joints ? padded(v * 4) + padded(v * 16) : 0) + padded(s.indices.size() * 4ull);
    if (n > std::numeric_limits<std::uint32_t>::max())
      return Error(ErrorKind::Limit, "hd glb binary data exceeds the container's 32-bit lengths");
  }
  return {};
}

std::vector<std::uint8_t> encode_container(const std::string& json, std::vector<std::uint8_t> bin) {
  std::vector<std::uint8_t> text(json.begin(), json.end());
  pad4(text, 0x20);
  pad4(bin, 0);
  le::Writer w(28 + text.size() + bin.size());
  w.u32(kMagic);
  w.u32(kVersion);
  w.u32(static_cast<std::uint32_t>(28 + text.size() + bin.size()));
  w.u32(static_cast<std::uint32_t>(text.size()));
  w.u32(kJsonChunk);
  w.bytes(text);
  w.u32(static_cast<std::uint32_t>(bin.size()));
  w.u32(kBinChunk);
  w.bytes(bin);
  return w.take();
}

}  // namespace

Result<GlbChunks> split_container(rw_io::ByteView bytes) {
  const std::size_t n = bytes.size();
  if (n < 12) return Error(ErrorKind::Parse, "hd glb is shorter than its header");
  const std::uint32_t magic = le::u32(bytes, 0);
  if (magic != kMagic)
    return Error(ErrorKind::Parse, cat("hd glb magic 0x", rw_core::hex_padded(magic, 8), " is not 'glTF'"));
  const std::uint32_t version = le::u32(bytes, 4);
  if (version != kVersion)
    return Error(ErrorKind::Unsupported, cat("hd glb version ", version, ", only ", kVersion, " is read"));
  const std::uint64_t declared = le::u32(bytes, 8);
  if (declared > n) return Error(ErrorKind::Parse, cat("hd glb declares ", declared, " bytes but only ", n, " are present"));
  if (declared < 20) return Error(ErrorKind::Parse, "hd glb has no JSON chunk");

  std::optional<rw_io::ByteView> json;
  rw_io::ByteView bin;
  std::uint64_t at = 12;
  while (declared - at >= 8) {
    if (at + 8 > n) return Error(ErrorKind::Parse, "hd glb read past its end");
    const std::uint64_t length = le::u32(bytes, static_cast<std::size_t>(at));
    const std::uint32_t type = le::u32(bytes, static_cast<std::size_t>(at + 4));
    at += 8;
    if (length > n - at) return Error(ErrorKind::Parse, "hd glb chunk runs past the container");
    const auto data = bytes.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
    if (type == kJsonChunk) json = data;
    if (type == kBinChunk) bin = data;
    at += length;
    if (at > declared) break;
  }
  if (!json) return Error(ErrorKind::Parse, "hd glb has no JSON chunk");
  return GlbChunks{{json->begin(), json->end()}, {bin.begin(), bin.end()}};
}

Result<HdMesh> read_glb(rw_io::ByteView bytes) {
  RW_TRY_ASSIGN(auto chunks, split_container(bytes));
  Json doc;
  try {
    doc = Json::parse(chunks.json.begin(), chunks.json.end());
  } catch (const std::exception& e) {
    return Error(ErrorKind::Parse, {"hd glb JSON chunk", e.what()});
  }

  const Json* asset = member(doc, "asset");
  const Json* extras = asset != nullptr ? member(*asset, "extras") : nullptr;
  const Json* schema = extras != nullptr ? member(*extras, "rw_schema") : nullptr;
  if (schema == nullptr || !schema->is_string())
    return Error(ErrorKind::Schema, "hd glb carries no asset.extras.rw_schema");
  if (schema->get_ref<const std::string&>() != kHdMeshSchema)
    return Error(ErrorKind::Schema,
                 cat("hd glb schema '", schema->get_ref<const std::string&>(), "' is not '", kHdMeshSchema, "'"));

  const Json* tables[3] = {};
  const char* keys[3] = {"accessors", "bufferViews", "meshes"};
  for (std::size_t i = 0; i < 3; ++i) {
    tables[i] = array(doc, keys[i]);
    if (tables[i] == nullptr) return Error(ErrorKind::Schema, cat("hd glb has no ", keys[i], " array"));
  }
  const Tables t{chunks.bin, *tables[1], *tables[0]};
  const Json* materials = array(doc, "materials");

  HdMesh mesh;
  mesh.bones = bones_of(doc);
  for (const Json& m : *tables[2]) {
    const Json* primitives = member(m, "primitives");
    if (primitives == nullptr || !primitives->is_array()) return Error(ErrorKind::Schema, "hd glb mesh has no primitives");
    for (const Json& p : *primitives) {
      RW_TRY_ASSIGN(auto s, read_primitive(t, p, materials, mesh.bones.size()));
      mesh.submeshes.push_back(std::move(s));
    }
  }
  mesh.bounds = source_bounds(doc).value_or(min_max(mesh.submeshes));
  return mesh;
}

Result<std::vector<std::uint8_t>> write_glb(const HdMesh& mesh) {
  const bool skin = skinned(mesh);
  // Skin data that is not written is not checked either.
  for (const auto& s : mesh.submeshes)
    RW_TRY(check_submesh(s, skin && complete_skin(s) ? mesh.bones.size() : std::numeric_limits<std::size_t>::max()));
  RW_TRY(check_binary_size(mesh, skin));

  Bin bin;
  Json primitives = Json::array();
  Json materials = Json::array();
  for (std::size_t i = 0; i < mesh.submeshes.size(); ++i) {
    const HdSubMesh& s = mesh.submeshes[i];
    const auto& v = s.vertices;
    const Bounds bounds = min_max(std::span(&s, 1));
    Json attributes;
    attributes["POSITION"] = bin.add(pack(v.size(), 12, [&v](le::Writer& w, std::size_t k) { for (float f : v[k].position) w.f32(f); }),
                                     kVertexTarget, kFloat, "VEC3", v.size(), &bounds);
    attributes["NORMAL"] = bin.add(pack(v.size(), 12, [&v](le::Writer& w, std::size_t k) { for (float f : v[k].normal) w.f32(f); }),
                                   kVertexTarget, kFloat, "VEC3", v.size());
    attributes["TEXCOORD_0"] = bin.add(pack(v.size(), 8, [&v](le::Writer& w, std::size_t k) { for (float f : v[k].uv) w.f32(f); }),
                                       kVertexTarget, kFloat, "VEC2", v.size());
    if (skin && complete_skin(s)) {
      const auto& k = *s.skin;
      attributes["JOINTS_0"] = bin.add(pack(k.size(), 4, [&k](le::Writer& w, std::size_t e) { w.bytes(k[e].joints); }),
                                       kVertexTarget, kUnsignedByte, "VEC4", k.size());
      attributes["WEIGHTS_0"] = bin.add(pack(k.size(), 16, [&k](le::Writer& w, std::size_t e) { for (float f : k[e].weights) w.f32(f); }),
                                        kVertexTarget, kFloat, "VEC4", k.size());
    }
    const auto& ix = s.indices;
    const std::size_t indices = bin.add(pack(ix.size(), 4, [&ix](le::Writer& w, std::size_t e) { w.u32(ix[e]); }),
                                        kIndexTarget, kUnsignedInt, "SCALAR", ix.size());
    primitives.push_back(Json{{"attributes", std::move(attributes)}, {"indices", indices}, {"material", i}});
    materials.push_back(Json{{"extras", {{"rw_texture", s.texture ? Json(*s.texture) : Json(nullptr)}}},
                             {"name", s.texture ? *s.texture : cat("submesh_", i)},
                             {"pbrMetallicRoughness", {{"baseColorFactor", {1, 1, 1, 1}}}}});
  }

  Json nodes = Json::array();
  for (const auto& bone : mesh.bones) nodes.push_back(Json{{"name", bone.name}});
  Json mesh_node{{"mesh", 0}, {"name", "hd_mesh"}};
  if (skin) mesh_node["skin"] = 0;
  nodes.push_back(std::move(mesh_node));

  Json root;
  root["asset"] = {{"extras", {{"rw_schema", kHdMeshSchema}, {"rw_source_bounds", {vec3(mesh.bounds[0]), vec3(mesh.bounds[1])}}}},
                   {"generator", kHdMeshGenerator},
                   {"version", "2.0"}};
  root["scene"] = 0;
  root["scenes"] = Json::array({Json{{"nodes", Json::array({mesh.bones.size()})}}});
  root["nodes"] = std::move(nodes);
  root["meshes"] = Json::array({Json{{"name", "hd_mesh"}, {"primitives", std::move(primitives)}}});
  root["materials"] = std::move(materials);
  if (skin) {
    Json joints = Json::array();
    for (std::size_t j = 0; j < mesh.bones.size(); ++j) joints.push_back(j);
    root["skins"] = Json::array({Json{{"joints", std::move(joints)}, {"name", "hd_skin"}}});
  }
  root["accessors"] = std::move(bin.accessors);
  root["bufferViews"] = std::move(bin.views);
  root["buffers"] = Json::array({Json{{"byteLength", bin.data.size()}}});

  std::string text;
  try {
    text = root.dump();
  } catch (const std::exception&) {
    return Error(ErrorKind::Schema, "hd glb names must be UTF-8 text");
  }
  if (padded(text.size()) + padded(bin.data.size()) + 28 > std::numeric_limits<std::uint32_t>::max())
    return Error(ErrorKind::Limit, "hd glb exceeds the container's 32-bit lengths");
  return encode_container(text, std::move(bin.data));
}

}  // namespace rw_assets
