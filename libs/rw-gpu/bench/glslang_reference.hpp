// The benchmarks' reference for the WGSL front end: the GLSL compiler
// library on its own, called as compile() calls it (Vulkan 1.1, SPIR-V 1.3,
// no optimisation), and a processor-time clock. Shared with the renderer's
// shader benchmarks.
#pragma once

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <ctime>
#include <string>
#include <vector>

namespace bench_reference {

// Compiles GLSL of one stage to SPIR-V; answers the word count (0: the text
// did not compile).
inline std::size_t glslang_words(const std::string& source, EShLanguage stage = EShLangFragment) {
  static const bool ready = glslang::InitializeProcess();
  (void)ready;
  glslang::TShader shader(stage);
  const char* text = source.c_str();
  shader.setStrings(&text, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_1);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
  shader.setEntryPoint("main");
  auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
  if (!shader.parse(GetDefaultResources(), 450, false, messages)) return 0;
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) return 0;
  std::vector<unsigned int> words;
  glslang::SpvOptions options;
  options.disableOptimizer = true;
  glslang::GlslangToSpv(*program.getIntermediate(stage), words, &options);
  return words.size();
}

// This thread's processor time in milliseconds (steadier than the wall
// clock on a loaded machine).
inline double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace bench_reference
