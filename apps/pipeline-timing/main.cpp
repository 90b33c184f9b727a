// Compiles a set of render and compute pipelines with the driver's shader
// cache turned off and prints the seconds each one took. CPU drivers compile
// shaders at pipeline creation, and long fragment shaders with many loops
// cost seconds each; this keeps that cost visible.
//
//   pipeline-timing [FILE.frag | FILE.comp | FILE.wgsl:ENTRY ...]
//   pipeline-timing --renderer
//
// A WGSL entry point (vertex, fragment or compute) is timed in a pipeline
// whose layout comes from the front end's reflection of the file, with a
// stand-in for the other stage. --renderer composes the renderer's object,
// terrain and sky texts and times every entry point of each. Without
// arguments it times a built-in set of shaders of growing weight.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rw/gpu/glsl.hpp"
#include "rw/gpu/gpu.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/render/host/shaders.hpp"
#include "wgsl_case.hpp"

using namespace rw_gpu;

namespace {

struct Case {
  std::string name;
  GlslStage stage;
  std::string source;
};

const char* kVertex = R"(#version 450
void main() {
  vec2 p[3] = vec2[](vec2(-1,-1), vec2(3,-1), vec2(-1,3));
  gl_Position = vec4(p[gl_VertexIndex], 0.5, 1.0);
})";

std::string loop_fragment(int loops) {
  return "#version 450\nlayout(location = 0) out vec4 c;\nvoid main() {\n  vec4 a = gl_FragCoord;\n" +
         std::string("  for (int i = 0; i < ") + std::to_string(loops) +
         "; ++i) { a = sin(a * 1.7 + vec4(i)) * cos(a.yzwx) + sqrt(abs(a)); }\n  c = a;\n}\n";
}

std::vector<Case> builtin_cases() {
  return {
      {"solid colour", GlslStage::Fragment, "#version 450\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(1); }\n"},
      {"16-step loop", GlslStage::Fragment, loop_fragment(16)},
      {"256-step loop", GlslStage::Fragment, loop_fragment(256)},
      {"compute fill", GlslStage::Compute,
       "#version 450\nlayout(local_size_x = 64) in;\nlayout(set = 0, binding = 0) buffer B { uint v[]; } b;\n"
       "void main() { b.v[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u; }\n"},
  };
}

struct WgslCase {
  std::string name;
  std::string text;
  std::string entry;
};

bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Every entry point of the renderer's three composed texts.
std::vector<WgslCase> renderer_cases() {
  const std::pair<const char*, std::string> texts[] = {
      {"object", rw_render::shaders::object_source_with(0.96f, 1.33f)},
      {"terrain", rw_render::shaders::terrain_source()},
      {"sky", rw_render::shaders::sky_source()}};
  std::vector<WgslCase> cases;
  for (const auto& [name, text] : texts) {
    auto reflection = rw_gpu::wgsl::reflect(text);
    if (!reflection.ok()) {
      std::fprintf(stderr, "pipeline-timing: the %s text: %s\n", name, reflection.error().display().c_str());
      continue;
    }
    for (const auto& e : reflection->entry_points) cases.push_back({std::string(name) + ":" + e.name, text, e.name});
  }
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  std::vector<Case> cases;
  std::vector<WgslCase> wgsl_cases;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--renderer") {
      for (auto& c : renderer_cases()) wgsl_cases.push_back(std::move(c));
      continue;
    }
    const auto wgsl_at = arg.find(".wgsl:");
    const std::string path = wgsl_at == std::string::npos ? arg : arg.substr(0, wgsl_at + 5);
    std::string text;
    if (!read_file(path, text)) {
      std::fprintf(stderr, "pipeline-timing: cannot read %s\n", path.c_str());
      return 2;
    }
    if (wgsl_at != std::string::npos) {
      wgsl_cases.push_back({arg, std::move(text), arg.substr(wgsl_at + 6)});
      continue;
    }
    const bool compute = path.size() > 5 && path.substr(path.size() - 5) == ".comp";
    cases.push_back({path, compute ? GlslStage::Compute : GlslStage::Fragment, text});
  }
  if (cases.empty() && wgsl_cases.empty()) cases = builtin_cases();

  auto instance = Instance::create();
  if (!instance.ok()) {
    std::fprintf(stderr, "pipeline-timing: %s\n", instance.error().display().c_str());
    return 1;
  }
  auto adapter = instance->request_adapter();
  if (!adapter) {
    std::fprintf(stderr, "pipeline-timing: no GPU adapter\n");
    return 1;
  }
  auto device = adapter->request_device({"pipeline-timing", {}, std::nullopt});
  if (!device.ok()) {
    std::fprintf(stderr, "pipeline-timing: %s\n", device.error().display().c_str());
    return 1;
  }
  Device dev = *device;
  std::printf("adapter: %s\n", adapter->info().name.c_str());
  auto vs = dev.create_shader_module({"vertex", compile_glsl(GlslStage::Vertex, kVertex).value()});
  int failures = 0;
  for (const auto& c : cases) {
    auto spirv = compile_glsl(c.stage, c.source, c.name);
    if (!spirv.ok()) {
      std::printf("%-24s did not compile: %s\n", c.name.c_str(), spirv.error().display().c_str());
      ++failures;
      continue;
    }
    dev.push_error_scope(ErrorFilter::Validation);
    auto module = dev.create_shader_module({c.name, spirv.value()});
    const auto start = std::chrono::steady_clock::now();
    // Creation and the first use: a CPU driver compiles at either.
    bool valid = false;
    auto encoder = dev.create_command_encoder();
    if (c.stage == GlslStage::Compute) {
      BindGroupLayoutEntry e;
      e.binding = 0;
      e.visibility = ShaderStage::Compute;
      e.buffer = BufferBindingLayout{BufferBindingType::Storage};
      auto group_layout = dev.create_bind_group_layout({"timing", {e}});
      auto layout = dev.create_pipeline_layout({"timing", {group_layout}});
      auto pipeline = dev.create_compute_pipeline({c.name, layout, module});
      Buffer buffer = dev.create_buffer({"timing", 1 << 16, BufferUsage::Storage, false});
      BindGroupEntry be;
      be.binding = 0;
      be.buffer = buffer;
      auto group = dev.create_bind_group({"timing", group_layout, {be}});
      valid = pipeline.valid() && group.valid();
      auto pass = encoder.begin_compute_pass();
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, group);
      pass.dispatch_workgroups(1);
      pass.end();
    } else {
      RenderPipelineDescriptor pd;
      pd.label = c.name;
      pd.layout = dev.create_pipeline_layout({});
      pd.vertex.module = vs;
      pd.fragment = FragmentState{module, "main", {{TextureFormat::Rgba8Unorm}}};
      auto pipeline = dev.create_render_pipeline(pd);
      valid = pipeline.valid();
      TextureDescriptor td;
      td.size = {1, 1, 1};
      td.usage = TextureUsage::RenderAttachment;
      Texture target = dev.create_texture(td);
      RenderPassDescriptor rp;
      rp.color_attachments.push_back({target.create_view(), {}, LoadOp::Clear, StoreOp::Store, {}});
      auto pass = encoder.begin_render_pass(rp);
      pass.set_pipeline(pipeline);
      pass.draw(3);
      pass.end();
    }
    dev.queue().submit(encoder.finish());
    dev.poll(true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto error = dev.pop_error_scope();
    if (!valid || error) {
      std::printf("%-24s refused: %s\n", c.name.c_str(), error ? error->message.c_str() : "invalid");
      ++failures;
      continue;
    }
    std::printf("%-24s %8.3f s\n", c.name.c_str(), seconds);
  }
  for (const auto& c : wgsl_cases) {
    const auto timing = pipeline_timing::time_wgsl_entry(dev, c.text, c.entry);
    if (!timing.ok()) {
      std::printf("%-24s refused: %s\n", c.name.c_str(), timing.error().display().c_str());
      ++failures;
      continue;
    }
    std::printf("%-24s %8.3f s  (CPU %.3f s)\n", c.name.c_str(), timing->seconds, timing->cpu_seconds);
  }
  return failures == 0 ? 0 : 1;
}
