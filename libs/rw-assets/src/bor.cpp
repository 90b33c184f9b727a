#include "rw/assets/bor.hpp"

namespace rw_assets {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::optional<BorPose> read_pose(const DesBlock& sv) {
  auto t = f32_of(sv, "T");
  auto p = float_array<3>(sv.record("P"));
  auto re = f32_of(sv, "Rre");
  auto im = float_array<3>(sv.record("Rim"));
  if (!t || !p || !re || !im) return std::nullopt;
  return BorPose{*t, *p, *re, *im};
}

std::optional<BorVertexBinding> read_binding(const DesBlock& v) {
  auto index = u32_of(v, "I");
  auto position = float_array<3>(v.record("P"));
  auto weight = f32_of(v, "W");
  if (!index || !position || !weight) return std::nullopt;
  return BorVertexBinding{*index, *position, *weight};
}

}  // namespace

namespace bor {
std::optional<std::array<float, 3>> vec3(const DesRecord& record) { return float_array<3>(&record); }
}  // namespace bor

Result<BorDocument> BorDocument::parse(ByteView bytes) {
  RW_TRY_ASSIGN(auto des, DesDocument::parse(bytes));
  if (des.section("AnimData") == nullptr)
    return Error(ErrorKind::Schema,
                 "bor has no [AnimData] section; top-level sections were [" + des.section_names() + "]");
  return BorDocument{std::move(des)};
}

std::optional<BorBone> BorBone::read(const DesBlock& section) {
  auto name = quoted_text(section.record("N"));
  if (!name) return std::nullopt;
  BorBone bone;
  bone.name = std::move(*name);
  for (const DesBlock* sv : section.children()) {
    if (sv->name.size() < 2 || !starts_with(sv->name, "SV")) continue;
    if (!bone.pose) bone.pose = read_pose(*sv);
    for (const DesBlock* v : sv->children())
      if (starts_with(v->name, "V"))
        if (auto b = read_binding(*v)) bone.bindings.push_back(*b);
  }
  bone.id = u32_of(section, "Id");
  bone.parent = i32_of(section, "F");
  return bone;
}

std::vector<BorBone> BorDocument::bones() const { return read_sections<BorBone>(des.section("AnimData")); }

std::vector<std::optional<std::string>> BorDocument::bone_names() const {
  std::vector<std::optional<std::string>> out;
  if (const DesBlock* anim = des.section("AnimData"))
    for (const DesBlock* child : anim->children()) out.push_back(quoted_text(child->record("N")));
  return out;
}

}  // namespace rw_assets
