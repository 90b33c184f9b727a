// The methods of the object library, effect objects, their elements and
// equipment entries.
#include <algorithm>
#include <string>

#include "effects/args.hpp"
#include "effects/methods.hpp"
#include "rw/core/text.hpp"
#include "rw/render/effects/bones.hpp"
#include "util/math.hpp"

namespace rw_render::effects::methods {
namespace {

// The most attachment-point names the library keeps (128 + i stays below 254).
constexpr std::size_t kMaxBoneNames = 126;
// kGtCategoryEquipment, the category GetObject answers with equipment.
constexpr double kCategoryEquipment = 6;
// The least variant argument that counts as variant 1 (it narrows to 1.0f).
constexpr double kVariantOne = 0.9999999701976776;

Out object_handle(std::size_t index) { return {handle_value(Handle{handle::Object{index}})}; }

std::uint32_t key_part(double x) { return util::saturate_cast<std::uint32_t>(x); }

bool same_ascii_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && rw_core::ascii_lower(a) == rw_core::ascii_lower(b);
}

// Appends a named element built from the first argument's text.
template <class E>
Out add_named(EffectLibrary& lib, std::size_t object, Args args) {
  auto name = args::text(args, 0);
  if (!name) return {};
  auto& elements = lib.objects[object].elements;
  elements.emplace_back(E{args::strip_msh(std::move(*name))});
  return {handle_value(Handle{handle::Element{object, elements.size() - 1}})};
}

void set_light(element::Light& light, Args args) {
  const auto put = [&](std::size_t i, float& field) { field = args::f32_or(args, i, field); };
  put(0, light.near);
  put(1, light.far);
  for (std::size_t c = 0; c < 3; ++c) put(2 + c, light.ambient[c]);
  for (std::size_t c = 0; c < 3; ++c) put(5 + c, light.directed[c]);
}

}  // namespace

handle::Equipment equipment_key(double item, std::optional<double> variant) {
  return {util::saturate_cast<std::uint16_t>(item), static_cast<std::uint8_t>(variant && *variant >= kVariantOne ? 1 : 0)};
}

std::uint8_t bone_number(EffectLibrary& lib, const rw_lua::Value* arg) {
  if (!arg) return 0;
  if (!arg->is_str()) return util::saturate_cast<std::uint8_t>(arg->as_number().value_or(0.0));
  const std::string name = lua_string(arg->str_ptr()->view());
  if (const auto standard = known_bone(name)) return *standard;
  const std::string_view trimmed = rw_core::trim(name);
  for (std::size_t i = 0; i < lib.bone_names.size(); ++i) {
    if (same_ascii_folded(lib.bone_names[i], trimmed)) return static_cast<std::uint8_t>(128 + i);
  }
  if (lib.bone_names.size() >= kMaxBoneNames) return 0;
  lib.bone_names.emplace_back(trimmed);
  return static_cast<std::uint8_t>(128 + lib.bone_names.size() - 1);
}

Out object_library(EffectLibrary& lib, std::string_view name, Args args) {
  if (name == "CreateNewEffect") {
    EffectObject o;
    if (const auto* m = args::handle<handle::Movie>(args, 0)) o.movie = m->index;
    if (const auto flags = args::number(args, 1)) o.flags = util::saturate_cast<std::uint32_t>(static_cast<float>(*flags));
    o.bounding_radius = args::f32_or(args, 2, 1.5f);
    lib.objects.push_back(std::move(o));
    return object_handle(lib.objects.size() - 1);
  }
  if (name == "AddObject") {
    const auto* o = args::handle<handle::Object>(args, 0);
    const auto id = args::number(args, 2);
    const auto effect = args::number(args, 3);
    if (o && id && effect) lib.by_key[{key_part(*effect), key_part(*id)}] = o->index;
    return {};
  }
  if (name == "GetObject") {
    const auto id = args::number(args, 1);
    if (args::number(args, 0) == kCategoryEquipment) {
      if (!id) return {};
      return {handle_value(Handle{equipment_key(*id, args::number(args, 2))})};
    }
    const auto effect = args::number(args, 2);
    if (!id || !effect) return {};
    const auto it = lib.by_key.find({key_part(*effect), key_part(*id)});
    if (it == lib.by_key.end()) return {};
    return object_handle(it->second);
  }
  if (name == "AddNewEquipment") {
    const auto item = args::number(args, 0);
    if (!item) return {};
    return {handle_value(Handle{equipment_key(*item, args::number(args, 1))})};
  }
  lib.problems.push_back("CDrwObjectLibrary:" + std::string(name));
  return {};
}

Out object(EffectLibrary& lib, handle::Object h, std::string_view name, Args args) {
  const bool present = h.index < lib.objects.size();
  // Names are attachment points whether or not the object exists.
  if (name == "SetBone" || name == "SetBoneSource") {
    const std::uint8_t bone = bone_number(lib, args::at(args, 0));
    if (present) (name == "SetBone" ? lib.objects[h.index].bone : lib.objects[h.index].bone_source) = bone;
    return {};
  }
  if (!present) return {};
  EffectObject& o = lib.objects[h.index];
  if (name == "ElementBillboard") return add_named<element::Billboard>(lib, h.index, args);
  if (name == "ElementDecal") return add_named<element::Decal>(lib, h.index, args);
  if (name == "ElementMesh") return add_named<element::Mesh>(lib, h.index, args);
  if (name == "ElementSkinAnimated") return add_named<element::SkinAnimated>(lib, h.index, args);
  if (name == "ElementSubObject") {
    const auto* child = args::handle<handle::Object>(args, 0);
    if (!child) return {};
    o.elements.emplace_back(element::SubObject{child->index});
    return {handle_value(Handle{handle::Element{h.index, o.elements.size() - 1}})};
  }
  if (name == "ElementLight") {
    o.elements.emplace_back(element::Light{});
    return {handle_value(Handle{handle::Element{h.index, o.elements.size() - 1}})};
  }
  if (name == "CastShadow") {
    const auto flag = args::number(args, 0);
    o.cast_shadow = flag && !(static_cast<float>(*flag) == 0.0f) ? 1 : 0;
    return {};
  }
  if (name == "GetBoundingRadius") return {rw_lua::Value::number(o.bounding_radius)};
  if (name == "Dump") return {};
  lib.problems.push_back("CDrwEffectObject:" + std::string(name));
  return {};
}

Out element(EffectLibrary& lib, handle::Element h, std::string_view name, Args args) {
  const bool spherical = name == "SetSphericalLight";
  if (!spherical && name != "SetParallelLight") {
    lib.problems.push_back("CDrwObjectElement:" + std::string(name));
    return {};
  }
  if (h.object >= lib.objects.size()) return {};
  auto& elements = lib.objects[h.object].elements;
  if (h.element >= elements.size()) return {};
  auto* light = std::get_if<element::Light>(&elements[h.element]);
  if (!light) return {};
  set_light(*light, args);
  if (!spherical) light->far = 0;
  return {};
}

Out equipment(EffectLibrary& lib, handle::Equipment h, std::string_view name, Args args) {
  if (name == "ElementSubObject") {
    if (const auto* o = args::handle<handle::Object>(args, 0)) lib.equipment[{h.item, h.variant}].push_back(o->index);
    return {};
  }
  if (name == "ElementMesh" || name == "SetReferenceScale") return {};
  lib.problems.push_back("CDrwEquipmentObject:" + std::string(name));
  return {};
}

}  // namespace rw_render::effects::methods
