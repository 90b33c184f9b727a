// The front end's interface for the device layer: reflection of bindings and
// vertex inputs, overrides as specialisation constants, the compile cache,
// the dump folder and failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rw/gpu/wgsl/wgsl.hpp"
#include "wgsl_spirv.hpp"

namespace {

namespace fs = std::filesystem;
using namespace rw_gpu::wgsl;

std::string corpus_text(const char* name) {
  std::ifstream in(fs::path(RW_TEST_SOURCE_DIR) / "wgsl" / "valid" / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const EntryPoint& entry(const Reflection& r, const std::string& name) {
  for (const EntryPoint& e : r.entry_points)
    if (e.name == name) return e;
  throw std::runtime_error("no entry " + name);
}

TEST(WgslApi, ReflectsBindingsOfEachEntryPoint) {
  auto r = reflect(corpus_text("object.wgsl"));
  ASSERT_TRUE(r.ok()) << r.error().display();
  const EntryPoint& fs_main = entry(*r, "fs_main");
  EXPECT_EQ(fs_main.stage, Stage::Fragment);
  struct Want {
    std::uint32_t group, binding;
    BindingKind kind;
    ViewDimension dim;
    SampleType sample;
    bool ms;
  };
  const Want want[] = {
      {0, 0, BindingKind::UniformBuffer, ViewDimension::D2, SampleType::Float, false},
      {1, 0, BindingKind::SampledTexture, ViewDimension::D2, SampleType::Float, false},
      {1, 1, BindingKind::FilteringSampler, ViewDimension::D2, SampleType::Float, false},
      {1, 2, BindingKind::UniformBuffer, ViewDimension::D2, SampleType::Float, false},
      {1, 3, BindingKind::SampledTexture, ViewDimension::D2, SampleType::Float, false},
      {1, 4, BindingKind::SampledTexture, ViewDimension::D2Array, SampleType::Float, false},
      {1, 5, BindingKind::SampledTexture, ViewDimension::D2, SampleType::Float, true},
      {2, 0, BindingKind::SampledTexture, ViewDimension::D2, SampleType::Depth, false},
      {2, 1, BindingKind::ComparisonSampler, ViewDimension::D2, SampleType::Float, false},
      {2, 2, BindingKind::SampledTexture, ViewDimension::Cube, SampleType::Float, false},
      {2, 3, BindingKind::FilteringSampler, ViewDimension::D2, SampleType::Float, false},
      {2, 4, BindingKind::SampledTexture, ViewDimension::D2, SampleType::Uint, false},
      {2, 6, BindingKind::UniformBuffer, ViewDimension::D2, SampleType::Float, false},
  };
  ASSERT_EQ(fs_main.bindings.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const Binding& b = fs_main.bindings[i];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.group, want[i].group);
    EXPECT_EQ(b.binding, want[i].binding);
    EXPECT_EQ(b.kind, want[i].kind);
    if (b.kind == BindingKind::SampledTexture) {
      EXPECT_EQ(b.dimension, want[i].dim);
      EXPECT_EQ(b.sample_type, want[i].sample);
      EXPECT_EQ(b.multisampled, want[i].ms);
    }
  }
  EXPECT_EQ(fs_main.bindings[3].min_size, 112u);   // Material
  EXPECT_EQ(fs_main.bindings[12].min_size, 1024u); // 8 face slots of 128 bytes
  // The shadow pass reads only the frame.
  const EntryPoint& vs_shadow = entry(*r, "vs_shadow");
  ASSERT_EQ(vs_shadow.bindings.size(), 1u);
  EXPECT_EQ(vs_shadow.bindings[0].name, "frame");
  // Vertex inputs by location, instance columns included.
  const EntryPoint& vs_main = entry(*r, "vs_main");
  std::vector<std::uint32_t> locations;
  for (const Location& l : vs_main.inputs) locations.push_back(l.location);
  EXPECT_EQ(locations, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(vs_main.inputs[2].type, "vec2<f32>");
  EXPECT_EQ(vs_main.outputs.size(), 5u);
  EXPECT_TRUE(vs_main.outputs[3].flat);
  EXPECT_TRUE(entry(*r, "fs_depth").writes_frag_depth);
}

TEST(WgslApi, StorageResourcesAndWorkgroupSize) {
  auto r = reflect(corpus_text("compute.wgsl"));
  ASSERT_TRUE(r.ok()) << r.error().display();
  const EntryPoint& e = entry(*r, "main");
  EXPECT_EQ(e.stage, Stage::Compute);
  EXPECT_EQ(e.workgroup_size, (std::array<std::uint32_t, 3>{64, 1, 1}));
  ASSERT_EQ(e.bindings.size(), 6u);
  EXPECT_EQ(e.bindings[1].kind, BindingKind::ReadOnlyStorageBuffer);
  EXPECT_EQ(e.bindings[2].kind, BindingKind::StorageBuffer);
  EXPECT_EQ(e.bindings[2].min_size, 32u);
  EXPECT_EQ(e.bindings[3].min_size, 16u * 8u);
  EXPECT_EQ(e.bindings[4].kind, BindingKind::StorageTexture);
  EXPECT_EQ(e.bindings[4].format, "rgba8unorm");
  EXPECT_EQ(e.bindings[4].access, StorageAccess::Write);
}

TEST(WgslApi, OverridesBecomeSpecialisationConstantsByName) {
  const char* text = R"(
@id(7) override gain: f32 = 1.5;
override a2c: f32 = 0.0;
override steps: u32;
override enabled: bool = true;
@group(0) @binding(0) var<storage, read_write> out: array<f32>;
@compute @workgroup_size(1) fn main() {
  if (enabled) { out[0] = gain * a2c + f32(steps); }
}
@compute @workgroup_size(1) fn other() { out[0] = gain; }
)";
  auto s = compile(text, "main");
  ASSERT_TRUE(s.ok()) << s.error().display();
  const CompiledShader& c = **s;
  ASSERT_EQ(c.entry.overrides.size(), 4u);
  EXPECT_EQ(c.specialization_id("gain"), 7u);
  EXPECT_EQ(c.specialization_id("a2c"), 0u);
  EXPECT_EQ(c.specialization_id("steps"), 1u);
  EXPECT_EQ(c.specialization_id("enabled"), 2u);
  EXPECT_EQ(c.specialization_id("missing"), std::nullopt);
  for (const Override& o : c.entry.overrides) {
    if (o.name == "steps") {
      EXPECT_FALSE(o.default_value.has_value());
    }
    if (o.name == "gain") {
      EXPECT_EQ(o.default_value, 1.5);
    }
  }
  // The SPIR-V carries the same ids on the constants of the same names.
  auto info = wgsl_test::parse_spirv(c.spirv);
  std::map<std::string, std::uint32_t> by_name;
  for (auto [id, spec] : info.spec_ids) by_name[info.names[id]] = spec;
  EXPECT_EQ(by_name["gain"], 7u);
  EXPECT_EQ(by_name["a2c"], 0u);
  EXPECT_EQ(by_name["steps"], 1u);
  // An entry point lists only the overrides it uses.
  auto o = compile(text, "other");
  ASSERT_TRUE(o.ok());
  ASSERT_EQ((*o)->entry.overrides.size(), 1u);
  EXPECT_EQ((*o)->entry.overrides[0].name, "gain");
}

TEST(WgslApi, CompileIsCachedByTextEntryAndOptions) {
  std::string text = "@vertex fn v() -> @builtin(position) vec4<f32> { return vec4(0.0); }\n";
  auto a = compile(text, "v");
  auto b = compile(text, "v");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->get(), b->get());
  Options flip;
  flip.flip_y = true;
  auto c = compile(text, "v", flip);
  ASSERT_TRUE(c.ok());
  EXPECT_NE(a->get(), c->get());
  auto d = compile(text + " ", "v");
  ASSERT_TRUE(d.ok());
  EXPECT_NE(a->get(), d->get());
}

TEST(WgslApi, FailuresNameTheProblem) {
  auto missing = compile("@compute @workgroup_size(1) fn main() {}", "nope");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().display().find("no entry point 'nope'"), std::string::npos);
  auto helper = translate("fn helper() {}", "helper");
  EXPECT_FALSE(helper.ok());
}

TEST(WgslApi, DumpFolderReceivesGlslAndSpirv) {
  fs::path dir = fs::temp_directory_path() / ("rw-wgsl-dump-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ::setenv("EMBERLANE_SHADER_DUMP", dir.c_str(), 1);
  auto s = compile("@compute @workgroup_size(2) fn dumped() {}\n", "dumped");
  ::unsetenv("EMBERLANE_SHADER_DUMP");
  ASSERT_TRUE(s.ok());
  int glsl = 0, spv = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    EXPECT_EQ(n.rfind("dumped-", 0), 0u) << n;
    if (e.path().extension() == ".glsl") ++glsl;
    if (e.path().extension() == ".spv") {
      ++spv;
      EXPECT_EQ(fs::file_size(e.path()), (*s)->spirv.size() * 4);
    }
  }
  EXPECT_EQ(glsl, 1);
  EXPECT_EQ(spv, 1);
  fs::remove_all(dir);
}

// Names GLSL reserves are renamed; the reflection keeps the WGSL names.
TEST(WgslApi, ReservedNamesAreRenamedInGlslOnly) {
  const char* text = R"(
struct input { texture: f32, sample: u32 }
@group(0) @binding(0) var<storage, read_write> output: array<input>;
fn mix(a: f32) -> f32 { return a * 2.0; }
@compute @workgroup_size(1) fn main() {
  var filter = output[0];
  filter.texture = mix(filter.texture) + f32(filter.sample);
  output[1] = filter;
}
)";
  auto s = compile(text, "main");
  ASSERT_TRUE(s.ok()) << s.error().display();
  EXPECT_EQ((*s)->entry.bindings[0].name, "output");
  auto info = wgsl_test::parse_spirv((*s)->spirv);
  EXPECT_FALSE(info.member_offsets("rw_uxinput", "rw_uxtexture").empty());
}

}  // namespace
