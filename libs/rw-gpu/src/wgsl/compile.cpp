// WGSL -> GLSL -> SPIR-V (through the GLSL compiler library) with a process-wide cache and an optional dump.
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "rw/core/text.hpp"
#include "rw/gpu/wgsl/wgsl.hpp"
#include "rw/io/file.hpp"
#include "wgsl/check.hpp"

namespace rw_gpu::wgsl {

std::optional<std::uint32_t> CompiledShader::specialization_id(std::string_view override_name) const {
  for (const Override& o : entry.overrides)
    if (o.name == override_name) return o.id;
  return std::nullopt;
}

rw_core::Result<std::vector<SpecializationValue>> CompiledShader::specialize(
    const std::vector<std::pair<std::string, double>>& constants) const {
  if (!checked) return rw_core::Error(rw_core::ErrorKind::Internal, "wgsl: no checked text behind the shader");
  return checked->specialize(entry.name, constants);
}

namespace {

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

EShLanguage language_of(Stage s) {
  switch (s) {
    case Stage::Vertex: return EShLangVertex;
    case Stage::Fragment: return EShLangFragment;
    case Stage::Compute: return EShLangCompute;
  }
  return EShLangVertex;
}

rw_core::Result<std::vector<std::uint32_t>> to_spirv(const std::string& glsl, Stage stage, const std::string& name,
                                                     bool optimize) {
  static std::once_flag init;
  std::call_once(init, [] { glslang::InitializeProcess(); });
  // The GLSL compiler keeps process-wide tables; one compilation at a time.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  EShLanguage lang = language_of(stage);
  glslang::TShader shader(lang);
  const char* src = glsl.c_str();
  const char* file = name.c_str();
  shader.setStringsWithLengthsAndNames(&src, nullptr, &file, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, lang, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_1);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
  shader.setEntryPoint("main");
  auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
  // Our GLSL failing to compile is a fault of this front end, not of the text.
  if (!shader.parse(GetDefaultResources(), 450, false, messages))
    return rw_core::Error(rw_core::ErrorKind::Internal,
                          {"wgsl: generated GLSL for '" + name + "' did not compile", shader.getInfoLog()});
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages))
    return rw_core::Error(rw_core::ErrorKind::Internal,
                          {"wgsl: generated GLSL for '" + name + "' did not link", program.getInfoLog()});
  std::vector<unsigned int> words;
  glslang::SpvOptions spv_options;
  spv_options.disableOptimizer = !optimize;
  spv_options.validate = false;
  glslang::GlslangToSpv(*program.getIntermediate(lang), words, &spv_options);
  return std::vector<std::uint32_t>(words.begin(), words.end());
}

void dump(const CompiledShader& s, std::uint64_t hash) {
  const char* dir = std::getenv("EMBERLANE_SHADER_DUMP");
  if (!dir || !*dir) return;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string base = std::string(dir) + "/" + s.entry.name + "-" + rw_core::hex_padded(hash, 16);
  std::vector<std::uint8_t> glsl(s.glsl.begin(), s.glsl.end());
  std::vector<std::uint8_t> spv(s.spirv.size() * 4);
  for (std::size_t i = 0; i < s.spirv.size(); ++i)
    for (int b = 0; b < 4; ++b) spv[i * 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(s.spirv[i] >> (8 * b));
  // The dump is a developer aid; failing to write it does not fail the compile.
  (void)rw_io::write_file_atomic(base + ".glsl", glsl);
  (void)rw_io::write_file_atomic(base + ".spv", spv);
}

}  // namespace

rw_core::Result<std::shared_ptr<const CompiledShader>> compile(std::string_view text, std::string_view entry_point,
                                                               const Options& options) {
  using Key = std::tuple<std::uint64_t, std::size_t, std::string, bool, bool>;
  using TextKey = std::pair<std::uint64_t, std::size_t>;
  static std::mutex mutex;
  static std::map<Key, std::shared_ptr<const CompiledShader>> cache;
  // Checked texts, so that the entry points of one text are checked once.
  static std::map<TextKey, std::shared_ptr<const detail::Checked>> checked_texts;
  constexpr std::size_t kCheckedTexts = 8;
  std::uint64_t hash = fnv1a(text);
  Key key{hash, text.size(), std::string(entry_point), options.flip_y, options.optimize};
  TextKey text_key{hash, text.size()};
  std::shared_ptr<const detail::Checked> checked;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto c = checked_texts.find(text_key);
    if (c != checked_texts.end()) checked = c->second;
  }
  if (!checked) {
    RW_TRY_ASSIGN(checked, detail::Checked::check(text));
    std::lock_guard<std::mutex> lock(mutex);
    if (checked_texts.size() >= kCheckedTexts) checked_texts.erase(checked_texts.begin());
    checked_texts.emplace(text_key, checked);
  }
  RW_TRY_ASSIGN(Translation tr, checked->translate(entry_point, options));
  auto shader = std::make_shared<CompiledShader>();
  shader->entry = std::move(tr.entry);
  shader->glsl = std::move(tr.glsl);
  shader->structs = checked->reflection().structs;
  shader->checked = checked;
  RW_TRY_ASSIGN(shader->spirv, to_spirv(shader->glsl, shader->entry.stage, shader->entry.name, options.optimize));
  // OpDecorate <id> SpecId <slot>: the slot becomes the constant's own id.
  for (std::size_t i = 5; i < shader->spirv.size();) {
    std::uint32_t count = shader->spirv[i] >> 16, op = shader->spirv[i] & 0xffff;
    if (count == 0 || i + count > shader->spirv.size()) break;
    if (op == 71 && count == 4 && shader->spirv[i + 2] == 1 && shader->spirv[i + 3] < tr.spec_ids.size())
      shader->spirv[i + 3] = tr.spec_ids[shader->spirv[i + 3]];
    i += count;
  }
  dump(*shader, hash);
  std::lock_guard<std::mutex> lock(mutex);
  return cache.emplace(key, std::move(shader)).first->second;
}

}  // namespace rw_gpu::wgsl
