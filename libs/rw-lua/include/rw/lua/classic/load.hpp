// Precompiled Lua 4.0 chunks: the loader that reads a chunk into a function
// prototype, and the function value that runs one (see classic/exec.hpp).
//
// The loader is strict: 32-bit little- or big-endian chunks with 8-byte
// numbers, exactly one chunk per buffer, nothing repaired.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::bytecode {

// Nested function records one chunk may hold inside each other.
inline constexpr std::size_t kMaxNesting = 200;

// The end mark of compressed line information.
inline constexpr std::int32_t kLineInfoEnd = 2147483647;

struct LocVar {
  std::optional<std::string> name;
  std::int32_t start_pc = 0;
  std::int32_t end_pc = 0;
};

struct BcProto {
  std::vector<LocVar> locals;
  // The source line of each instruction, by instruction index (instructions
  // past its end have no line). Chunks store either one line per instruction
  // or the compressed form (pc marks and line skips, ending with
  // kLineInfoEnd); both are read into this form.
  std::vector<std::int32_t> line_info;
  std::vector<std::optional<std::string>> string_constants;
  // One per string constant: its exact bytes (Nil for an absent one) ...
  std::vector<Value> string_values;
  // ... and its text with invalid UTF-8 replaced, for global names.
  std::vector<Value> string_names;
  std::vector<double> number_constants;
  // Nested prototypes, shared by every closure made from them.
  std::vector<std::shared_ptr<const BcProto>> protos;
  std::vector<std::uint32_t> code;
  std::optional<std::string> source;
  LStr source_name;  // the source as text; empty when absent
  std::int32_t line_defined = 0;
  std::int32_t num_params = 0;
  std::int32_t max_stack = 0;
  bool is_vararg = false;
};

// Reads one chunk. Refusals are run-time errors naming the chunk, e.g.
// "bad signature in `NAME'" or "unexpected end of file in `NAME'".
LuaResult<BcProto> undump(std::string_view name, std::span<const std::uint8_t> bytes);
inline LuaResult<BcProto> undump(std::string_view name, std::string_view bytes) {
  return undump(name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The function value of a precompiled function: a prototype and the values
// it captured when it was made.
class BcClosure final : public LuaFn {
 public:
  BcClosure(std::vector<Value> upvalues, std::shared_ptr<const BcProto> proto)
      : upvalues_(std::move(upvalues)), proto_(std::move(proto)) {}

  // Checks the call depth and runs one invocation (bcexec::run).
  LuaResult<std::vector<Value>> call(State& state, std::span<const Value> args) override;

  const BcProto& proto() const { return *proto_; }
  const std::shared_ptr<const BcProto>& shared_proto() const { return proto_; }
  const std::vector<Value>& upvalues() const { return upvalues_; }

  void each_ref(value::RefSink& sink) const override;
  void clear_refs() override;

 private:
  std::vector<Value> upvalues_;
  std::shared_ptr<const BcProto> proto_;
};

// The main function of a loaded chunk as a function value without upvalues.
Value chunk_value(BcProto proto);

}  // namespace rw_lua::bytecode
