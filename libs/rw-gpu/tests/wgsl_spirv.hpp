// Test-side helpers: reading names and decorations out of SPIR-V words, and
// running the SPIR-V validator.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wgsl_test {

struct SpirvInfo {
  std::map<std::uint32_t, std::string> names;                                  // id -> OpName
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> member_names;  // (struct, index) -> name
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> offsets;     // (struct, index) -> Offset
  std::map<std::uint32_t, std::uint32_t> spec_ids;                              // id -> SpecId

  // Offsets of the named member in every struct type of that name.
  std::vector<std::uint32_t> member_offsets(const std::string& type, const std::string& member) const {
    std::vector<std::uint32_t> out;
    for (const auto& [key, name] : member_names) {
      auto n = names.find(key.first);
      if (n == names.end() || n->second != type || name != member) continue;
      auto o = offsets.find(key);
      if (o != offsets.end()) out.push_back(o->second);
    }
    return out;
  }
};

inline std::string spirv_string(const std::vector<std::uint32_t>& w, std::size_t at, std::size_t end) {
  std::string s;
  for (std::size_t i = at; i < end; ++i)
    for (int b = 0; b < 4; ++b) {
      char c = static_cast<char>((w[i] >> (8 * b)) & 0xff);
      if (c == 0) return s;
      s += c;
    }
  return s;
}

inline SpirvInfo parse_spirv(const std::vector<std::uint32_t>& w) {
  SpirvInfo info;
  for (std::size_t i = 5; i < w.size();) {
    std::uint32_t count = w[i] >> 16, op = w[i] & 0xffff;
    if (count == 0 || i + count > w.size()) break;
    if (op == 5) info.names[w[i + 1]] = spirv_string(w, i + 2, i + count);
    if (op == 6) info.member_names[{w[i + 1], w[i + 2]}] = spirv_string(w, i + 3, i + count);
    if (op == 72 && w[i + 3] == 35) info.offsets[{w[i + 1], w[i + 2]}] = w[i + 4];
    if (op == 71 && w[i + 2] == 1) info.spec_ids[w[i + 1]] = w[i + 3];
    i += count;
  }
  return info;
}

inline bool have_spirv_val() { return std::system("command -v spirv-val > /dev/null 2>&1") == 0; }

// Runs spirv-val on the words; returns its exit status (0: valid).
inline int spirv_val(const std::vector<std::uint32_t>& words, const std::string& tag) {
  auto path = std::filesystem::temp_directory_path() / ("rw-wgsl-" + tag + "-" + std::to_string(::getpid()) + ".spv");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
  }
  int rc = std::system(("spirv-val --target-env vulkan1.1 '" + path.string() + "'").c_str());
  std::filesystem::remove(path);
  return rc;
}

}  // namespace wgsl_test
