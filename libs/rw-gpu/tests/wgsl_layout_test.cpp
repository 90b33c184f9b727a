// Struct layouts: the reflected sizes and offsets are WGSL's (hand-computed
// here), and the generated SPIR-V places every member at the same offset in
// both storage (std430) and uniform (std140) blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rw/gpu/wgsl/wgsl.hpp"
#include "wgsl_spirv.hpp"

namespace {

using namespace rw_gpu::wgsl;

const char* kStructs = R"(
struct A { a: f32, b: vec3<f32>, c: f32 }
struct B { a: vec2<f32>, b: vec3<f32>, c: vec2<f32>, d: mat3x3<f32> }
struct C { x: u32, inner: A, arr: array<vec3<f32>, 2>, y: f32 }
struct D { a: u32, @align(16) b: u32, @size(20) c: f32, d: vec2<f32> }
struct E { m: mat2x2<f32>, v: f32, m3: mat4x3<f32>, t: array<vec2<f32>, 3> }
struct F { n: u32, items: array<A> }
)";

struct Expected {
  const char* name;
  std::uint32_t size, align;
  std::vector<std::pair<const char*, std::uint32_t>> offsets;
};

const std::vector<Expected> kExpected = {
    {"A", 32, 16, {{"a", 0}, {"b", 16}, {"c", 28}}},
    {"B", 96, 16, {{"a", 0}, {"b", 16}, {"c", 32}, {"d", 48}}},
    {"C", 96, 16, {{"x", 0}, {"inner", 16}, {"arr", 48}, {"y", 80}}},
    {"D", 48, 16, {{"a", 0}, {"b", 16}, {"c", 20}, {"d", 40}}},
    {"E", 128, 16, {{"m", 0}, {"v", 16}, {"m3", 32}, {"t", 96}}},
    {"F", 48, 16, {{"n", 0}, {"items", 16}}},
};

TEST(WgslLayout, ReflectedLayoutsFollowWgslRules) {
  auto r = reflect(kStructs);
  ASSERT_TRUE(r.ok()) << r.error().display();
  ASSERT_EQ(r->structs.size(), kExpected.size());
  for (std::size_t i = 0; i < kExpected.size(); ++i) {
    const StructLayout& s = r->structs[i];
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(s.name, e.name);
    if (std::string(e.name) != "F") {
      EXPECT_EQ(s.size, e.size);
    }
    EXPECT_EQ(s.align, e.align);
    ASSERT_EQ(s.members.size(), e.offsets.size());
    for (std::size_t m = 0; m < s.members.size(); ++m) {
      EXPECT_EQ(s.members[m].name, e.offsets[m].first);
      EXPECT_EQ(s.members[m].offset, e.offsets[m].second) << s.members[m].name;
    }
  }
  // Member sizes: @size widens, matrices and arrays use their column and
  // element strides.
  EXPECT_EQ(r->structs[3].members[2].size, 20u);
  EXPECT_EQ(r->structs[4].members[0].size, 16u);
  EXPECT_EQ(r->structs[4].members[2].size, 64u);
  EXPECT_EQ(r->structs[4].members[3].size, 24u);
}

void expect_spirv_offsets(const std::string& body, const std::vector<std::string>& types) {
  std::string text = std::string(kStructs) + body;
  auto s = compile(text, "main");
  ASSERT_TRUE(s.ok()) << s.error().display();
  auto info = wgsl_test::parse_spirv((*s)->spirv);
  for (const Expected& e : kExpected) {
    bool wanted = false;
    for (const std::string& t : types) wanted = wanted || t == e.name;
    if (!wanted) continue;
    for (auto [member, offset] : e.offsets) {
      auto found = info.member_offsets(e.name, member);
      ASSERT_FALSE(found.empty()) << e.name << "." << member << "\n" << (*s)->glsl;
      for (std::uint32_t o : found) EXPECT_EQ(o, offset) << e.name << "." << member;
    }
  }
}

TEST(WgslLayout, StorageBlocksMatchWgslOffsets) {
  expect_spirv_offsets(R"(
@group(0) @binding(0) var<storage, read_write> c: array<C, 2>;
@group(0) @binding(1) var<storage, read_write> d: array<D, 2>;
@group(0) @binding(2) var<storage, read_write> e: array<E, 2>;
@group(0) @binding(3) var<storage, read_write> b: array<B, 2>;
@group(0) @binding(4) var<storage, read_write> f: F;
@compute @workgroup_size(1) fn main() {
  c[1] = c[0];
  d[1] = d[0];
  e[1] = e[0];
  b[1] = b[0];
  f.items[f.n] = f.items[0];
}
)",
                       {"A", "B", "C", "D", "E"});
}

TEST(WgslLayout, UniformBlocksMatchWgslOffsets) {
  expect_spirv_offsets(R"(
struct All { b: B, c: C, d: D, tail: f32 }
@group(0) @binding(0) var<uniform> u: All;
@group(0) @binding(1) var<storage, read_write> out: array<f32>;
@compute @workgroup_size(1) fn main() {
  out[0] = u.b.d[2].z + u.c.inner.c + u.c.arr[1].y + u.d.c + f32(u.d.b) + u.tail + u.c.y + u.b.c.x;
}
)",
                       {"A", "B", "C", "D"});
}

TEST(WgslLayout, UniformRulesRefuseUnalignedLayouts) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"struct U { a: vec4<f32>, b: array<f32, 4> }", "16-byte aligned"},
      {"struct S { x: f32 }\nstruct U { a: f32, s: S }", "multiple of 16"},
      {"struct S { x: f32 }\nstruct U { s: S, a: f32 }", "multiple of 16"},
      {"struct U { a: array<vec2<f32>, 2> }", "16-byte aligned"},
  };
  for (const Case& c : cases) {
    std::string text = std::string(c.text) + "\n@group(0) @binding(0) var<uniform> u: U;\n";
    auto r = reflect(text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_NE(r.error().display().find(c.message), std::string::npos) << r.error().display();
    // The same struct is fine in a storage buffer.
    std::string storage = std::string(c.text) + "\n@group(0) @binding(0) var<storage> u: U;\n";
    EXPECT_TRUE(reflect(storage).ok()) << c.text;
  }
}

TEST(WgslLayout, BindingSizesCoverRuntimeArrays) {
  auto r = reflect(std::string(kStructs) + R"(
@group(0) @binding(0) var<storage> f: F;
@group(0) @binding(1) var<storage> floats: array<f32>;
@group(0) @binding(2) var<uniform> c: C;
@compute @workgroup_size(1) fn main() { let x = f.n + u32(floats[0]) + c.x; }
)");
  ASSERT_TRUE(r.ok()) << r.error().display();
  const auto& b = r->entry_points.at(0).bindings;
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].min_size, 48u);  // 16 + one A
  EXPECT_EQ(b[1].min_size, 4u);
  EXPECT_EQ(b[2].min_size, 96u);
  EXPECT_EQ(b[0].kind, BindingKind::ReadOnlyStorageBuffer);
  EXPECT_EQ(b[2].kind, BindingKind::UniformBuffer);
}

}  // namespace
