#include "rw/lua/run.hpp"

#include "rw/core/result.hpp"
#include "rw/lua/bytecode.hpp"
#include "rw/lua/closure.hpp"
#include "rw/lua/interp.hpp"
#include "rw/lua/interp55.hpp"
#include "rw/lua/num.hpp"
#include "rw/lua/parse.hpp"
#include "rw/lua/parse55.hpp"

namespace rw_lua {

TextDialect dialect_of(std::string_view source) {
  std::size_t i = 0;
  while (i < source.size() && num::is_number_blank(static_cast<unsigned char>(source[i]))) ++i;
  const std::string_view rest = source.substr(i);
  if (rest.starts_with("--!lua55")) return TextDialect::Lua55;
  if (rest.starts_with("--!lua50")) return TextDialect::Lua50;
  return TextDialect::Classic;
}

LuaResult<std::vector<Value>> run(State& state, std::string_view chunk_name, std::string_view source) {
  switch (dialect_of(source)) {
    case TextDialect::Lua55: {
      RW_TRY_ASSIGN(ast55::Chunk chunk, parse55::parse55(chunk_name, source, 2));
      return interp55::run_chunk_in(state, std::move(chunk.main), interp55::kMode55);
    }
    case TextDialect::Lua50: return LuaError::runtime("the 5.0 dialect is not available");
    case TextDialect::Classic: break;
  }
  RW_TRY_ASSIGN(ast::Chunk chunk, parse::parse(chunk_name, source));
  return interp::run_chunk(state, chunk);
}

LuaResult<std::vector<Value>> run_bytecode(State& state, std::string_view chunk_name,
                                           std::span<const std::uint8_t> bytes) {
  RW_TRY_ASSIGN(bytecode::BcProto proto, bytecode::undump(chunk_name, bytes));
  return interp::call_value(state, bytecode::chunk_value(std::move(proto)), {});
}

}  // namespace rw_lua
