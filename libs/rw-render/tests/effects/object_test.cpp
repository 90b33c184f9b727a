#include <gtest/gtest.h>

#include <string>

#include "effects/support.hpp"
#include "rw/render/effects/bones.hpp"
#include "rw/render/effects/script.hpp"

namespace rw_render::effects {
namespace {

using testing::load_script;
using testing::script_problems;

template <class E>
const E& element_at(const EffectLibrary& lib, std::size_t object, std::size_t index) {
  const auto& elements = lib.objects.at(object).elements;
  EXPECT_LT(index, elements.size());
  const E* e = index < elements.size() ? std::get_if<E>(&elements[index]) : nullptr;
  EXPECT_NE(e, nullptr);
  static const E fallback{};
  return e ? *e : fallback;
}

TEST(EffectObjects, CreateNewEffectReadsMovieFlagsAndRadius) {
  const EffectLibrary lib = load_script(R"(
    m = CDrwParticleMovie:new()
    ObjectLibrary:CreateNewEffect()                                     -- 0
    ObjectLibrary:CreateNewEffect(m, kDrwCsWorld + kDrwCsSwap, 2.5)    -- 1
    ObjectLibrary:CreateNewEffect(m:AddScale(), -1)                    -- 2: a track is no movie
    ObjectLibrary:CreateNewEffect(nil, 8589934592, "x")                -- 3
    ObjectLibrary:CreateNewEffect(nil, 7.9)                            -- 4
  )");
  ASSERT_EQ(lib.objects.size(), 5u);
  EXPECT_FALSE(lib.objects[0].movie);
  EXPECT_EQ(lib.objects[0].flags, 0u);
  EXPECT_EQ(lib.objects[0].bounding_radius, 1.5f);
  EXPECT_EQ(lib.objects[0].cast_shadow, 0);
  EXPECT_EQ(lib.objects[0].bone, 0);
  EXPECT_EQ(lib.objects[1].movie, 0u);
  EXPECT_EQ(lib.objects[1].flags, kCsWorld | kCsSwap);
  EXPECT_EQ(lib.objects[1].bounding_radius, 2.5f);
  EXPECT_FALSE(lib.objects[2].movie);
  EXPECT_EQ(lib.objects[2].flags, 0u);
  EXPECT_EQ(lib.objects[3].flags, 4294967295u);
  EXPECT_EQ(lib.objects[3].bounding_radius, 1.5f);
  EXPECT_EQ(lib.objects[4].flags, 7u);
}

TEST(EffectObjects, AddObjectAndGetObjectAddressOneKey) {
  const EffectLibrary lib = load_script(R"(
    a = ObjectLibrary:CreateNewEffect()
    b = ObjectLibrary:CreateNewEffect()
    ObjectLibrary:AddObject(a, 0, 7)              -- three arguments: nothing
    ObjectLibrary:AddObject(a, 0, 7, 20)
    ObjectLibrary:AddObject(b, 0, 7, 20)          -- replaces
    ObjectLibrary:AddObject(a, nil, 1, "21")
    ObjectLibrary:AddObject(a, 0, -5, 1e12)
    ObjectLibrary:AddObject(5, 0, 2, 20)          -- not an object handle
    found = ObjectLibrary:GetObject(4, 7, 20)
    found:SetBone(3)                              -- b
    none = ObjectLibrary:GetObject(4, 7)
    if none then ObjectLibrary:CreateNewEffect() end
    missing = ObjectLibrary:GetObject(4, 8, 20)
    if missing then ObjectLibrary:CreateNewEffect() end
  )");
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{});
  ASSERT_EQ(lib.objects.size(), 2u);
  const std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> expected = {
      {{20, 7}, 1}, {{21, 1}, 0}, {{4294967295u, 0}, 0}};
  EXPECT_EQ(lib.by_key, expected);
  EXPECT_EQ(lib.objects[1].bone, 3);
  EXPECT_EQ(lib.objects[0].bone, 0);
}

TEST(EffectObjects, EquipmentHandlesCollectSubObjects) {
  const EffectLibrary lib = load_script(R"(
    a = ObjectLibrary:CreateNewEffect()
    b = ObjectLibrary:CreateNewEffect()
    e = ObjectLibrary:GetObject(6, 123)
    e:ElementSubObject(a)  e:ElementSubObject(a)  e:ElementSubObject(5)
    e:ElementMesh("sword.msh")  e:SetReferenceScale(2)
    ObjectLibrary:GetObject(6, 123, 1):ElementSubObject(b)
    ObjectLibrary:GetObject("6", 70000, 0.99999998):ElementSubObject(b)
    ObjectLibrary:AddNewEquipment(9, 0.9999999):ElementSubObject(a)
    ObjectLibrary:AddNewEquipment(-4, 2):ElementSubObject(b)
    if ObjectLibrary:AddNewEquipment("x") then ObjectLibrary:CreateNewEffect() end
    if ObjectLibrary:GetObject(6) then ObjectLibrary:CreateNewEffect() end
    e:Polish()
  )");
  EXPECT_EQ(lib.objects.size(), 2u);
  using Key = std::pair<std::uint16_t, std::uint8_t>;
  const std::map<Key, std::vector<std::size_t>> expected = {
      {{123, 0}, {0, 0}}, {{123, 1}, {1}}, {{65535, 1}, {1}}, {{9, 0}, {0}}, {{0, 1}, {1}}};
  EXPECT_EQ(lib.equipment, expected);
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{"CDrwEquipmentObject:Polish"});
}

TEST(EffectObjects, ElementsKeepTheirNamesAndOrder) {
  const EffectLibrary lib = load_script(R"(
    o = ObjectLibrary:CreateNewEffect()
    child = ObjectLibrary:CreateNewEffect()
    o:ElementBillboard("spark")
    o:ElementDecal("ring.msh")
    o:ElementMesh("tree.msh")
    o:ElementMesh("tree.MSH")
    o:ElementSkinAnimated("wolf.msh.msh")
    o:ElementSubObject(child)
    o:ElementLight()
    o:ElementMesh(12)
    o:ElementMesh("\233t\233")
    o:ElementMesh()
    o:ElementMesh({})
    o:ElementSubObject("child")
  )");
  ASSERT_EQ(lib.objects[0].elements.size(), 9u);
  EXPECT_EQ(element_at<element::Billboard>(lib, 0, 0).name, "spark");
  EXPECT_EQ(element_at<element::Decal>(lib, 0, 1).name, "ring");
  EXPECT_EQ(element_at<element::Mesh>(lib, 0, 2).name, "tree");
  EXPECT_EQ(element_at<element::Mesh>(lib, 0, 3).name, "tree.MSH");
  EXPECT_EQ(element_at<element::SkinAnimated>(lib, 0, 4).name, "wolf.msh");
  EXPECT_EQ(element_at<element::SubObject>(lib, 0, 5).object, 1u);
  const auto& light = element_at<element::Light>(lib, 0, 6);
  EXPECT_EQ(light.near, 0.0f);
  EXPECT_EQ(light.far, 4.0f);
  EXPECT_EQ(light.ambient, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(light.directed, (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(element_at<element::Mesh>(lib, 0, 7).name, "12");
  EXPECT_EQ(element_at<element::Mesh>(lib, 0, 8).name, "\xC3\xA9t\xC3\xA9");  // Latin-1 bytes as UTF-8
}

TEST(EffectObjects, LightsTakeTheNumbersTheyAreGiven) {
  const EffectLibrary lib = load_script(R"(
    o = ObjectLibrary:CreateNewEffect()
    a = o:ElementLight()  a:SetSphericalLight(0.5, 6)
    b = o:ElementLight()  b:SetParallelLight(1, 2, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6)
    c = o:ElementLight()  c:SetSphericalLight(nil, "x", 0.25, nil, 0.75)
    m = o:ElementMesh("m")  m:SetSphericalLight(1, 1)  m:SetParallelLight()  m:Glow()
    a:Glow()
  )");
  const auto& a = element_at<element::Light>(lib, 0, 0);
  EXPECT_EQ(a.near, 0.5f);
  EXPECT_EQ(a.far, 6.0f);
  EXPECT_EQ(a.ambient, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(a.directed, (std::array<float, 3>{1, 1, 1}));
  const auto& b = element_at<element::Light>(lib, 0, 1);
  EXPECT_EQ(b.near, 1.0f);
  EXPECT_EQ(b.far, 0.0f);
  EXPECT_EQ(b.ambient, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(b.directed, (std::array<float, 3>{0.4f, 0.5f, 0.6f}));
  const auto& c = element_at<element::Light>(lib, 0, 2);
  EXPECT_EQ(c.near, 0.0f);
  EXPECT_EQ(c.far, 4.0f);
  EXPECT_EQ(c.ambient, (std::array<float, 3>{0.25f, 0, 0.75f}));
  EXPECT_EQ(element_at<element::Mesh>(lib, 0, 3).name, "m");
  EXPECT_EQ(script_problems(lib), (std::vector<std::string>{"CDrwObjectElement:Glow", "CDrwObjectElement:Glow"}));
}

TEST(EffectObjects, ShadowRadiusDumpAndUnknownMethods) {
  const EffectLibrary lib = load_script(R"(
    a = ObjectLibrary:CreateNewEffect(nil, 0, 2.25)  a:CastShadow(1)
    b = ObjectLibrary:CreateNewEffect()  b:CastShadow(1e-50)       -- 0 once narrowed
    c = ObjectLibrary:CreateNewEffect()  c:CastShadow("yes")
    d = ObjectLibrary:CreateNewEffect()  d:CastShadow(1)  d:CastShadow()
    a:Dump()
    DrwSetPlayerColor(0, a:GetBoundingRadius())
    a:Fly()
  )");
  EXPECT_EQ(lib.objects[0].cast_shadow, 1);
  EXPECT_EQ(lib.objects[1].cast_shadow, 0);
  EXPECT_EQ(lib.objects[2].cast_shadow, 0);
  EXPECT_EQ(lib.objects[3].cast_shadow, 0);
  ASSERT_TRUE(lib.player_colour(0));
  EXPECT_EQ((*lib.player_colour(0))[0], 2.25f);
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{"CDrwEffectObject:Fly"});
}

TEST(EffectObjects, MissingObjectsIgnoreEverythingButNewBoneNames) {
  EffectLibrary lib;
  const Handle missing{handle::Object{4}};
  EXPECT_TRUE(method(lib, missing, "Fly", {}).empty());
  EXPECT_TRUE(method(lib, missing, "ElementLight", {}).empty());
  EXPECT_TRUE(method(lib, missing, "GetBoundingRadius", {}).empty());
  const rw_lua::Value name = rw_lua::Value::str("  Sword Tip ");
  EXPECT_TRUE(method(lib, missing, "SetBone", std::span(&name, 1)).empty());
  EXPECT_EQ(lib.bone_names, std::vector<std::string>{"Sword Tip"});
  EXPECT_TRUE(lib.problems.empty());
  const Handle element{handle::Element{4, 0}};
  EXPECT_TRUE(method(lib, element, "SetSphericalLight", {}).empty());
  EXPECT_TRUE(lib.problems.empty());
  method(lib, element, "Fly", {});
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{"CDrwObjectElement:Fly"});
}

TEST(EffectObjects, UnknownLibraryMethodsAreRecorded) {
  const EffectLibrary lib = load_script("ObjectLibrary:Reload(1)");
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{"CDrwObjectLibrary:Reload"});
}

TEST(EffectBones, NumbersStandardNamesAndAttachmentPoints) {
  const EffectLibrary lib = load_script(R"(
    function bone(b) local o = ObjectLibrary:CreateNewEffect() o:SetBone(b) return o end
    bone(300)  bone(-1)  bone()  bone(kDrwBoneLeftHand)  bone(" r hand ")  bone("HEAD")
    bone("Sword Tip")  bone("Shield")  bone(" sword tip")  bone("7")
    o = ObjectLibrary:CreateNewEffect()  o:SetBoneSource("Shield")  o:SetBoneSource(nil)
    p = ObjectLibrary:CreateNewEffect()  p:SetBoneSource("L Foot")
  )");
  EXPECT_EQ(script_problems(lib), std::vector<std::string>{});
  std::vector<int> bones;
  for (std::size_t i = 0; i < 10; ++i) bones.push_back(lib.objects.at(i).bone);
  EXPECT_EQ(bones, (std::vector<int>{255, 0, 0, 6, 5, 3, 128, 129, 128, 130}));
  EXPECT_EQ(lib.bone_names, (std::vector<std::string>{"Sword Tip", "Shield", "7"}));
  EXPECT_EQ(lib.objects[10].bone_source, 0);  // nil is no number
  EXPECT_EQ(lib.objects[11].bone_source, 14);
}

TEST(EffectBones, AttachmentNamesStopAt126) {
  const EffectLibrary lib = load_script(R"(
    o = ObjectLibrary:CreateNewEffect()
    i = 0
    while i < 126 do o:SetBone("point" .. i) i = i + 1 end
    a = ObjectLibrary:CreateNewEffect()  a:SetBone("point125")
    b = ObjectLibrary:CreateNewEffect()  b:SetBone("one more")
  )");
  EXPECT_EQ(lib.bone_names.size(), 126u);
  EXPECT_EQ(lib.objects[0].bone, 253);
  EXPECT_EQ(lib.objects[1].bone, 253);
  EXPECT_EQ(lib.objects[2].bone, 0);
}

TEST(EffectBones, KnownBoneTrimsAndFoldsCase) {
  EXPECT_EQ(known_bone("  r hand\t"), 5);
  EXPECT_EQ(known_bone("FOOTSTEPS"), 0);
  EXPECT_EQ(known_bone("L Thigh"), 20);
  EXPECT_EQ(known_bone("R Finger12"), 9);
  EXPECT_EQ(known_bone("RHand"), std::nullopt);
  EXPECT_EQ(known_bone(""), std::nullopt);
  for (const StandardBone& b : kStandardBones) EXPECT_EQ(known_bone(b.name), b.number);
}

}  // namespace
}  // namespace rw_render::effects
