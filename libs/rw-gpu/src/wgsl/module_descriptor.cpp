#include <algorithm>

#include "rw/gpu/gpu.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "wgsl/check.hpp"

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
    c.required = !o.default_value.has_value() && !o.computed;
    d.overrides.push_back(std::move(c));
  }
  for (const Binding& b : shader.entry.bindings) {
    if (b.kind != BindingKind::UniformBuffer && b.kind != BindingKind::StorageBuffer &&
        b.kind != BindingKind::ReadOnlyStorageBuffer)
      continue;
    d.buffer_minimums.push_back({b.group, b.binding, b.min_size, b.name});
  }
  // Vertex outputs and fragment inputs are the inter-stage variables.
  const auto& passed = shader.entry.stage == Stage::Vertex     ? shader.entry.outputs
                       : shader.entry.stage == Stage::Fragment ? shader.entry.inputs
                                                               : std::vector<Location>{};
  for (const Location& l : passed) d.inter_stage_variables = std::max(d.inter_stage_variables, l.location + 1);
  if (shader.entry.derived_constants && shader.checked) {
    auto checked = shader.checked;
    std::string entry = shader.entry.name;
    d.specialize = [checked, entry](const PipelineConstants& constants,
                                    std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) -> std::string {
      auto values = checked->specialize(entry, constants);
      if (!values.ok()) return values.error().context().back();
      for (const SpecializationValue& v : *values) out.emplace_back(v.id, v.bits);
      return {};
    };
  }
  return d;
}

}  // namespace rw_gpu::wgsl
