#include "rw/lua/run.hpp"

#include <algorithm>
#include <iterator>
#include <memory>

#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/closure.hpp"
#include "rw/lua/classic/load.hpp"
#include "rw/lua/classic/parse.hpp"
#include "rw/lua/core/call.hpp"
#include "rw/lua/core/num.hpp"
#include "rw/lua/lua50/exec.hpp"
#include "rw/lua/lua50/library.hpp"
#include "rw/lua/lua50/load.hpp"
#include "rw/lua/lua55/interp.hpp"
#include "rw/lua/lua55/parse.hpp"

namespace rw_lua {

TextDialect dialect_of(std::string_view source) {
  std::size_t i = 0;
  while (i < source.size() && num::is_number_blank(static_cast<unsigned char>(source[i]))) ++i;
  const std::string_view rest = source.substr(i);
  if (rest.starts_with("--!lua55")) return TextDialect::Lua55;
  if (rest.starts_with("--!lua50")) return TextDialect::Lua50;
  return TextDialect::Classic;
}

namespace {

LuaResult<std::vector<Value>> run_text(State& state, std::string_view chunk_name, std::string_view source) {
  switch (dialect_of(source)) {
    case TextDialect::Lua55: {
      RW_TRY_ASSIGN(ast55::Chunk chunk, parse55::parse55(chunk_name, source, 2));
      return interp55::run_chunk_in(state, std::move(chunk.main), interp55::kMode55);
    }
    case TextDialect::Lua50: {
      RW_TRY_ASSIGN(Value f, load50(state, chunk_name, source));
      return interp55::call(state, f, {});
    }
    case TextDialect::Classic: break;
  }
  RW_TRY_ASSIGN(ast::Chunk chunk, parse::parse(chunk_name, source));
  return interp::run_chunk(state, chunk);
}

LuaResult<Value> load50_bytes(State& state, std::string_view chunk_name, std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kSignature[] = {0x1B, 'L', 'u', 'a'};
  if (bytes.size() > 3 && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())) {
    RW_TRY_ASSIGN(std::shared_ptr<bc50::Proto50> main, bc50::undump50(chunk_name, bytes));
    if (main->nups != 0) {
      return LuaError::runtime(
          rw_core::cat("`", chunk_name, "' is not a main chunk: it captures ", unsigned{main->nups}, " upvalues"));
    }
    return bcexec50::closure(state, std::move(main), stdlib50::overlay50(state));
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  RW_TRY_ASSIGN(ast55::Chunk chunk, parse55::parse55(chunk_name, text, interp55::kMode50));
  return interp55::closure(state, std::move(chunk.main), interp55::EnvRef(), stdlib50::overlay50(state),
                           interp55::kMode50);
}

}  // namespace

LuaResult<std::vector<Value>> run(State& state, std::string_view chunk_name, std::string_view source) {
  return interp::guard_memory(state, [&] { return run_text(state, chunk_name, source); });
}

LuaResult<Value> load50(State& state, std::string_view chunk_name, std::span<const std::uint8_t> bytes) {
  return interp::guard_memory(state, [&] { return load50_bytes(state, chunk_name, bytes); });
}

LuaResult<std::vector<Value>> run_bytecode(State& state, std::string_view chunk_name,
                                           std::span<const std::uint8_t> bytes) {
  return interp::guard_memory(state, [&]() -> LuaResult<std::vector<Value>> {
    RW_TRY_ASSIGN(bytecode::BcProto proto, bytecode::undump(chunk_name, bytes));
    return interp::call_value(state, bytecode::chunk_value(std::move(proto)), {});
  });
}

LuaResult<Value> load50(State& state, std::string_view chunk_name, std::string_view bytes) {
  return load50(state, chunk_name,
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace rw_lua
