// Game model files, whatever their kind, turned into scene data: a mesh with
// skin weights, deformed by a pose; a text mesh; a skeleton composed down its
// bone tree; a clip sampled and blended. Nothing may crash, hang or overflow.
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "rw/assets/bob.hpp"
#include "rw/assets/bor.hpp"
#include "rw/assets/msb.hpp"
#include "rw/assets/msh.hpp"
#include "rw/render/scene/scene.hpp"

namespace {

using namespace rw_render;

void from_msb(const rw_assets::MsbDocument& doc) {
  anim::Skeleton skeleton;
  for (std::uint32_t i = 0; i < 4; ++i)
    skeleton.bones.push_back({i == 0 ? std::nullopt : std::optional<std::size_t>(i - 1), "b", i, i, {}});
  anim::SkinBinding binding;
  binding.palettes.assign(doc.submeshes.size(), {0, 1, 2, 3});
  auto [mesh, note] = scene::Mesh::from_msb("fuzz", doc, &binding, skeleton);
  anim::Pose pose{{{{0.5f, 0.5f, 0.5f, 0.5f}, {1, 2, 3}}}};
  const scene::Mesh posed = scene::Mesh::deform(mesh, pose, skeleton);
  std::vector<scene::Material> materials;
  for (const auto& sub : doc.submeshes) {
    auto m = scene::Material::from_block(sub.material_name(), std::nullopt, sub.material);
    const auto texture = sub.material_texture_name();
    m.classify(0, sub.material_name(), texture);
    materials.push_back(std::move(m));
  }
  scene::Scene s;
  s.add_model(posed, std::move(materials), {});
  s.push_node({"object 1", 0, {}, false, scene::NodeKind::Object});
  (void)s.bounds();
  (void)scene::solid_of_node(s, 0);
}

void from_bor(const rw_assets::BorDocument& doc) {
  const anim::Skeleton skeleton = anim::Skeleton::from_bor(doc);
  (void)skeleton.world_reference();
  std::vector<std::size_t> all(skeleton.bones.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  (void)skeleton.world_of_bones(all, anim::LocalSource::rest());
}

void from_bob(const rw_assets::BobDocument& doc) {
  const anim::Animation clip = anim::Animation::from_bob(doc);
  const anim::Pose a = clip.pose_at(clip.looped_time(0.3f));
  const anim::Pose b = clip.pose_at(clip.looped_time(-7.5f));
  (void)anim::Pose::mix(a, b, 0.25f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_io::ByteView bytes(data, size);
  if (auto msb = rw_assets::MsbDocument::parse(bytes); msb.ok()) from_msb(*msb);
  if (auto msh = rw_assets::MshDocument::parse(bytes); msh.ok()) {
    const auto mesh = rw_render::scene::Mesh::from_msh("fuzz", *msh);
    (void)rw_render::scene::solid_of_mesh(mesh);
  }
  if (auto bor = rw_assets::BorDocument::parse(bytes); bor.ok()) from_bor(*bor);
  if (auto bob = rw_assets::BobDocument::parse(bytes); bob.ok()) from_bob(*bob);
  return 0;
}
