#include <cstdlib>
#include <iostream>

#include "rw/lua/error.hpp"
#include "rw/lua/run.hpp"
#include "rw/lua/vm.hpp"
#include "rw/scriptapi/files.hpp"
#include "rw/scriptapi/objects.hpp"
#include "rw/scriptapi/runtime.hpp"
#include "source_dir.hpp"

namespace rw_scriptapi {

namespace {

bool class_char(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Gives every "CGds..." class that the bytes name and that has no global yet
// a table holding its constructor.
void declare_classes(const SharedRef& shared, rw_lua::vm::State& state, std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kPrefix = "CGds";
  std::size_t i = 0;
  while (bytes.size() - i >= kPrefix.size()) {
    if (std::string_view(reinterpret_cast<const char*>(bytes.data() + i), kPrefix.size()) != kPrefix) {
      ++i;
      continue;
    }
    std::size_t end = i + kPrefix.size();
    while (end < bytes.size() && class_char(bytes[end])) ++end;
    std::string name(reinterpret_cast<const char*>(bytes.data() + i), end - i);
    if (name.size() > kPrefix.size() && state.get_global(name).is_nil()) {
      auto table = state.new_table();
      (void)table->raw_set(rw_lua::Value::str("new"), objects::constructor(shared, name));
      state.set_global(name, rw_lua::Value(table));
    }
    i = std::max(end, i + kPrefix.size());
  }
}

}  // namespace

rw_lua::LuaResult<std::optional<std::vector<rw_lua::Value>>> run_file(const SharedRef& shared,
                                                                       rw_lua::vm::State& state,
                                                                       const std::string& path) {
  std::optional<std::vector<std::uint8_t>> bytes;
  {
    auto s = shared->borrow();
    if (s->files) bytes = s->files->read(path);
  }
  if (!bytes) return std::optional<std::vector<rw_lua::Value>>{};
  if (const char* dir = std::getenv("RWSA_SOURCE_DIR")) {
    if (auto replaced = source_dir::replacement(dir, path)) bytes = std::move(replaced);
  }
  if (std::getenv("RWSA_TRACE") != nullptr) std::cerr << "run " << path << " (" << bytes->size() << " bytes)\n";
  if (bytes->size() >= 4) declare_classes(shared, state, *bytes);

  std::string previous;
  {
    auto s = shared->borrow_mut();
    previous = std::exchange(s->current_file, path);
  }
  const std::string chunk_name = "file `" + path + "'";
  auto result = !bytes->empty() && (*bytes)[0] == 0x1B
                    ? rw_lua::run_bytecode(state, chunk_name, *bytes)
                    : rw_lua::run(state, chunk_name,
                                  std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  {
    auto s = shared->borrow_mut();
    s->current_file = std::move(previous);
  }
  if (!result.ok()) {
    rw_lua::LuaError error = std::move(result).error();
    if (!error.flag()) shared->borrow_mut()->report_fault(error);
    return error;
  }
  return std::optional<std::vector<rw_lua::Value>>(std::move(result).value());
}

rw_lua::Value dofile_binding(const SharedRef& shared) {
  return bound(shared, "dofile", [shared](rw_lua::vm::State& state, HostArgs args) -> HostResults {
    const std::string path = text_arg(args, 0).value_or(std::string());
    auto result = run_file(shared, state, path);
    if (!result.ok()) {
      const auto& error = result.error();
      shared->borrow_mut()->load_errors.emplace_back(
          path, std::string(rw_lua::error::kind_text(error.kind())) + ": " + error.message());
      return std::vector<rw_lua::Value>{rw_lua::Value()};
    }
    auto& values = result.value();
    if (!values) return std::vector<rw_lua::Value>{rw_lua::Value()};
    if (values->empty()) return std::vector<rw_lua::Value>{rw_lua::Value::number(1)};
    return std::move(*values);
  });
}

}  // namespace rw_scriptapi
