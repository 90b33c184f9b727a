// The checker's shared state, internal to the wgsl module. A Program checks
// one text in one pass over its syntax tree: it resolves names and types
// (with WGSL's conversion rules and constant evaluation), lays out structs
// and writes each declaration's GLSL text; an entry point's GLSL is the
// texts its functions reach plus a main() that moves its inputs and outputs.
//
// The pass is spread over units named by what they hold:
//   program.cpp       the pass as a whole, and the walks over the call graph
//   declarations.cpp  module-scope declarations, type expressions, struct layout
//   expressions.cpp   values, conversions, operators, member access, indexing
//   calls.cpp         user functions, constructors, built-in functions
//   statements.cpp    statements and function bodies
//   overrides.cpp     overrides and pipeline constants
//   entry_points.cpp  entry point interfaces, reflection, whole-entry GLSL
//   uniformity.cpp    WGSL's uniformity analysis
//   names.cpp         GLSL names and spellings
//   glsl_helpers.cpp  GLSL helper functions that give WGSL's semantics
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/gpu/wgsl/wgsl.hpp"
#include "wgsl/syntax.hpp"
#include "wgsl/types.hpp"

namespace rw_gpu::wgsl::detail {

__extension__ typedef __int128 i128;

// Largest number of scalars a constant value may hold.
inline constexpr std::uint32_t kMaxConstScalars = 1u << 16;
// Largest byte size of a fixed-size type.
inline constexpr std::uint64_t kMaxTypeBytes = 1u << 30;

inline bool fits_i32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }
inline bool fits_u32(std::int64_t v) { return v >= 0 && v <= UINT32_MAX; }
inline bool fits_f32(double v) { return std::isfinite(v) && std::fabs(v) < 3.4028235677973366e38; }
inline double to_f32(double v) { return static_cast<double>(static_cast<float>(v)); }

// --- GLSL names and spellings (names.cpp)
std::string safe_name(const std::string& name);
std::string glsl_float(double v);
std::string glsl_int(std::int64_t v);
const char* vec_prefix(const Type* s);
const char* scalar_glsl(const Type* s);
const char* dim_suffix(ViewDimension d);
const char* access_q(StorageAccess a);
// Storage texel formats: WGSL name, GLSL layout qualifier, channel type.
struct TexelFormat {
  const char* wgsl;
  const char* glsl;
  K channel;
};
const TexelFormat* find_format(const std::string& name);

// --- GLSL helper functions (glsl_helpers.cpp): the text behind a key.
std::string helper_text(const std::string& key);

// --- Attributes and words (declarations.cpp)
const Attr* find_attr(const std::vector<Attr>& attrs, std::string_view name);
void check_attrs(const std::vector<Attr>& attrs, std::initializer_list<std::string_view> allowed);
const Expr& attr_arg(const Attr& a);
std::string attr_word(const Attr& a, std::size_t i);
AS address_space(const std::string& w, Loc loc);
StorageAccess access_mode(const std::string& w, Loc loc);
const std::string& word(const Expr& e);
// Two-row matrices in a uniform block: one vec2 per column, at WGSL's
// 8-byte column stride (std140 would put them 16 bytes apart).
bool split_matrix(const Type* t, AS as);
std::string split_columns(const Type* t, const std::string& name, const std::string& prefix);

// --- Constant evaluation (expressions.cpp)
// Checks an abstract-int or i32/u32 result of constant evaluation.
void check_int_result(const Type* s, i128 v, Loc loc);
void check_float_result(const Type* s, double& v, Loc loc);

// A checked expression: its type, GLSL text and constant value.
struct Ex {
  const Type* t = nullptr;  // value type; for references the store type
  std::string s;            // GLSL text
  std::optional<Value> cv;  // constant value
  bool ref = false;
  AS as = AS::None;
  StorageAccess access = StorageAccess::ReadWrite;
  const Type* block = nullptr;  // a whole buffer variable of struct type (members are block members)
  Loc loc;
};

// Where a function first uses what only some stages allow.
struct Flags {
  std::optional<Loc> derivative, discard, barrier, workgroup;
};

// A module-scope declaration, or a GLSL helper the program's text needs.
struct Global {
  enum Kind : std::uint8_t { Struct, Alias, Const, Override, Var, Fn, Helper } kind = Const;
  const Decl* d = nullptr;
  int state = 0;  // 0 not resolved, 1 resolving, 2 resolved
  std::string name, glsl, text;
  const Type* type = nullptr;  // struct, alias target, const/override/var type, fn return type
  std::optional<Value> value;
  AS as = AS::None;
  StorageAccess access = StorageAccess::ReadWrite;
  int group = -1, binding = -1;
  std::uint32_t override_id = 0;
  bool computed = false;  // an override initialised from other overrides
  std::set<int> deps;
  // functions
  std::vector<const Type*> params;
  std::vector<int> locations;  // @location of each parameter, then of the result (-1: none)
  bool entry = false;
  Stage stage = Stage::Vertex;
  std::array<std::uint32_t, 3> wg{1, 1, 1};
  // Override-sized workgroup dimensions: the expression and the hidden
  // specialisation constant that carries its value.
  std::array<const Expr*, 3> wg_expr{};
  std::array<std::uint32_t, 3> wg_id{};
  Flags flags;
};

// A name declared inside a function.
struct Local {
  const Type* t = nullptr;
  std::string glsl;
  std::optional<Value> cv;  // const declarations
  bool is_var = false;      // reference
  AS as = AS::Function;
  StorageAccess access = StorageAccess::ReadWrite;
  const Type* block = nullptr;
};

// One checked text (see the top of this file).
class Program {
 public:
  explicit Program(std::string_view text);
  Translation glsl(std::string_view entry, const Options& options);
  std::vector<SpecializationValue> specialize(std::string_view entry,
                                              const std::vector<std::pair<std::string, double>>& constants);
  Reflection reflection;

 private:
  friend class Checked;
  // -- globals
  void collect();
  int lookup_global(const std::string& name) const;
  void resolve(int gi);
  void resolve_struct(Global& g);
  void resolve_var(Global& g);
  void resolve_override(Global& g);
  void resolve_fn_signature(Global& g);
  void check_fn_body(int gi);
  void analyse_uniformity();
  int use_global(int gi);
  int helper(const std::string& key);
  const Type* result_struct(const std::string& name, std::vector<std::pair<std::string, const Type*>> members);
  Ex result_builtin(const std::string& n, std::vector<Ex>& args, Loc loc);
  // -- types
  const Type* resolve_type(const Expr& e);
  const Type* predeclared_type(const Expr& e);
  std::uint32_t const_u32(const Expr& e, const char* what);
  int location_value(const Attr& a);
  std::string gtype(const Type* t);
  std::string gdecl(const Type* t, const std::string& name);
  void check_uniform_layout(const Type* t, Loc loc, int depth = 0);
  std::string block_member(const std::string& base, const Member& m, AS as);
  // -- values
  std::string value_text(const Value& v);
  std::string value_text_at(const Type* t, const std::vector<Scalar>& s, std::size_t& at);
  Ex from_value(Value v, Loc loc);
  Ex convert(const Ex& e, const Type* to, Loc loc);
  bool can_convert(const Type* from, const Type* to) const;
  Ex load(Ex e);
  Ex concrete(Ex e);
  Value zero_value(const Type* t);
  std::string zero_text(const Type* t);
  // -- expressions
  Ex expr(const Expr& e);
  Ex ident(const Expr& e);
  Ex literal(const Expr& e);
  Ex unary(const Expr& e);
  Ex binary(const Expr& e);
  Ex binop(const std::string& op, Ex l, Ex r, Loc loc);
  Ex member(const Expr& e);
  Ex index(const Expr& e);
  Ex call(const Expr& e);
  Ex construct(const Type* t, std::vector<Ex> args, Loc loc, const Expr* inferred);
  Ex builtin(const Expr& e, std::vector<Ex> args);
  Ex texture_builtin(const std::string& name, std::vector<Ex>& args, Loc loc);
  Ex user_call(int gi, std::vector<Ex> args, Loc loc);
  const Type* unify(std::vector<Ex*> args, Loc loc);
  // -- statements
  void stmts(const std::vector<StmtPtr>& list, std::string& out, int indent);
  void stmt(const Stmt& s, std::string& out, int indent);
  std::string simple(const Stmt& s);
  std::string assign(const Stmt& s);
  std::string declare_local(const Stmt& s);
  ExprPtr fix_indices(const Expr& e, std::vector<std::string>& temps);
  bool falls_through(const std::vector<StmtPtr>& list) const;
  // -- scopes
  void push() { scopes_.emplace_back(); }
  void pop() { scopes_.pop_back(); }
  void declare(const std::string& name, Local l, Loc loc);
  const Local* find_local(const std::string& name) const;
  // -- entry points
  void reflect_entry(Global& g);
  std::string entry_wrapper(const Global& g, const Options& o) const;

  Module module_;
  TypeTable types_;
  std::vector<Global> globals_;
  std::map<std::string, int> by_name_;
  std::vector<std::pair<std::string, std::string>> helpers_;  // key, text
  std::map<std::string, int> helper_ids_;
  std::vector<std::map<std::string, Local>> scopes_;
  int cur_ = -1;               // global whose text is being written
  const Type* ret_ = nullptr;  // return type of the function being checked
  int loops_ = 0, switches_ = 0, continuing_ = 0;
  // Per enclosing loop: the marker a `continue` leaves for the loop's
  // continuing block, or empty where GLSL's own `continue` does.
  std::vector<std::string> continue_markers_;
  // Per enclosing loop: a flag set by a `continue` inside a switch (GLSL's
  // `break` there would leave the switch, not the loop), or empty.
  std::vector<std::string> continue_flags_;
  int depth_ = 0;
  int temp_ = 0;
  std::set<std::uint32_t> override_ids_;
  // While pipeline constants are evaluated: the value of each override.
  const std::map<int, Scalar>* override_values_ = nullptr;
  std::uint32_t next_hidden_id_ = 0x10000;  // above WGSL's override ids
  // Element counts of override-sized arrays: expression, constant id, and
  // the helper that declares the constant.
  struct Count {
    const Expr* expr;
    std::uint32_t id;
    int helper;
  };
  std::vector<Count> counts_;
  // GLSL's constant ids are small; slot i stands for specialisation
  // constant spec_ids_[i], which the SPIR-V is given afterwards.
  std::vector<std::uint32_t> spec_ids_;
  std::string spec_slot(std::uint32_t id, Loc loc) {
    auto it = std::find(spec_ids_.begin(), spec_ids_.end(), id);
    if (it == spec_ids_.end()) {
      if (spec_ids_.size() >= 2048) unsupported(loc, "too many specialisation constants");
      spec_ids_.push_back(id);
      it = spec_ids_.end() - 1;
    }
    return std::to_string(it - spec_ids_.begin());
  }
  bool override_expr(const Expr& e);
  std::map<int, Scalar> override_defaults(int entry, const std::vector<std::pair<std::string, double>>& given);
};

// Every global that `root` reaches, each after those it uses. Fails on a
// recursive call.
std::vector<int> reach_from(const std::vector<Global>& globals, int root);

}  // namespace rw_gpu::wgsl::detail
