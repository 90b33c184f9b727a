#include "rw/render/scene/art_tables.hpp"

#include <span>

#include "rw/core/text.hpp"
#include "rw/io/vfs.hpp"
#include "rw/lua/classic/library.hpp"
#include "rw/lua/run.hpp"
#include "rw/lua/vm.hpp"

namespace rw_render::art {

namespace {
// The first byte of a precompiled chunk.
constexpr std::uint8_t kEscape = 27;
}  // namespace

rw_core::Result<std::vector<Row>> lua_table(const rw_io::vfs::Vfs& vfs, std::string_view path) {
  auto bytes = vfs.read_virtual(path);
  if (!bytes) return std::move(bytes).error();

  rw_lua::State state;
  state.step_limit = kDataFileStatementBudget;
  state.memory_limit = kDataFileMemoryBudget;
  rw_lua::stdlib::install(state);

  const std::vector<std::uint8_t>& data = *bytes;
  auto ran = !data.empty() && data.front() == kEscape
                 ? rw_lua::run_bytecode(state, path, std::span<const std::uint8_t>(data))
                 : rw_lua::run(state, path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!ran) {
    return rw_core::Error(rw_core::ErrorKind::Parse, rw_core::cat(path, ": ", ran.error().display()));
  }
  if (ran->empty() || !ran->front().is_table()) {
    return rw_core::Error(rw_core::ErrorKind::Schema, rw_core::cat(path, " returns no table"));
  }
  return ran->front().table()->pairs();
}

namespace {
rw_lua::Value raw_field(const rw_lua::Value& row, std::string_view name) {
  if (!row.is_table()) return {};
  return row.table()->raw_get_str(name);
}
}  // namespace

std::optional<std::string> field(const rw_lua::Value& row, std::string_view name) {
  const rw_lua::Value value = raw_field(row, name);
  if (!value.is_str() && !value.is_number() && !value.is_integer()) return std::nullopt;
  const auto bytes = value.to_bytes();
  if (!bytes) return std::nullopt;
  return rw_core::lossy_utf8((*bytes)->view());
}

std::optional<double> number_field(const rw_lua::Value& row, std::string_view name) {
  return raw_field(row, name).as_number();
}

}  // namespace rw_render::art
