// The WGSL front end of the device layer: checks WGSL shader text strictly
// (a text WGSL refuses is refused here, with "line:col: message"), lays out
// its host-shareable types by WGSL's rules, reflects its interface and turns
// one entry point at a time into GLSL 4.50 for Vulkan and, through the
// shader compiler library, into SPIR-V.
//
// How the device layer uses it:
//   auto shader = rw_gpu::wgsl::compile(text, "fs_main", {});
//   shader->spirv                    the module for vkCreateShaderModule; entry "main"
//   shader->entry.bindings           (group, binding) -> kind; check against layouts
//   shader->specialization_id("a2c") the VkSpecializationMapEntry constantID of an
//                                     override (4 bytes: f32, i32, u32, or bool as u32)
//   shader->entry.inputs             vertex locations and their WGSL types
//
// Conventions of the generated code:
// - `@group(g) @binding(b)` becomes `set = g, binding = b`; textures and
//   samplers stay separate objects (combined at each sampling call).
// - Clip space is WGSL's (y up, depth 0..1). With `Options::flip_y` off the
//   device layer must draw with a negative-height viewport, which keeps
//   WGSL's framebuffer orientation and its front-face winding; with it on the
//   vertex stages negate gl_Position.y and the device layer must swap the
//   front face instead.
// - Integer division and remainder by zero, i32 minimum / -1, float `%`,
//   float-to-integer conversions, shift amounts, extractBits/insertBits and
//   fixed-size array indices follow WGSL's definitions through small
//   helpers in the GLSL.
// - Workgroup variables are zeroed at the start of each workgroup.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_gpu::wgsl {

namespace detail {
class Checked;
}

enum class Stage : std::uint8_t { Vertex, Fragment, Compute };

struct MemberLayout {
  std::string name;
  std::string type;  // WGSL spelling
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t align = 0;
};

// The WGSL memory layout of a struct (every struct of the text, whether or
// not it is host-shareable; bool members make it not host-shareable).
struct StructLayout {
  std::string name;
  std::uint32_t size = 0;
  std::uint32_t align = 0;
  std::vector<MemberLayout> members;
};

enum class BindingKind : std::uint8_t {
  UniformBuffer,
  StorageBuffer,          // read_write
  ReadOnlyStorageBuffer,  // read
  FilteringSampler,       // `sampler`
  ComparisonSampler,      // `sampler_comparison`
  SampledTexture,
  StorageTexture,
};

enum class ViewDimension : std::uint8_t { D1, D2, D2Array, D3, Cube, CubeArray };
enum class SampleType : std::uint8_t { Float, Depth, Sint, Uint };
enum class StorageAccess : std::uint8_t { Read, Write, ReadWrite };

struct Binding {
  std::uint32_t group = 0;
  std::uint32_t binding = 0;
  std::string name;
  BindingKind kind = BindingKind::UniformBuffer;
  std::string type;            // WGSL spelling of the variable's type
  std::uint64_t min_size = 0;  // buffers: the size of the type (runtime arrays: with one element)
  ViewDimension dimension = ViewDimension::D2;  // textures
  SampleType sample_type = SampleType::Float;   // textures
  bool multisampled = false;                    // textures
  std::string format;                           // storage textures, WGSL texel format
  StorageAccess access = StorageAccess::Read;   // storage buffers and textures
};

struct Location {
  std::uint32_t location = 0;
  std::string name;  // parameter or member name
  std::string type;  // WGSL spelling
  bool flat = false;
};

struct Override {
  std::string name;
  std::uint32_t id = 0;  // specialisation constant id
  std::string type;      // "f32", "i32", "u32" or "bool"
  std::optional<double> default_value;  // none: the pipeline must set it (unless computed)
  bool computed = false;  // its default is an expression of other overrides, computed per pipeline
};

// The value of one specialisation constant: its id and its 32 bits.
struct SpecializationValue {
  std::uint32_t id = 0;
  std::uint32_t bits = 0;
};

struct EntryPoint {
  std::string name;
  Stage stage = Stage::Vertex;
  // Override-sized dimensions hold the size the overrides' defaults give
  // (0 where an override without a default decides it).
  std::array<std::uint32_t, 3> workgroup_size{1, 1, 1};
  std::vector<Binding> bindings;   // those the entry point uses, by (group, binding)
  std::vector<Location> inputs;    // user-defined inputs by location
  std::vector<Location> outputs;   // user-defined outputs by location
  std::vector<Override> overrides; // those the entry point uses
  bool writes_frag_depth = false;
  // Specialisation constants depend on each other (computed overrides,
  // override-sized workgroups): pipelines take every value from specialize().
  bool derived_constants = false;
};

struct Reflection {
  std::vector<EntryPoint> entry_points;  // in text order
  std::vector<StructLayout> structs;     // in text order
  std::vector<Override> overrides;       // in text order
};

struct Options {
  bool flip_y = false;      // see the conventions above
  bool optimize = false;    // ask the SPIR-V compiler for performance optimisation
};

struct Translation {
  EntryPoint entry;
  std::string glsl;
  // The GLSL's constant_id i is specialisation constant spec_ids[i] (GLSL
  // compilers take only small ids; compile() renumbers the SPIR-V).
  std::vector<std::uint32_t> spec_ids;
};

struct CompiledShader {
  EntryPoint entry;
  std::vector<StructLayout> structs;
  std::string glsl;
  std::vector<std::uint32_t> spirv;  // entry point "main"

  // Specialisation constant id of an override by its WGSL name.
  std::optional<std::uint32_t> specialization_id(std::string_view override_name) const;

  // Every specialisation constant of the entry point, for the overrides a
  // pipeline sets by name (the others take their defaults, computed ones are
  // evaluated from the rest). Fails as WGSL's pipeline creation does: unknown
  // names, values out of their type's range, an override without a value,
  // a computed value WGSL refuses (overflow, division by zero, a workgroup
  // size below 1).
  rw_core::Result<std::vector<SpecializationValue>> specialize(
      const std::vector<std::pair<std::string, double>>& constants) const;

  std::shared_ptr<const detail::Checked> checked;  // the text, for specialize()
};

// Checks the whole text; on success, returns its interface.
rw_core::Result<Reflection> reflect(std::string_view text);

// Checks the whole text and writes GLSL for one entry point.
rw_core::Result<Translation> translate(std::string_view text, std::string_view entry_point,
                                       const Options& options = {});

// translate + SPIR-V. Results are cached for the process by (text hash, entry
// point, options); when EMBERLANE_SHADER_DUMP names a folder, each new
// compilation writes <entry>-<hash>.glsl and .spv there. Thread-safe, and
// safe on a thread with a small stack: long call chains need no deeper
// stack, and a text nested beyond the front end's bounds, or beyond what the
// calling thread's stack holds, is refused with a "... too deep" error.
rw_core::Result<std::shared_ptr<const CompiledShader>> compile(std::string_view text,
                                                               std::string_view entry_point,
                                                               const Options& options = {});

std::string_view stage_name(Stage stage) noexcept;  // "vertex", "fragment", "compute"

}  // namespace rw_gpu::wgsl

namespace rw_gpu {
struct ShaderModuleDescriptor;
}

namespace rw_gpu::wgsl {

// The device layer's module descriptor for a compiled entry point, with its
// overrides as named constants that pipelines set and the size each buffer
// binding reads (Binding::min_size), which pipelines check bound buffers against.
ShaderModuleDescriptor module_descriptor(const CompiledShader& shader, std::string label = {});

}  // namespace rw_gpu::wgsl
