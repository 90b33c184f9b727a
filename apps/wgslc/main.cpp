// wgslc: the developer tool of the WGSL front end.
//   wgslc FILE                      check the text and print its interface
//   wgslc FILE ENTRY [--glsl OUT] [--spv OUT] [--flip-y] [--optimize] [--no-spirv]
//                                   compile one entry point; without --glsl
//                                   or --spv the GLSL goes to standard output;
//                                   --no-spirv stops after writing the GLSL
#include <cstdio>
#include <string>
#include <vector>

#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/io/file.hpp"

namespace {

using namespace rw_gpu::wgsl;

const char* binding_kind(BindingKind k) {
  switch (k) {
    case BindingKind::UniformBuffer: return "uniform";
    case BindingKind::StorageBuffer: return "storage read_write";
    case BindingKind::ReadOnlyStorageBuffer: return "storage read";
    case BindingKind::FilteringSampler: return "sampler";
    case BindingKind::ComparisonSampler: return "sampler_comparison";
    case BindingKind::SampledTexture: return "texture";
    case BindingKind::StorageTexture: return "storage texture";
  }
  return "?";
}

void print(const Reflection& r) {
  for (const StructLayout& s : r.structs) {
    std::printf("struct %s size %u align %u\n", s.name.c_str(), s.size, s.align);
    for (const MemberLayout& m : s.members)
      std::printf("  %-24s offset %4u size %4u align %2u  %s\n", m.name.c_str(), m.offset, m.size, m.align,
                  m.type.c_str());
  }
  for (const Override& o : r.overrides)
    std::printf("override %s id %u %s%s\n", o.name.c_str(), o.id, o.type.c_str(),
                o.default_value ? (" = " + std::to_string(*o.default_value)).c_str()
                : o.computed    ? " (computed from other overrides)"
                                : " (no default)");
  for (const EntryPoint& e : r.entry_points) {
    std::printf("entry %s %s", e.name.c_str(), std::string(stage_name(e.stage)).c_str());
    if (e.stage == Stage::Compute)
      std::printf(" workgroup_size %u %u %u", e.workgroup_size[0], e.workgroup_size[1], e.workgroup_size[2]);
    std::printf("\n");
    for (const Binding& b : e.bindings)
      std::printf("  binding %u.%u %s %s %s min_size %llu\n", b.group, b.binding, b.name.c_str(), binding_kind(b.kind),
                  b.type.c_str(), static_cast<unsigned long long>(b.min_size));
    for (const Location& l : e.inputs) std::printf("  in  @location(%u) %s %s\n", l.location, l.name.c_str(), l.type.c_str());
    for (const Location& l : e.outputs) std::printf("  out @location(%u) %s %s\n", l.location, l.name.c_str(), l.type.c_str());
    for (const Override& o : e.overrides) std::printf("  uses override %s id %u\n", o.name.c_str(), o.id);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help") {
    std::fprintf(stderr, "usage: wgslc FILE [ENTRY [--glsl OUT] [--spv OUT] [--flip-y] [--optimize] [--no-spirv]]\n");
    return 2;
  }
  auto bytes = rw_io::read_file(args[0]);
  if (!bytes.ok()) {
    std::fprintf(stderr, "%s\n", bytes.error().display().c_str());
    return 1;
  }
  std::string text(bytes->begin(), bytes->end());
  if (args.size() == 1) {
    auto r = reflect(text);
    if (!r.ok()) {
      std::fprintf(stderr, "%s: %s\n", args[0].c_str(), r.error().display().c_str());
      return 1;
    }
    print(*r);
    return 0;
  }
  Options options;
  std::string glsl_out, spv_out;
  bool no_spirv = false;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--flip-y") {
      options.flip_y = true;
    } else if (args[i] == "--no-spirv") {
      no_spirv = true;
    } else if (args[i] == "--optimize") {
      options.optimize = true;
    } else if ((args[i] == "--glsl" || args[i] == "--spv") && i + 1 < args.size()) {
      (args[i] == "--glsl" ? glsl_out : spv_out) = args[i + 1];
      ++i;
    } else {
      std::fprintf(stderr, "wgslc: unknown option %s\n", args[i].c_str());
      return 2;
    }
  }
  if (no_spirv) {
    auto tr = translate(text, args[1], options);
    if (!tr.ok()) {
      std::fprintf(stderr, "%s: %s\n", args[0].c_str(), tr.error().display().c_str());
      return 1;
    }
    std::fputs(tr->glsl.c_str(), stdout);
    return 0;
  }
  auto shader = compile(text, args[1], options);
  if (!shader.ok()) {
    std::fprintf(stderr, "%s: %s\n", args[0].c_str(), shader.error().display().c_str());
    return 1;
  }
  const CompiledShader& s = **shader;
  if (glsl_out.empty() && spv_out.empty()) std::fputs(s.glsl.c_str(), stdout);
  if (!glsl_out.empty()) {
    auto st = rw_io::write_file_atomic(glsl_out, std::vector<std::uint8_t>(s.glsl.begin(), s.glsl.end()));
    if (!st.ok()) return std::fprintf(stderr, "%s\n", st.error().display().c_str()), 1;
  }
  if (!spv_out.empty()) {
    std::vector<std::uint8_t> b(s.spirv.size() * 4);
    for (std::size_t i = 0; i < s.spirv.size(); ++i)
      for (int k = 0; k < 4; ++k) b[i * 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(s.spirv[i] >> (8 * k));
    auto st = rw_io::write_file_atomic(spv_out, b);
    if (!st.ok()) return std::fprintf(stderr, "%s\n", st.error().display().c_str()), 1;
  }
  return 0;
}
