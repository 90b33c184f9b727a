// Types, memory layout and constant values of the WGSL front end. Internal.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rw/gpu/wgsl/wgsl.hpp"
#include "wgsl/syntax.hpp"

namespace rw_gpu::wgsl::detail {

enum class K : std::uint8_t {
  Void, Bool, I32, U32, F32, AInt, AFloat, Vec, Mat, Array, Struct, Atomic, Ptr,
  Sampler, SamplerCmp, Texture, StorageTexture
};
enum class AS : std::uint8_t { None, Function, Private, Workgroup, Uniform, Storage, Handle };

struct Type;

struct Member {
  std::string name;
  std::string glsl;
  const Type* type = nullptr;
  std::uint32_t offset = 0, size = 0, align = 0;
  Loc loc;
  std::string builtin;  // IO attributes
  int location = -1;
  std::string interpolate;
  bool invariant = false;
};

struct Type {
  K k = K::Void;
  const Type* elem = nullptr;  // vector/matrix component, array element, atomic, pointee, sampled type
  std::uint32_t n = 0;         // vector size, matrix columns, array count (0: runtime-sized)
  std::uint32_t rows = 0;      // matrix rows
  // Override-sized arrays (n is 0): the GLSL specialisation constant that
  // holds the element count.
  std::string count;
  // struct
  std::string name;
  std::vector<Member> members;
  std::uint32_t struct_size = 0, struct_align = 0;
  int global = -1;             // index of the declaring global
  std::vector<int> glsl_slots; // GLSL members in order: a member index, or -1 for padding
  // pointer / storage texture
  AS as = AS::None;
  StorageAccess access = StorageAccess::ReadWrite;
  // textures
  ViewDimension dim = ViewDimension::D2;
  bool multisampled = false;
  bool depth = false;
  std::string format;
  std::string key;  // WGSL spelling; unique per type
};

class TypeTable {
 public:
  TypeTable();
  const Type* intern(Type t);
  Type* new_struct(std::string name);
  const Type* vec(const Type* elem, std::uint32_t n);
  const Type* mat(const Type* elem, std::uint32_t cols, std::uint32_t rows);
  const Type* array(const Type* elem, std::uint32_t n);
  const Type* ptr(AS as, const Type* pointee, StorageAccess access);
  const Type *void_, *bool_, *i32, *u32, *f32, *aint, *afloat;

 private:
  std::deque<Type> store_;
  std::map<std::string, const Type*> by_key_;
};

bool is_scalar(const Type* t);
bool is_float_scalar(const Type* t);
bool is_int_scalar(const Type* t);
bool is_abstract(const Type* t);
// The scalar of a scalar, vector, matrix or (nested) array; null otherwise.
const Type* scalar_of(const Type* t);
// The same shape with another scalar.
const Type* with_scalar(TypeTable& types, const Type* t, const Type* scalar);
// Abstract scalars replaced by i32 / f32.
const Type* concretize(TypeTable& types, const Type* t);
bool constructible(const Type* t);
bool host_shareable(const Type* t);
std::uint32_t align_of(const Type* t);
std::uint32_t size_of(const Type* t);
std::uint32_t round_up(std::uint32_t align, std::uint32_t n);
std::uint32_t scalar_count(const Type* t);

// A constant value: the scalars of the type, flattened in memory order.
struct Scalar {
  std::int64_t i = 0;  // bool, i32, u32, abstract int
  double f = 0;        // f32, abstract float
};
struct Value {
  const Type* type = nullptr;
  std::vector<Scalar> s;
};

}  // namespace rw_gpu::wgsl::detail
