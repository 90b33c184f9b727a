// Lenient argument reading shared by the handle methods and the host
// functions: a missing or wrong argument is never an error, only "not a
// number", "no text" or "not that handle".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "rw/render/effects/script.hpp"

namespace rw_render::effects::args {

inline const rw_lua::Value* at(Args args, std::size_t i) { return i < args.size() ? &args[i] : nullptr; }

// The argument as a number (numbers, and strings that read as one).
inline std::optional<double> number(Args args, std::size_t i) {
  const rw_lua::Value* v = at(args, i);
  return v ? v->as_number() : std::nullopt;
}

// The argument narrowed to f32, or `fallback` when it is not a number.
inline float f32_or(Args args, std::size_t i, float fallback) {
  const auto x = number(args, i);
  return x ? static_cast<float>(*x) : fallback;
}

// The argument's text form (strings as stored, numbers as printed), its
// bytes taken as Latin-1.
inline std::optional<std::string> text(Args args, std::size_t i) {
  const rw_lua::Value* v = at(args, i);
  if (!v) return std::nullopt;
  const auto bytes = v->to_bytes();
  if (!bytes) return std::nullopt;
  return lua_string((*bytes)->view());
}

// The handle variant V that the argument holds, or nullptr.
template <class V>
const V* handle(Args args, std::size_t i) {
  const rw_lua::Value* v = at(args, i);
  const Handle* h = v ? handle_of(*v) : nullptr;
  return h ? std::get_if<V>(&h->v) : nullptr;
}

// A mesh name without one trailing ".msh" (exactly those lower-case bytes).
inline std::string strip_msh(std::string name) {
  constexpr std::string_view kExt = ".msh";
  if (name.size() >= kExt.size() && std::string_view(name).substr(name.size() - kExt.size()) == kExt)
    name.resize(name.size() - kExt.size());
  return name;
}

}  // namespace rw_render::effects::args
