#include "rw/gpu/glsl.hpp"

#include <glslang/Include/glslang_c_interface.h>
#include <glslang/Public/resource_limits_c.h>

#include <cstring>
#include <mutex>

#include "rw/core/text.hpp"

namespace rw_gpu {

rw_core::Result<std::vector<std::uint32_t>> compile_glsl(GlslStage stage, std::string_view source, std::string_view name) {
  static std::once_flag once;
  std::call_once(once, [] { glslang_initialize_process(); });

  const std::string text(source);
  const glslang_stage_t kind = stage == GlslStage::Vertex     ? GLSLANG_STAGE_VERTEX
                               : stage == GlslStage::Fragment ? GLSLANG_STAGE_FRAGMENT
                                                              : GLSLANG_STAGE_COMPUTE;
  glslang_input_t input;
  std::memset(&input, 0, sizeof input);
  input.language = GLSLANG_SOURCE_GLSL;
  input.stage = kind;
  input.client = GLSLANG_CLIENT_VULKAN;
  input.client_version = GLSLANG_TARGET_VULKAN_1_3;
  input.target_language = GLSLANG_TARGET_SPV;
  input.target_language_version = GLSLANG_TARGET_SPV_1_6;
  input.code = text.c_str();
  input.default_version = 450;
  input.default_profile = GLSLANG_NO_PROFILE;
  input.messages = static_cast<glslang_messages_t>(GLSLANG_MSG_SPV_RULES_BIT | GLSLANG_MSG_VULKAN_RULES_BIT);
  input.resource = glslang_default_resource();

  glslang_shader_t* shader = glslang_shader_create(&input);
  rw_core::Result<std::vector<std::uint32_t>> out = std::vector<std::uint32_t>{};
  if (!glslang_shader_preprocess(shader, &input) || !glslang_shader_parse(shader, &input)) {
    out = rw_core::Error(rw_core::ErrorKind::Parse,
                         rw_core::cat("shader ", name, " did not compile: ", glslang_shader_get_info_log(shader)));
    glslang_shader_delete(shader);
    return out;
  }
  glslang_program_t* program = glslang_program_create();
  glslang_program_add_shader(program, shader);
  if (!glslang_program_link(program, GLSLANG_MSG_SPV_RULES_BIT | GLSLANG_MSG_VULKAN_RULES_BIT)) {
    out = rw_core::Error(rw_core::ErrorKind::Parse,
                         rw_core::cat("shader ", name, " did not link: ", glslang_program_get_info_log(program)));
  } else {
    glslang_program_SPIRV_generate(program, kind);
    const std::size_t n = glslang_program_SPIRV_get_size(program);
    std::vector<std::uint32_t> words(n);
    glslang_program_SPIRV_get(program, words.data());
    out = std::move(words);
  }
  glslang_program_delete(program);
  glslang_shader_delete(shader);
  return out;
}

}  // namespace rw_gpu
