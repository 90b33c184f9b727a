// GLSL names and spellings: the names GLSL reserves, the spelling of
// constants and types, and the storage texel formats.
#include "wgsl/program.hpp"

#include <cmath>
#include <cstdio>
#include <set>

namespace rw_gpu::wgsl::detail {

namespace {

const char* const kGlslReserved[] = {
    "attribute", "const", "uniform", "varying", "buffer", "shared", "coherent", "volatile", "restrict",
    "readonly", "writeonly", "atomic_uint", "layout", "centroid", "flat", "smooth", "noperspective",
    "patch", "sample", "break", "continue", "do", "for", "while", "switch", "case", "default", "if",
    "else", "subroutine", "in", "out", "inout", "float", "double", "int", "void", "bool", "true",
    "false", "invariant", "precise", "discard", "return", "mat2", "mat3", "mat4", "dmat2", "dmat3",
    "dmat4", "mat2x2", "mat2x3", "mat2x4", "mat3x2", "mat3x3", "mat3x4", "mat4x2", "mat4x3", "mat4x4",
    "uint", "lowp", "mediump", "highp", "precision", "sampler", "samplerShadow", "texture1D",
    "texture2D", "texture3D", "textureCube", "texture2DArray", "textureCubeArray", "texture2DMS",
    "vec2", "vec3", "vec4", "ivec2", "ivec3", "ivec4", "uvec2", "uvec3", "uvec4", "bvec2", "bvec3",
    "bvec4", "dvec2", "dvec3", "dvec4", "struct", "common", "partition", "active", "asm", "class",
    "union", "enum", "typedef", "template", "this", "resource", "goto", "inline", "noinline",
    "public", "static", "extern", "external", "interface", "long", "short", "half", "fixed",
    "unsigned", "superp", "input", "output", "hvec2", "hvec3", "hvec4", "fvec2", "fvec3", "fvec4",
    "filter", "sizeof", "cast", "namespace", "using", "main", "sampler2D", "sampler2DShadow",
    "image2D", "image3D", "subpassInput", "demote",
    // built-in functions: a user function or variable of the same name would hide or clash
    "radians", "degrees", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "asinh",
    "acosh", "atanh", "pow", "exp", "log", "exp2", "log2", "sqrt", "inversesqrt", "abs", "sign",
    "floor", "trunc", "round", "roundEven", "ceil", "fract", "mod", "modf", "min", "max", "clamp",
    "mix", "step", "smoothstep", "isnan", "isinf", "floatBitsToInt", "floatBitsToUint",
    "intBitsToFloat", "uintBitsToFloat", "fma", "frexp", "ldexp", "packUnorm2x16", "packSnorm2x16",
    "packUnorm4x8", "packSnorm4x8", "unpackUnorm2x16", "unpackSnorm2x16", "unpackUnorm4x8",
    "unpackSnorm4x8", "packHalf2x16", "unpackHalf2x16", "length", "distance", "dot", "cross",
    "normalize", "faceforward", "reflect", "refract", "matrixCompMult", "outerProduct", "transpose",
    "determinant", "inverse", "lessThan", "lessThanEqual", "greaterThan", "greaterThanEqual", "equal",
    "notEqual", "any", "all", "not", "uaddCarry", "usubBorrow", "umulExtended", "imulExtended",
    "bitfieldExtract", "bitfieldInsert", "bitfieldReverse", "bitCount", "findLSB", "findMSB",
    "textureSize", "textureQueryLod", "textureQueryLevels", "textureSamples", "texture",
    "textureProj", "textureLod", "textureOffset", "texelFetch", "texelFetchOffset", "textureGrad",
    "textureGather", "textureGatherOffset", "imageLoad", "imageStore", "imageSize", "atomicAdd",
    "atomicMin", "atomicMax", "atomicAnd", "atomicOr", "atomicXor", "atomicExchange",
    "atomicCompSwap", "dFdx", "dFdy", "fwidth", "dFdxFine", "dFdyFine", "dFdxCoarse", "dFdyCoarse",
    "fwidthFine", "fwidthCoarse", "barrier", "memoryBarrier", "memoryBarrierShared",
    "memoryBarrierBuffer", "memoryBarrierImage", "groupMemoryBarrier", "interpolateAtCentroid",
    "interpolateAtSample", "interpolateAtOffset", "EmitVertex", "EndPrimitive"};

}  // namespace

// WGSL names that GLSL cannot take as they are become "rw_ux" + the name with
// each '_' written "_1" (so no two underscores meet and no name collides).
std::string safe_name(const std::string& name) {
  static const std::set<std::string_view> reserved(std::begin(kGlslReserved), std::end(kGlslReserved));
  bool bad = reserved.count(name) || name.rfind("gl_", 0) == 0 || name.rfind("rw_", 0) == 0 ||
             name.find("__") != std::string::npos || name.front() == '_' || name.back() == '_';
  if (!bad) return name;
  std::string out = "rw_ux";
  for (char c : name) {
    if (c == '_') {
      out += "_1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string glsl_float(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  if (v < 0) return "(" + s + ")";
  return s;
}

std::string glsl_int(std::int64_t v) {
  if (v == INT32_MIN) return "(-2147483647 - 1)";
  std::string s = std::to_string(v);
  if (v < 0) s = '(' + s + ')';
  return s;
}

const char* vec_prefix(const Type* s) {
  switch (s->k) {
    case K::Bool: return "bvec";
    case K::I32: case K::AInt: return "ivec";
    case K::U32: return "uvec";
    default: return "vec";
  }
}

const char* scalar_glsl(const Type* s) {
  switch (s->k) {
    case K::Bool: return "bool";
    case K::I32: case K::AInt: return "int";
    case K::U32: case K::Atomic: return "uint";
    default: return "float";
  }
}

const char* dim_suffix(ViewDimension d) {
  switch (d) {
    case ViewDimension::D1: return "1D";
    case ViewDimension::D2: return "2D";
    case ViewDimension::D2Array: return "2DArray";
    case ViewDimension::D3: return "3D";
    case ViewDimension::Cube: return "Cube";
    case ViewDimension::CubeArray: return "CubeArray";
  }
  return "2D";
}

namespace {

const TexelFormat kFormats[] = {
    {"rgba8unorm", "rgba8", K::F32},     {"rgba8snorm", "rgba8_snorm", K::F32},
    {"rgba8uint", "rgba8ui", K::U32},    {"rgba8sint", "rgba8i", K::I32},
    {"rgba16uint", "rgba16ui", K::U32},  {"rgba16sint", "rgba16i", K::I32},
    {"rgba16float", "rgba16f", K::F32},  {"r32uint", "r32ui", K::U32},
    {"r32sint", "r32i", K::I32},         {"r32float", "r32f", K::F32},
    {"rg32uint", "rg32ui", K::U32},      {"rg32sint", "rg32i", K::I32},
    {"rg32float", "rg32f", K::F32},      {"rgba32uint", "rgba32ui", K::U32},
    {"rgba32sint", "rgba32i", K::I32},   {"rgba32float", "rgba32f", K::F32}};

}  // namespace

const TexelFormat* find_format(const std::string& name) {
  for (const TexelFormat& f : kFormats)
    if (name == f.wgsl) return &f;
  return nullptr;
}

const char* access_q(StorageAccess a) {
  return a == StorageAccess::Read ? "readonly " : a == StorageAccess::Write ? "writeonly " : "";
}

}  // namespace rw_gpu::wgsl::detail
