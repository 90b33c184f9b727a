#include "rw/gpu/gpu.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"

namespace rw_gpu::wgsl {

ShaderModuleDescriptor module_descriptor(const CompiledShader& shader, std::string label) {
  ShaderModuleDescriptor d;
  d.label = label.empty() ? shader.entry.name : std::move(label);
  d.spirv = shader.spirv;
  for (const auto& o : shader.entry.overrides) {
    OverrideConstant c;
    c.name = o.name;
    c.id = o.id;
    c.type = o.type == "i32" ? ConstantType::I32 : o.type == "u32" ? ConstantType::U32 : o.type == "bool" ? ConstantType::Bool : ConstantType::F32;
    c.required = !o.default_value.has_value();
    d.overrides.push_back(std::move(c));
  }
  return d;
}

}  // namespace rw_gpu::wgsl
