// Classic function values: closures over a parsed prototype whose upvalues
// are copies taken when the closure is made.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "rw/lua/classic/ast.hpp"
#include "rw/lua/classic/interp.hpp"
#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::interp {

class LuaClosure final : public LuaFn {
 public:
  LuaClosure(std::vector<Value> captured, std::shared_ptr<const ast::FunctionProto> proto)
      : captured_(std::move(captured)), proto_(std::move(proto)) {}

  LuaResult<std::vector<Value>> call(State& state, std::span<const Value> args) override;
  std::string describe() const override { return "function"; }

  const ast::FunctionProto& proto() const { return *proto_; }
  const std::vector<Value>& captured() const { return captured_; }

  void each_ref(value::RefSink& sink) const override;
  void clear_refs() override;

 private:
  std::vector<Value> captured_;
  std::shared_ptr<const ast::FunctionProto> proto_;
};

// A new function value over `proto`, capturing its upvalues from the
// activation `machine` (and the globals) now.
Value make_closure(State& state, const Machine& machine, const std::shared_ptr<const ast::FunctionProto>& proto);

// Runs a parsed classic chunk as a function activation of its own.
LuaResult<std::vector<Value>> run_chunk(State& state, const ast::Chunk& chunk);

}  // namespace rw_lua::interp
