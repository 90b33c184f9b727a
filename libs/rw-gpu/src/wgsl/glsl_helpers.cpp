// The GLSL helper functions that give WGSL's semantics.
#include "wgsl/program.hpp"

namespace rw_gpu::wgsl::detail {

namespace {

std::string for_shapes(const std::string& pattern, std::initializer_list<std::pair<const char*, const char*>> types) {
  // pattern uses $T (type), $S (scalar), $B (bool type), $U (unsigned type),
  // $N (splat prefix for constants).
  std::string out;
  for (auto [scalar, prefix] : types) {
    for (int n = 1; n <= 4; ++n) {
      std::string T = n == 1 ? std::string(scalar) : std::string(prefix) + std::to_string(n);
      std::string B = n == 1 ? std::string("bool") : "bvec" + std::to_string(n);
      std::string U = n == 1 ? std::string("uint") : "uvec" + std::to_string(n);
      std::string s = pattern;
      auto rep = [&](const std::string& k, const std::string& v) {
        for (std::size_t p = s.find(k); p != std::string::npos; p = s.find(k, p + v.size())) s.replace(p, k.size(), v);
      };
      rep("$T", T);
      rep("$B", B);
      rep("$U", U);
      rep("$S", scalar);
      rep("$F", n == 1 ? std::string("float") : "vec" + std::to_string(n));
      if (n == 1 && s.find("$V") != std::string::npos) continue;
      rep("$V", T);
      out += s;
    }
  }
  return out;
}

}  // namespace

std::string helper_text(const std::string& key) {
  if (key == "div" || key == "rem") {
    std::string op = key == "div" ? "a / d" : "a - (a / d) * d";
    std::string uop = key == "div" ? "a / d" : "a % d";
    return "int rw_" + key + "(int a, int b) { int d = (b == 0 || (a == (-2147483647 - 1) && b == -1)) ? 1 : b; return " + op + "; }\n" +
           "uint rw_" + key + "(uint a, uint b) { uint d = b == 0u ? 1u : b; return " + uop + "; }\n" +
           for_shapes("$V rw_" + key + "($V a, $V b) { $V d = mix(b, $V(1), $B($U(equal(b, $V(0))) | ($U(equal(a, $V(-2147483647 - 1))) & $U(equal(b, $V(-1)))))); return " + op + "; }\n",
                      {{"int", "ivec"}}) +
           for_shapes("$V rw_" + key + "($V a, $V b) { $V d = mix(b, $V(1u), equal(b, $V(0u))); return " + uop + "; }\n",
                      {{"uint", "uvec"}});
  }
  if (key == "fmod") return for_shapes("$T rw_fmod($T a, $T b) { return a - b * trunc(a / b); }\n", {{"float", "vec"}});
  // Float to integer: truncation, saturating to the integer range, NaN to 0.
  if (key == "f2i")
    return "int rw_f2i(float x) { return isnan(x) ? 0 : x >= 2147483648.0 ? 2147483647 : int(max(x, -2147483648.0)); }\n" +
           for_shapes("$V rw_f2i($F x) { $V r = mix($V(clamp(x, $F(-2147483648.0), $F(2147483520.0))), $V(2147483647), "
                      "greaterThanEqual(x, $F(2147483648.0))); return mix(r, $V(0), isnan(x)); }\n",
                      {{"int", "ivec"}});
  if (key == "f2u")
    return "uint rw_f2u(float x) { return isnan(x) ? 0u : x >= 4294967296.0 ? 4294967295u : uint(max(x, 0.0)); }\n" +
           for_shapes("$V rw_f2u($F x) { $V r = mix($V(clamp(x, $F(0.0), $F(4294967040.0))), $V(4294967295u), "
                      "greaterThanEqual(x, $F(4294967296.0))); return mix(r, $V(0u), isnan(x)); }\n",
                      {{"uint", "uvec"}});
  if (key == "clz")
    return for_shapes("$T rw_clz($T x) { return $T(31 - findMSB($U(x))); }\n", {{"int", "ivec"}, {"uint", "uvec"}});
  if (key == "ctz")
    return for_shapes("$T rw_ctz($T x) { return $T(min($U(findLSB(x)), $U(32u))); }\n", {{"int", "ivec"}, {"uint", "uvec"}});
  if (key == "extract")
    return for_shapes("$T rw_extract($T e, uint o, uint c) { uint s = min(o, 32u); return bitfieldExtract(e, int(s), int(min(c, 32u - s))); }\n",
                      {{"int", "ivec"}, {"uint", "uvec"}});
  if (key == "insert")
    return for_shapes("$T rw_insert($T e, $T v, uint o, uint c) { uint s = min(o, 32u); return bitfieldInsert(e, v, int(s), int(min(c, 32u - s))); }\n",
                      {{"int", "ivec"}, {"uint", "uvec"}});
  if (key == "quantize")
    return "float rw_quantize(float x) { return unpackHalf2x16(packHalf2x16(vec2(x, 0.0))).x; }\n"
           "vec2 rw_quantize(vec2 x) { return unpackHalf2x16(packHalf2x16(x)); }\n"
           "vec3 rw_quantize(vec3 x) { return vec3(rw_quantize(x.xy), rw_quantize(x.z)); }\n"
           "vec4 rw_quantize(vec4 x) { return vec4(rw_quantize(x.xy), rw_quantize(x.zw)); }\n";
  if (key == "dot4u8")
    return "uint rw_dot4u8(uint a, uint b) { uvec4 x = (uvec4(a) >> uvec4(0u, 8u, 16u, 24u)) & 255u; "
           "uvec4 y = (uvec4(b) >> uvec4(0u, 8u, 16u, 24u)) & 255u; return x.x * y.x + x.y * y.y + x.z * y.z + x.w * y.w; }\n";
  if (key == "dot4i8")
    return "int rw_dot4i8(uint a, uint b) { ivec4 x = (ivec4(uvec4(a) << uvec4(24u, 16u, 8u, 0u))) >> 24; "
           "ivec4 y = (ivec4(uvec4(b) << uvec4(24u, 16u, 8u, 0u))) >> 24; return x.x * y.x + x.y * y.y + x.z * y.z + x.w * y.w; }\n";
  if (key == "sync") return "bool rw_sync() { memoryBarrierShared(); barrier(); return true; }\n";
  if (key == "idot")
    return for_shapes("$S rw_idot($V a, $V b) { $V m = a * b; $S s = m.x + m.y; for (int i = 2; i < m.length(); ++i) s += m[i]; return s; }\n",
                      {{"int", "ivec"}, {"uint", "uvec"}});
  return "";
}

}  // namespace rw_gpu::wgsl::detail
