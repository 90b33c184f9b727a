// The classic value operations: unary and binary operators, reading and
// writing t[k], with the classic tag methods they consult.
#pragma once

#include <optional>
#include <string_view>

#include "rw/lua/classic/ast.hpp"
#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::interp {

using ast::BinOp;
using ast::UnOp;

// Chained "index" tag-method tables followed by one read at most.
inline constexpr int kMaxIndexChain = 64;

// Nil and false are false; everything else is true.
inline bool truthy(const Value& v) { return !(v.is_nil() || (v.is_bool() && !v.bool_value())); }
// The classic truth values: the number 1 or nil.
inline Value classic_bool(bool b) { return b ? Value::number(1) : Value(); }

// The tag that selects a value's tag methods: a table's or user data's own
// tag, 0 for everything else.
std::int64_t tag_of(const Value& v);

LuaResult<Value> unary(State& state, UnOp op, Value v);
LuaResult<Value> binary(State& state, BinOp op, Value a, Value b);
// `name` is the global variable the object was read from, for the message
// "attempt to index global `NAME' (a nil value)".
LuaResult<Value> index_get(State& state, const Value& obj, Value key, std::optional<std::string_view> name);
LuaStatus index_set(State& state, const Value& obj, Value key, Value value);

}  // namespace rw_lua::interp
